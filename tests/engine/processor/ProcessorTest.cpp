#include "tests/engine/processor/ProcessorTestSupport.h"

#include "support/AllocationCounter.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace {

using namespace Quorvel::Processor;
using Quorvel::test::BlockHost;
using Quorvel::test::ProbeInstrument;
using Quorvel::test::RecordingHandler;
using Quorvel::test::TestInstrument;
using Quorvel::test::Spectrum;

using TestProcessor = DsplibProcessor<TestInstrument, true>;
using ProbeProcessor = DsplibProcessor<ProbeInstrument, true>;

constexpr unsigned kTree = TestInstrument::kTreeParameterCount;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;

template <class P>
std::unique_ptr<P> MakeInitialised(float rate = 44100.0f)
{
    auto p = std::make_unique<P>();
    p->SetHost(nullptr);
    p->GetInfoV6()->mLatency = p->GetInternalBlockSize(rate);
    p->Initialize(&rate);
    return p;
}

// Normalized value of a plain value through a record built like the processor's.
float MasterVolumeNormalized(float db)
{
    auto records = TestInstrument::MakeHostParameters();
    auto& volume = records[TestInstrument::kMasterVolume];
    volume.SetPlainValue(db);
    return volume.GetNormalizedValue();
}

TEST(ProcessorBlockSize, FollowsTheRateInGroupsOfFour)
{
    TestProcessor p;
    const std::pair<float, uint32_t> cases[] = {{22050.0f, 44},  {44100.0f, 44},  {48000.0f, 48},
                                                {88200.0f, 88},  {96000.0f, 96},  {176400.0f, 176},
                                                {192000.0f, 192}, {400000.0f, 192}, {NAN, 44}};
    for (const auto& [rate, frames] : cases)
        EXPECT_EQ(p.GetInternalBlockSize(rate), frames) << rate;
}

TEST(ProcessorInfo, DeclaresTheEngineShape)
{
    TestProcessor p;
    Info_V6* info = p.GetInfoV6();
    EXPECT_EQ(static_cast<void*>(p.GetInfo()), static_cast<void*>(reinterpret_cast<char*>(info) + 8));
    EXPECT_EQ(info->mVersion, 9u);
    EXPECT_EQ(p.GetVersion(), 9);
    EXPECT_EQ(info->mOutputChannels, 2u);
    EXPECT_EQ(info->mInputChannels, 0u);
    EXPECT_EQ(info->mAdditionalOutputChannels, 0u);
    EXPECT_EQ(info->mAdditionalInputChannels, 0u);
    EXPECT_EQ(info->mMidiOutputPorts, 0u);
    EXPECT_EQ(info->mMinSampleRate, 44100.0f);
    EXPECT_EQ(info->mMaxSampleRate, 192000.0f);
    EXPECT_EQ(info->mParameterNumber, 0u);
    EXPECT_EQ(p.GetLatency(), 44u);

    p.SetHost(nullptr);
    EXPECT_EQ(info->mParameterNumber, static_cast<uint32_t>(p.GetParameterCount()));
    info->mLatency = p.GetInternalBlockSize(96000.0f);
    EXPECT_EQ(p.GetLatency(), 96u);
}

// The Info record's fields sit where a caller of every version reads them.
TEST(ProcessorInfo, FieldOffsets)
{
    Info_V6 info;
    const char* base = reinterpret_cast<const char*>(&info);
    const auto at = [&](const void* field) { return reinterpret_cast<const char*>(field) - base; };
    EXPECT_EQ(at(&info.mParameterNumber), 8);
    EXPECT_EQ(at(&info.mOutputChannels), 12);
    EXPECT_EQ(at(&info.mInputChannels), 16);
    EXPECT_EQ(at(&info.mAdditionalOutputChannels), 20);
    EXPECT_EQ(at(&info.mLatency), 24);
    EXPECT_EQ(at(&info.mVersion), 28);
    EXPECT_EQ(at(&info.mAdditionalInputChannels), 32);
    EXPECT_EQ(at(&info.mOptionFlag), 36);
    EXPECT_EQ(at(&info.mMidiOutputPorts), 40);
    EXPECT_EQ(at(&info.mMinSampleRate), 44);
    EXPECT_EQ(at(&info.mMaxSampleRate), 48);
}

struct NameCase
{
    uint32_t id;
    const char* name;
    int32_t valueKind;
    uint64_t dataSize;
};

TEST(ProcessorParameters, RecordsAndNames)
{
    auto p = std::make_unique<TestProcessor>();
    const uint32_t count = static_cast<uint32_t>(p->GetParameterCount());
    const uint32_t update = count - 2;
    const uint32_t text = count - 1;
    ASSERT_EQ(count, kTree + TestInstrument::kHostParameterCount + 7 + 2);
    const NameCase cases[] = {
        {0, "Sine_Tuning", 1, 0},
        {TestInstrument::kEq, "HarloweEQ_Bass", 1, 0},
        {TestInstrument::kAmp + 2, "HarloweOutAmp_Volume", 1, 0},
        {TestInstrument::kLfoLeft + 2, "LFO_L_RateUnSynced", 1, 0},
        {TestInstrument::kLfoRight + 6, "LFO_R_PhaseInit", 1, 0},
        {kTree, "VST3_PitchBend", 1, 0},
        {kTree + 5, "Panic", 1, 0},
        {kTree + 6, "PresetLoading", 1, 0},
        {kTree + 8, "Synth_Master_Volume", 1, 0},
        {kTree + 13, "MTS_HasMaster", 1, 0},
        {kTree + 16, "VU_LevelRight", 1, 0},
        {update - 1, "GlobalTuning", 1, 0},
        {update, "ToolTipUpdate", 1, 0},
        {text, "ToolTipText", 0, 256},
    };
    for (const NameCase& c : cases)
    {
        ParameterInfo info;
        std::memset(info.mName, 0x55, sizeof(info.mName)); // stale bytes from an earlier query
        int32_t id = -5;
        ASSERT_TRUE(p->GetParameterInfo(c.id, &id, &info)) << c.id;
        EXPECT_EQ(id, static_cast<int32_t>(c.id));
        EXPECT_STREQ(info.mName, c.name);
        const std::size_t length = std::strlen(c.name);
        for (std::size_t k = length; k < sizeof(info.mName); ++k)
            ASSERT_EQ(info.mName[k], 0) << c.name << " byte " << k;
        EXPECT_EQ(info.mValueKind, c.valueKind) << c.name;
        EXPECT_EQ(info.mDataSize, c.dataSize) << c.name;
        EXPECT_EQ(info.mMinimum, 0.0f);
        EXPECT_EQ(info.mMaximum, 1.0f);
    }
    ParameterInfo info;
    int32_t id = 0;
    EXPECT_FALSE(p->GetParameterInfo(count, &id, &info));
    EXPECT_FALSE(p->GetParameterName(count + 100, &info));

    std::set<std::string> names;
    for (uint32_t k = 0; k < count; ++k)
    {
        ParameterInfo record;
        ASSERT_TRUE(p->GetParameterInfo(k, &id, &record)) << k;
        EXPECT_TRUE(names.insert(record.mName).second) << "duplicate " << record.mName;
    }
}

TEST(ProcessorParameters, InitialValues)
{
    auto p = std::make_unique<TestProcessor>();
    for (uint32_t id = kTree; id < kTree + TestInstrument::kHostParameterCount + 7; ++id)
    {
        float v = -2.0f;
        ASSERT_TRUE(p->GetParameter(id, &v)) << id;
        EXPECT_FLOAT_EQ(v, id == TestInstrument::kMasterVolumeId ? 1.0f : 0.0f) << id;
    }
}

TEST(ProcessorParameters, GetAndSetOutsideTheTree)
{
    auto p = std::make_unique<TestProcessor>();
    const uint32_t count = static_cast<uint32_t>(p->GetParameterCount());
    const uint32_t update = count - 2;
    const uint32_t text = count - 1;

    float v = 0.25f;
    EXPECT_TRUE(p->GetParameter(update, &v));
    EXPECT_EQ(v, 0.25f);
    v = -1.0f;
    EXPECT_FALSE(p->GetParameter(text, &v));
    v = 0.0f;
    EXPECT_TRUE(p->GetParameter(text, &v));
    for (float caller : {-1.0f, 0.0f, 0.7f})
    {
        v = caller;
        EXPECT_FALSE(p->GetParameter(count + 80, &v)) << "an unknown id is never reported as read";
        EXPECT_EQ(v, caller);
    }

    EXPECT_TRUE(p->SetParameter(kTree + 1, 0.5f));
    EXPECT_TRUE(p->GetParameter(kTree + 1, &v));
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FALSE(p->SetParameter(text, 0.5f));
    EXPECT_FALSE(p->SetParameter(5000, 0.5f));

    uint32_t size = 64;
    char buffer[64];
    EXPECT_FALSE(p->GetParameterData(3, buffer, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(p->GetParameterData(text, buffer, &size));
    EXPECT_FALSE(p->GetParameterData(count, buffer, &size));
    EXPECT_TRUE(p->IsDataParameter(text, nullptr, nullptr));
    EXPECT_FALSE(p->IsDataParameter(update, nullptr, nullptr));
    EXPECT_FALSE(p->IsDataParameter(0, nullptr, nullptr));
}

TEST(ProcessorParameters, TooltipRequestIsAnsweredOnce)
{
    auto p = std::make_unique<TestProcessor>();
    const uint32_t count = static_cast<uint32_t>(p->GetParameterCount());
    DataPacket* list = nullptr;
    uint32_t n = 99;
    EXPECT_FALSE(p->GetOutputData(&list, &n));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0u);

    EXPECT_TRUE(p->SetParameter(count - 2, 5.0f));
    ASSERT_TRUE(p->GetOutputData(&list, &n));
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(list[0].mId, static_cast<int32_t>(count - 1));
    EXPECT_EQ(list[0].mSize, 256u);
    EXPECT_STREQ(static_cast<const char*>(list[0].mData), "");
    EXPECT_FALSE(p->GetOutputData(&list, &n));

    EXPECT_TRUE(p->SetParameter(count - 2, static_cast<float>(count)));
    EXPECT_FALSE(p->GetOutputData(&list, &n));
}

TEST(ProcessorParameters, TooLongNameIsRefusedAndReported)
{
    auto p = std::make_unique<DsplibProcessor<Quorvel::test::LongNameInstrument, true>>();
    RecordingHandler handler;
    p->SetHost(&handler);
    ParameterInfo info;
    EXPECT_FALSE(p->GetParameterName(0, &info));
    ASSERT_EQ(handler.mLines.size(), 1u);
    // 300 + "_" + "Tuning" and the terminating zero.
    const std::string expected = "2:Param name too long: (308 chars instead of 256) : " + std::string(255, 'n');
    EXPECT_EQ(handler.mLines[0], expected);
    EXPECT_EQ(std::strlen(info.mName), 255u);
}

TEST(ProcessorBlocks, SilentUntilInitialisedAndForUnfitBlocks)
{
    auto p = std::make_unique<TestProcessor>();
    p->SetParameter(TestInstrument::kEq + 1, 0.8f);
    BlockHost host(*p);
    std::fill(host.Data().mOutputs[0], host.Data().mOutputs[0] + 44, 0.5f);
    EXPECT_TRUE(host.Block(44, {{kNoteOn, 69, 100}}));
    EXPECT_EQ(Quorvel::test::Peak(host.Left()), 0.0);

    const float rate = 44100.0f;
    p->Initialize(&rate);
    host.Clear();
    host.Block(44, {{kNoteOn, 69, 100}});
    host.Blocks(10, 44);
    EXPECT_GT(Quorvel::test::Peak(host.Left()), 0.01);
    EXPECT_EQ(host.Data().mMidiOutputCount, 0u);
    EXPECT_NE(host.Data().mMidiOutput, nullptr);
    ParameterPacket* list = nullptr;
    uint32_t n = 7;
    EXPECT_FALSE(p->GetOutputParameters(&list, &n));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0u);

    struct Unfit
    {
        const char* what;
        uint32_t inputs, outputs, frames;
    } unfit[] = {{"an input channel", 1, 2, 44}, {"three outputs", 0, 3, 44}, {"too many frames", 0, 2, 48},
                 {"frames not in fours", 0, 2, 42}};
    std::vector<float> extra(200, 0.0f);
    float* inputs[] = {extra.data() + 4};
    for (const Unfit& u : unfit)
    {
        float* outputs[] = {host.Data().mOutputs[0], host.Data().mOutputs[1], extra.data() + 100};
        float** savedOutputs = host.Data().mOutputs;
        host.Data().mInputs = inputs;
        host.Data().mInputCount = u.inputs;
        host.Data().mOutputs = outputs;
        host.Data().mOutputCount = u.outputs;
        host.Clear();
        EXPECT_TRUE(host.Block(u.frames));
        EXPECT_EQ(Quorvel::test::Peak(host.Left()), 0.0) << u.what;
        host.Data().mOutputs = savedOutputs;
        host.Data().mInputCount = 0;
        host.Data().mOutputCount = 2;
    }
}

// Pitch, tuning forwarding and a rate below the supported range (prepared at 44.1 kHz).
TEST(ProcessorBlocks, NotesPlayAtTheirPitch)
{
    struct Case
    {
        float initRate;
        float tuning; // GlobalTuning in Hz, 0: untouched
        uint8_t note;
        double frequency;
    } cases[] = {{44100.0f, 0.0f, 69, 440.0}, {8000.0f, 0.0f, 69, 440.0}, {48000.0f, 0.0f, 81, 880.0},
                 {44100.0f, 466.16f, 69, 466.16}};
    for (const Case& c : cases)
    {
        auto p = MakeInitialised<TestProcessor>(c.initRate);
        const float rate = std::max(c.initRate, 44100.0f);
        const unsigned frames = p->GetInternalBlockSize(rate);
        if (c.tuning > 0.0f)
            p->SetParameter(TestInstrument::Id(TestInstrument::kGlobalTuning), (c.tuning - 400.0f) / 80.0f);
        p->SetParameter(TestInstrument::kEq + 1, 0.8f); // middle knob up: the EQ passes the tone
        BlockHost host(*p);
        host.Block(frames, {{kNoteOn, c.note, 127}});
        while (host.Left().size() < 32768)
            host.Block(frames);
        Spectrum spectrum(host.Left().data() + 8192, 16384, rate);
        const double f = c.frequency;
        EXPECT_GT(spectrum.Magnitude(f), 20.0 * spectrum.Magnitude(f * std::exp2(1.0 / 12.0))) << f;
        EXPECT_GT(spectrum.Magnitude(f), 20.0 * spectrum.Magnitude(f * std::exp2(-1.0 / 12.0))) << f;
    }
}

// The master volume scales the stereo output: 0 dB leaves it, -6 dB halves it (0.501), -60 dB
// leaves a thousandth.
TEST(ProcessorMasterGain, ScalesTheOutput)
{
    const std::pair<float, double> cases[] = {{0.0f, 1.0}, {-6.0f, 0.50119}, {-60.0f, 0.001}};
    for (const auto& [db, gain] : cases)
    {
        auto p = MakeInitialised<ProbeProcessor>();
        p->GetSynth().mValue = 0.5f;
        p->SetParameter(ProbeInstrument::kMasterVolumeId, MasterVolumeNormalized(db));
        BlockHost host(*p);
        host.Blocks(200, 44);
        EXPECT_NEAR(host.Left().back() / 0.5, gain, gain * 1e-4) << db;
        EXPECT_NEAR(host.Right().back() / 0.5, gain, gain * 1e-4) << db;
    }
}

TEST(ProcessorMasterGain, RampsAtTheSmootherRateAndLandsExactly)
{
    auto p = MakeInitialised<ProbeProcessor>();
    BlockHost host(*p);
    host.Block(44);
    EXPECT_EQ(host.Left().back(), 1.0f);
    host.Clear();
    p->SetParameter(ProbeInstrument::kMasterVolumeId, MasterVolumeNormalized(-6.0f));
    host.Blocks(400, 44);
    const double target = std::exp2(-6.0f * 0.166096404f);
    const double e = std::exp(-1000.0 / 44100.0);
    EXPECT_NEAR(host.Left()[0], target + (1.0 - target) * e, 1e-6);
    EXPECT_NEAR(host.Left()[10], target + (1.0 - target) * std::pow(e, 11), 1e-6);
    EXPECT_EQ(host.Left(), host.Right());
    EXPECT_EQ(p->GetSynth().GetCurrentGain(), p->GetSynth().GetTargetGain()) << "the ramp ends on the target";
    EXPECT_EQ(host.Left().back(), static_cast<float>(target));

    // A reset jumps to the target without a ramp.
    p->SetParameter(ProbeInstrument::kMasterVolumeId, 1.0f);
    p->SetParameter(ProbeInstrument::kPanicId, 1.0f);
    host.Clear();
    host.Block(44);
    EXPECT_EQ(host.Left()[0], 1.0f);
}

TEST(ProcessorPanic, SilencesTheNextBlock)
{
    for (const float panic : {0.4f, 1.0f})
    {
        auto p = MakeInitialised<TestProcessor>();
        p->SetParameter(TestInstrument::kEq + 1, 0.8f);
        BlockHost host(*p);
        host.Block(44, {{kNoteOn, 60, 100}});
        host.Blocks(20, 44);
        p->SetParameter(TestInstrument::kPanicId, panic);
        host.Clear();
        host.Block(44);
        if (panic >= 0.5f)
            EXPECT_LT(Quorvel::test::Peak(host.Left()), 1e-6) << panic;
        else
            EXPECT_GT(Quorvel::test::Peak(host.Left()), 0.01) << panic;
    }
}

TEST(ProcessorPanic, ResetsEveryModuleHardAndCallsTheHook)
{
    auto p = MakeInitialised<ProbeProcessor>();
    ProbeInstrument& synth = p->GetSynth();
    const int hardResets = synth.mHardResets;
    p->SetParameter(ProbeInstrument::kPanicId, 0.4f);
    EXPECT_EQ(synth.mPanics, 0);
    p->SetParameter(ProbeInstrument::kPanicId, 1.0f);
    EXPECT_EQ(synth.mPanics, 1);
    EXPECT_EQ(synth.mHardResets, hardResets + 1);
}

TEST(ProcessorPresetLoading, EndOfALoadResetsSoftlyOnce)
{
    auto p = MakeInitialised<ProbeProcessor>();
    ProbeInstrument& synth = p->GetSynth();
    EXPECT_FALSE(synth.IsFirstLoadDone());
    p->SetParameter(ProbeInstrument::kPresetLoadingId, 1.0f);
    EXPECT_TRUE(synth.IsPresetLoading());
    EXPECT_EQ(synth.mSoftResets, 0);
    p->SetParameter(ProbeInstrument::kPresetLoadingId, 0.0f);
    EXPECT_FALSE(synth.IsPresetLoading());
    EXPECT_TRUE(synth.IsFirstLoadDone());
    EXPECT_EQ(synth.mSoftResets, 1);
    EXPECT_EQ(synth.mPresetLoadingCalls, (std::vector<bool>{true, false}));
}

float Level(ProbeProcessor& p, bool right = false)
{
    float v = -1.0f;
    p.GetParameter(right ? ProbeInstrument::kVuLevelRightId : ProbeInstrument::kVuLevelLeftId, &v);
    return v;
}

// The meter runs only once a preset load has ended and while the editor is visible and the
// host plays in real time; otherwise it holds its readings.
TEST(ProcessorMeter, RunsOnlyWhenSomeoneCanSeeIt)
{
    auto p = MakeInitialised<ProbeProcessor>();
    ProbeInstrument& synth = p->GetSynth();
    synth.mValue = 0.0f;
    BlockHost host(*p);
    const uint32_t gui = ProbeInstrument::kTreeParameterCount + ProbeInstrument::kGuiVisible;

    synth.mLastSample = 1.0f;
    p->SetParameter(gui, 1.0f);
    host.Block(44);
    EXPECT_EQ(Level(*p), 0.0f) << "no preset load has ended yet";

    p->SetParameter(ProbeInstrument::kPresetLoadingId, 1.0f);
    p->SetParameter(ProbeInstrument::kPresetLoadingId, 0.0f);
    synth.mLastSample = 1.0f;
    host.Block(44);
    EXPECT_FLOAT_EQ(Level(*p), 1.0f) << "instant attack";
    EXPECT_FLOAT_EQ(Level(*p, true), 1.0f);

    // 1.7 s of silence: a tenth.
    const unsigned blocks = static_cast<unsigned>(std::lround(1.7 * 44100.0 / 44.0));
    host.Blocks(blocks, 44);
    EXPECT_NEAR(Level(*p), 0.1f, 0.002f);

    // Held while hidden, offline or loading.
    const float held = Level(*p);
    p->SetParameter(gui, 0.0f);
    synth.mLastSample = 0.9f;
    host.Block(44);
    EXPECT_EQ(Level(*p), held);
    p->SetParameter(gui, 1.0f);
    host.Data().mOffline = 1;
    synth.mLastSample = 0.9f;
    host.Block(44);
    EXPECT_EQ(Level(*p), held);
    host.Data().mOffline = 0;
    p->SetParameter(ProbeInstrument::kPresetLoadingId, 1.0f);
    synth.mLastSample = 0.9f;
    host.Block(44);
    EXPECT_EQ(Level(*p), held);
    p->SetParameter(ProbeInstrument::kPresetLoadingId, 0.0f);

    // Above full scale the reading stays at 1.
    synth.mLastSample = 4.0f;
    host.Block(44);
    EXPECT_EQ(Level(*p), 1.0f);
}

TEST(ProcessorMidi, QueueHoldsABlockOfEventsAndKeepsNoteOffs)
{
    auto p = MakeInitialised<TestProcessor>();
    p->SetParameter(TestInstrument::kEq + 1, 0.8f);
    BlockHost host(*p);
    host.Block(44, {{kNoteOn, 64, 100}});
    host.Blocks(5, 44);
    ASSERT_GT(Quorvel::test::Peak(host.Left()), 0.01);

    // A flood of controller messages fills the queue; the note-off behind it still arrives.
    p->BeginBlock();
    MIDIPacket cc;
    cc.mData[0] = 0xB0;
    cc.mData[1] = 1;
    for (int k = 0; k < 300; ++k)
        EXPECT_TRUE(p->PushMidiEvent(&cc));
    MIDIPacket off;
    off.mData[0] = kNoteOff;
    off.mData[1] = 64;
    EXPECT_TRUE(p->PushMidiEvent(&off));
    EXPECT_EQ(p->GetDroppedEventCount(), 300u - 256u + 1u) << "44 controllers dropped, one replaced";
    host.Data().mFrameCount = 44;
    p->Process(&host.Data());
    host.Clear();
    host.Blocks(40, 44);
    EXPECT_LT(Quorvel::test::Peak(host.Left(), 44 * 20), 1e-4);
}

TEST(ProcessorMidi, QueueOrderAndCapacity)
{
    Quorvel::dsp::EventList list;
    for (int k = 0; k < 256; ++k)
        ASSERT_FALSE(PushKeepingReleases(list, 0x90, static_cast<uint8_t>(k & 0x7F), 100));
    EXPECT_TRUE(PushKeepingReleases(list, 0xB0, 7, 100)) << "the 257th message is dropped";
    EXPECT_EQ(list.mCount, 256u);
    EXPECT_EQ(list.mEntries[255].mPayload[0], 0x90);

    EXPECT_TRUE(PushKeepingReleases(list, 0x80, 3, 0));
    EXPECT_TRUE(PushKeepingReleases(list, 0xB0, 123, 0));
    EXPECT_TRUE(PushKeepingReleases(list, 0x90, 4, 0)) << "velocity 0 is a note-off";
    ASSERT_EQ(list.mCount, 256u);
    EXPECT_EQ(list.mEntries[252].mPayload[1], 252 & 0x7F) << "older messages keep their order";
    EXPECT_EQ(list.mEntries[253].mPayload[0], 0x80);
    EXPECT_EQ(list.mEntries[254].mPayload[1], 123);
    EXPECT_EQ(list.mEntries[255].mPayload[1], 4);

    Quorvel::dsp::EventList releases;
    for (int k = 0; k < 256; ++k)
        PushKeepingReleases(releases, 0x80, 1, 0);
    EXPECT_TRUE(PushKeepingReleases(releases, 0x80, 2, 0));
    EXPECT_EQ(releases.mEntries[255].mPayload[1], 1) << "a queue of releases keeps them";

    // After BeginBlock a processor takes 256 events again.
    auto p = std::make_unique<TestProcessor>();
    MIDIPacket on;
    on.mData[0] = 0x90;
    on.mData[1] = 60;
    on.mData[2] = 1;
    for (int k = 0; k < 257; ++k)
        p->PushMidiEvent(&on);
    EXPECT_EQ(p->GetDroppedEventCount(), 1u);
    p->BeginBlock();
    for (int k = 0; k < 256; ++k)
        p->PushMidiEvent(&on);
    EXPECT_EQ(p->GetDroppedEventCount(), 1u);
}

// The host's all-notes-off arrives as a parameter; it stops the sounding notes.
TEST(ProcessorMidi, HostAllNotesOffStopsNotes)
{
    auto p = MakeInitialised<TestProcessor>();
    p->SetParameter(TestInstrument::kEq + 1, 0.8f);
    BlockHost host(*p);
    host.Block(44, {{kNoteOn, 64, 100}});
    host.Blocks(5, 44);
    ASSERT_GT(Quorvel::test::Peak(host.Left()), 0.01);
    p->BeginBlock();
    p->SetParameter(TestInstrument::kAllNotesOffId, 0.0f);
    host.Data().mFrameCount = 44;
    p->Process(&host.Data());
    host.Clear();
    host.Blocks(40, 44);
    EXPECT_LT(Quorvel::test::Peak(host.Left(), 44 * 20), 1e-4);
}

TEST(ProcessorMts, NoMasterWithoutTheLibrary)
{
    auto p = MakeInitialised<TestProcessor>();
    BlockHost host(*p);
    host.Blocks(2, 44);
    float v = -1.0f;
    EXPECT_TRUE(p->GetParameter(TestInstrument::kMtsHasMasterId, &v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(p->GetSynth().GetMtsEspClient()->IsLibraryLoaded());
}

TEST(ProcessorRealTime, BlocksAllocateNothing)
{
    auto p = MakeInitialised<TestProcessor>();
    BlockHost host(*p);
    host.Data().mPlaying = 1;
    host.Blocks(4, 44);
    host.Left().reserve(200000);
    host.Right().reserve(200000);
    const uint32_t ids[] = {TestInstrument::kMasterVolumeId, TestInstrument::Id(TestInstrument::kTremoloOnOff),
                            TestInstrument::Id(TestInstrument::kTremoloDepth),
                            TestInstrument::Id(TestInstrument::kTremoloSync), TestInstrument::kEq,
                            TestInstrument::kAmp + 2, kTree + 7};
    Quorvel::test::AllocationCounter counter;
    for (unsigned b = 0; b < 1000; ++b)
    {
        p->SetParameter(ids[b % 7], static_cast<float>(b % 10) / 10.0f);
        if (b % 250 == 0)
            p->SetParameter(TestInstrument::kPanicId, 1.0f);
        if (b % 300 == 0)
        {
            p->SetParameter(TestInstrument::kPresetLoadingId, 1.0f);
            p->SetParameter(TestInstrument::kPresetLoadingId, 0.0f);
        }
        host.Block(44, {{kNoteOn, static_cast<uint8_t>(40 + b % 40), 90}, {kNoteOff, static_cast<uint8_t>(40 + b % 40), 0}});
        ParameterPacket* list = nullptr;
        uint32_t n = 0;
        p->GetOutputParameters(&list, &n);
        p->GetLoadingState();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
