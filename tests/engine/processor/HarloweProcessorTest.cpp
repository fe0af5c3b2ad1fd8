// The instrument processor inside its processor interface, driven the way the plug-in drives
// it, with the generated sample set.
#include "engine/processor/HarloweProcessorFactory.h"
#include "engine/processor/TremoloWaveform.h"

#include "support/AllocationCounter.h"
#include "tests/engine/processor/PlayerTestSupport.h"
#include "tests/engine/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace Quorvel::Processor;
using Quorvel::engine::SimpleSFZPlayer;
using Quorvel::engine::test::LogLines;
using Quorvel::engine::test::ToneAmplitude;
using Quorvel::engine::test::WaitFor;
using Quorvel::test::BlockHost;

using H = HarloweProcessor;
constexpr unsigned kTree = H::kTreeParameterCount;

std::unique_ptr<HarloweDsplibProcessor> MakeProcessor(float rate = 48000.0f)
{
    auto p = std::make_unique<HarloweDsplibProcessor>();
    p->SetHost(nullptr);
    p->GetInfoV6()->mLatency = p->GetInternalBlockSize(rate);
    p->Initialize(&rate);
    return p;
}

// Both players have their full instrument (the light one plays only until then).
bool WaitUntilLoaded(HarloweDsplibProcessor& p)
{
    auto& synth = p.GetSynth();
    return WaitFor([&] {
        return synth.Member<H::kDirectPlayer>().GetLoadState(SimpleSFZPlayer::kFullLayer) == SimpleSFZPlayer::kLoaded &&
               synth.Member<H::kAcousticPlayer>().GetLoadState(SimpleSFZPlayer::kFullLayer) == SimpleSFZPlayer::kLoaded;
    });
}

float Get(HarloweDsplibProcessor& p, uint32_t id)
{
    float v = -2.0f;
    EXPECT_TRUE(p.GetParameter(id, &v)) << id;
    return v;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The frequency of the strongest component near `nominal` (±60 cents), refined by a parabola.
double PeakFrequency(const std::vector<float>& signal, double nominal, double rate)
{
    const double low = nominal * std::pow(2.0, -60.0 / 1200.0);
    const double high = nominal * std::pow(2.0, 60.0 / 1200.0);
    const double step = 0.1;
    std::vector<double> m;
    for (double f = low; f <= high; f += step)
        m.push_back(ToneAmplitude(signal, f, rate));
    std::size_t best = std::max_element(m.begin(), m.end()) - m.begin();
    double offset = 0.0;
    if (best > 0 && best + 1 < m.size())
    {
        const double d = m[best - 1] - 2.0 * m[best] + m[best + 1];
        if (d != 0.0)
            offset = 0.5 * (m[best - 1] - m[best + 1]) / d;
    }
    return low + (double(best) + offset) * step;
}

// ---------------------------------------------------------------------------------------------
// Records, names and the processor's shape.

struct NameRow
{
    uint32_t id;
    const char* name;
};

TEST(HarloweParameters, FlatIdsAndNames)
{
    auto p = std::make_unique<HarloweDsplibProcessor>();
    ASSERT_EQ(p->GetParameterCount(), 2319);
    const NameRow rows[] = {
        {0, "SFZ_XLR_Freq"},
        {2, "SFZ_XLR_Coarse"},
        {33, "SFZ_XLR_Filter2VelTrack"},
        {34, "SFZ_Acoustic_Freq"},
        {62, "SFZ_Acoustic_Timbre Shift"},
        {68, "HarloweEQ_Bass"},
        {70, "HarloweEQ_Treble"},
        {71, "HarloweOutAmp_TremoloOnOff"},
        {73, "HarloweOutAmp_Volume"},
        {74, "LFO_L_Mode"},
        {80, "LFO_L_PhaseInit"},
        {88, "LFO_R_Mode"},
        {2149, "VelocityCurve_LastActivePointIndex"},
        {2156, "VelocityCurve_PointX1"},
        {2188, "VelocityCurve_Tension1"},
        {2234, "VelocityCurve_RandomY16"},
        {2235, "VST3_PitchBend"},
        {2240, "Panic"},
        {2243, "Synth_Master_Volume"},
        {2251, "VU_LevelRight"},
        {2252, "MPE_PitchBend_0"},
        {2267, "MPE_PitchBend_15"},
        {2268, "MPE_Aftertouch_0"},
        {2284, "MPE_Brightness_0"},
        {2299, "MPE_Brightness_15"},
        {2300, "DirectOutVolume"},
        {2304, "Tremolo Speed Unsynced"},
        {2305, "GlobalTuning"},
        {2310, "Tremolo Sync"},
        {2316, "Detune"},
        {2317, "ToolTipUpdate"},
        {2318, "ToolTipText"},
    };
    for (const NameRow& row : rows)
    {
        ParameterInfo info;
        std::memset(info.mName, 'x', sizeof(info.mName));
        int32_t id = -1;
        ASSERT_TRUE(p->GetParameterInfo(row.id, &id, &info)) << row.id;
        EXPECT_EQ(id, int32_t(row.id));
        EXPECT_STREQ(info.mName, row.name) << row.id;
        for (std::size_t k = std::strlen(info.mName); k < kTextFieldSize; ++k)
            ASSERT_EQ(info.mName[k], 0) << row.name << " byte " << k;
    }

    ParameterInfo info;
    int32_t id = -1;
    float value = 0.25f;
    EXPECT_FALSE(p->GetParameterInfo(2319, &id, &info));
    EXPECT_FALSE(p->GetParameterName(2319, &info));
    EXPECT_FALSE(p->GetParameter(2319, &value));
    EXPECT_FALSE(p->GetParameter(100000, &value));
    EXPECT_FALSE(p->SetParameter(2319, 0.5f));

    std::set<std::string> names;
    for (uint32_t index = 0; index < 2319; ++index)
    {
        ASSERT_TRUE(p->GetParameterInfo(index, &id, &info)) << index;
        EXPECT_TRUE(names.insert(info.mName).second) << "duplicate " << info.mName;
    }
    p->Terminate();
}

TEST(HarloweParameters, FreshValues)
{
    auto p = std::make_unique<HarloweDsplibProcessor>();
    for (uint32_t id = kTree; id < kTree + H::kProcessorParameterCount; ++id)
    {
        float expected = 0.0f;
        if (id == H::Id(H::kMasterVolume))
            expected = 1.0f; // 0 dB
        else if ((id >= H::Id(H::kMpePitchBend0) && id < H::Id(H::kMpePitchBend0 + 16)) ||
                 id == H::Id(H::kPitchBend) || id == H::Id(H::kGlobalTuning))
            expected = 0.5f; // centred bend, A4 = 440 Hz
        EXPECT_FLOAT_EQ(Get(*p, id), expected) << id;
    }
    // The rack starts at unity gain in and out (its records' ranges are -20 .. 20 and -64 .. 12 dB).
    using Rack = Quorvel::VozarOduEngine::VozarOdu;
    EXPECT_FLOAT_EQ(Get(*p, H::MemberOffset<H::kRig>() + Rack::kInputGain), 0.5f);
    EXPECT_NEAR(Get(*p, H::MemberOffset<H::kRig>() + Rack::kOutputGain), 64.0f / 76.0f, 1e-6f);
    auto& synth = p->GetSynth();
    EXPECT_EQ(synth.GetFirstReadyState(), 0u);
    EXPECT_EQ(synth.GetNoteList().mCount, 0u);
    // The players were given the process's sample files.
    EXPECT_EQ(synth.Member<H::kDirectPlayer>().GetInstrumentPath(), H::DirectSoundPath());
    EXPECT_EQ(synth.Member<H::kAcousticPlayer>().GetInstrumentPath(), H::AcousticSoundPath());
    EXPECT_NE(H::DirectSoundPath().find("/sfz/HRLW_Direct_sound.sfz"), std::string::npos);
    EXPECT_NE(H::AcousticSoundPath().find("/sfz/HRLW_Acoustic_sounds.sfz"), std::string::npos);
    EXPECT_EQ(synth.GetMtsClient(), synth.GetMtsEspClient());
    p->Terminate();
}

struct ForwardRow
{
    unsigned position;
    std::vector<uint32_t> targets;
};

// A processor parameter sets the same normalized value on its module parameters, and on no other.
TEST(HarloweParameters, ForwardsToModuleParameters)
{
    const ForwardRow rows[] = {
        {H::kDirectOutVolume, {73}},   {H::kTremoloOnOff, {71}},       {H::kTremoloDepth, {72}},
        {H::kTremoloSpeedSynced, {77, 91}}, {H::kTremoloSpeedUnsynced, {76, 90}}, {H::kTremoloSync, {75, 89}},
        {H::kTimbreShift, {62, 28}},   {H::kDynamics, {40, 6}},        {H::kEnvAttack, {41, 7}},
        {H::kEnvRelease, {44, 10}},    {H::kNaturalRelease, {}},       {H::kGlobalTuning, {}},
        {H::kDetune, {}},
    };
    auto p = std::make_unique<HarloweDsplibProcessor>();
    for (const ForwardRow& row : rows)
    {
        std::vector<float> before(kTree);
        for (uint32_t id = 0; id < kTree; ++id)
            p->GetParameter(id, &before[id]);
        const float value = row.position == H::kTremoloOnOff || row.position == H::kTremoloSync ? 1.0f : 0.7f;
        ASSERT_TRUE(p->SetParameter(H::Id(row.position), value));
        for (uint32_t id = 0; id < kTree; ++id)
        {
            const bool target = std::find(row.targets.begin(), row.targets.end(), id) != row.targets.end();
            float now = 0.0f;
            p->GetParameter(id, &now);
            if (target)
                EXPECT_FLOAT_EQ(now, value) << "position " << row.position << " target " << id;
            else
                EXPECT_EQ(now, before[id]) << "position " << row.position << " touched " << id;
        }
    }
    p->Terminate();
}

TEST(HarloweProcessorShape, InfoAndBlockSizes)
{
    auto p = std::make_unique<HarloweDsplibProcessor>();
    const Info_V6* info = p->GetInfoV6();
    EXPECT_EQ(info->mOutputChannels, 2u);
    EXPECT_EQ(info->mInputChannels, 0u);
    EXPECT_EQ(info->mMidiOutputPorts, 0u);
    EXPECT_EQ(info->mVersion, 9u);
    EXPECT_EQ(info->mMinSampleRate, 44100.0f);
    EXPECT_EQ(info->mMaxSampleRate, 192000.0f);

    struct Row
    {
        float rate;
        uint32_t frames;
    } const rows[] = {{22050.0f, 44}, {44100.0f, 44}, {48000.0f, 48}, {96000.0f, 96}, {192000.0f, 192}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(p->GetInternalBlockSize(row.rate), row.frames) << row.rate;
        p->Initialize(&row.rate);
        EXPECT_EQ(p->GetBlockSize(), row.frames) << row.rate;
        EXPECT_EQ(p->GetSynth().GetWorkBufferFrames(), row.frames) << row.rate;
        for (unsigned k = 0; k < H::kWorkBufferCount; ++k)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->GetSynth().GetWorkBuffer(k)) % 16, 0u);
    }
    p->Terminate();
}

// ---------------------------------------------------------------------------------------------
// Notes and the velocity curve.

// The notes the players receive, after one block with `events`.
std::vector<std::array<uint8_t, 3>> NoteListAfter(HarloweDsplibProcessor& p,
                                                  std::initializer_list<std::array<uint8_t, 3>> events)
{
    BlockHost host(p);
    host.Block(48, events);
    std::vector<std::array<uint8_t, 3>> list;
    const auto& notes = p.GetSynth().GetNoteList();
    for (uint32_t i = 0; i < notes.mCount; ++i)
        list.push_back({notes.mEntries[i].mPayload[0], notes.mEntries[i].mPayload[1], notes.mEntries[i].mPayload[2]});
    return list;
}

TEST(HarloweNotes, FreshCurvePassesVelocitiesAndKeepsNoteOns)
{
    auto p = MakeProcessor();
    const auto list = NoteListAfter(
        *p, {{0x90, 60, 100}, {0x93, 61, 0}, {0x80, 60, 64}, {0xB0, 64, 127}, {0xE0, 0, 64}, {0x91, 200, 1}});
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0][0], 0x90);
    EXPECT_NEAR(list[0][2], 100, 1);
    EXPECT_EQ(list[1][0], 0x83) << "a velocity-0 note-on leaves as a note-off";
    EXPECT_EQ(list[2][0], 0x80);
    EXPECT_NEAR(list[2][2], 64, 1) << "release velocities go through the curve too";
    EXPECT_EQ(list[3], (std::array<uint8_t, 3>{0xB0, 64, 127}));
    EXPECT_EQ(list[4], (std::array<uint8_t, 3>{0xE0, 0, 64}));
    EXPECT_EQ(list[5][0], 0x91);
    EXPECT_EQ(list[5][1], 200 & 0x7F);
    EXPECT_GE(list[5][2], 1);
    p->Terminate();
}

struct CurveRow
{
    const char* what;
    float bipolar;
    float scale;
    float lastY;
    uint8_t velocity;
    uint8_t expectedLow, expectedHigh; // note-on velocity leaving the processor
};

// Curves whose output leaves 0 .. 1 saturate instead of wrapping; a note-on stays a note-on.
TEST(HarloweNotes, MappedVelocitySaturates)
{
    const CurveRow rows[] = {
        {"identity top", 0.0f, 1.0f, 1.0f, 127, 126, 127},
        {"bipolar low half is below 0", 1.0f, 1.0f, 1.0f, 30, 1, 1},
        {"bipolar top", 1.0f, 1.0f, 1.0f, 127, 126, 127},
        {"flat zero curve", 0.0f, 1.0f, 0.0f, 127, 1, 1},
        {"negative scale mirrors", 0.0f, -1.0f, 1.0f, 127, 0, 1},
        {"bipolar negative scale", 1.0f, -1.0f, 1.0f, 1, 124, 125},
    };
    for (const CurveRow& row : rows)
    {
        auto p = MakeProcessor();
        auto& curve = p->GetSynth().Member<H::kVelocityCurve>();
        curve.SetParameterValue(VelocityCurve::kBipolar, row.bipolar);
        curve.SetParameterValue(VelocityCurve::kScale, row.scale);
        curve.SetParameterValue(VelocityCurve::PointYIndex(1), row.lastY * 0.5f);
        curve.SetParameterValue(VelocityCurve::PointYIndex(2), row.lastY);
        const auto list = NoteListAfter(*p, {{0x90, 60, row.velocity}});
        ASSERT_EQ(list.size(), 1u) << row.what;
        EXPECT_EQ(list[0][0], 0x90) << row.what;
        EXPECT_GE(list[0][2], std::max<uint8_t>(row.expectedLow, 1)) << row.what;
        EXPECT_LE(list[0][2], row.expectedHigh) << row.what;
        p->Terminate();
    }
}

// A full queue keeps its note-offs (no hanging note) and counts what it dropped; nothing is
// logged while blocks run.
TEST(HarloweNotes, FloodedBlockKeepsNoteOffs)
{
    LogLines log;
    auto p = MakeProcessor();
    BlockHost host(*p);
    host.Data().mFrameCount = 48;
    p->BeginBlock();
    p->BeginEvents();
    MIDIPacket packet;
    for (int i = 0; i < 300; ++i)
    {
        packet.mData[0] = 0x90;
        packet.mData[1] = uint8_t(i % 128);
        packet.mData[2] = 90;
        p->PushMidiEvent(&packet);
    }
    for (int key = 0; key < 20; ++key)
    {
        packet.mData[0] = 0x80;
        packet.mData[1] = uint8_t(key);
        packet.mData[2] = 0;
        p->PushMidiEvent(&packet);
    }
    p->Process(&host.Data());
    const auto& notes = p->GetSynth().GetNoteList();
    EXPECT_EQ(notes.mCount, 256u);
    std::set<int> released;
    for (uint32_t i = 0; i < notes.mCount; ++i)
        if ((notes.mEntries[i].mPayload[0] & 0xF0) == 0x80)
            released.insert(notes.mEntries[i].mPayload[1]);
    EXPECT_EQ(released.size(), 20u);
    EXPECT_GT(p->GetDroppedEventCount(), 0u);
    EXPECT_TRUE(log.Matching("dropped").empty());
    p->Terminate();
    EXPECT_EQ(log.Matching("dropped").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Parameter application.

struct TuningRow
{
    float hertz;
    float semitones;
};

TEST(HarloweApply, GlobalTuningSetsThePlayersCoarseTune)
{
    const TuningRow rows[] = {{440.0f, 0.0f}, {400.0f, -1.650f}, {480.0f, 1.506f}, {466.16f, 1.0f}};
    auto p = MakeProcessor();
    BlockHost host(*p);
    auto& synth = p->GetSynth();
    for (const TuningRow& row : rows)
    {
        synth.SetParameterValue(H::Id(H::kGlobalTuning), row.hertz);
        host.Block(48);
        EXPECT_NEAR(synth.Member<H::kDirectPlayer>().GetParameterValue(2), row.semitones, 2e-3) << row.hertz;
        EXPECT_NEAR(synth.Member<H::kAcousticPlayer>().GetParameterValue(2), row.semitones, 2e-3) << row.hertz;
    }
    p->Terminate();
}

// Once a layer of each player is loaded, every sample-engine setting is applied once, in tune.
TEST(HarloweApply, FirstReadyAppliesEverythingOnce)
{
    auto p = MakeProcessor();
    auto& synth = p->GetSynth();
    synth.Member<H::kDirectPlayer>().SetParameterValue(2, 5.0f); // detuned by hand
    BlockHost host(*p);
    ASSERT_TRUE(WaitFor([&] {
        host.Block(48);
        return synth.GetFirstReadyState() == 2;
    }));
    EXPECT_NEAR(synth.Member<H::kDirectPlayer>().GetParameterValue(2), 0.0f, 1e-4);
    synth.Member<H::kDirectPlayer>().SetParameterValue(2, 5.0f);
    host.Blocks(4, 48);
    EXPECT_FLOAT_EQ(synth.Member<H::kDirectPlayer>().GetParameterValue(2), 5.0f) << "applied only once";
    p->Terminate();
}

// A sustain change that finds a queue full (the players do not drain while "Panic" holds) is
// dropped for that queue and counted; the report comes from the set-up thread.
TEST(HarloweApply, FullSustainQueueIsCountedAndReportedLater)
{
    LogLines log;
    auto p = MakeProcessor();
    BlockHost host(*p);
    p->SetParameter(H::Id(H::kPanic), 1.0f);
    for (int block = 0; block < 600; ++block)
    {
        p->SetParameter(H::Id(H::kSustain), block % 2 == 0 ? 1.0f : 0.0f);
        host.Block(48);
    }
    EXPECT_GT(p->GetSynth().GetDroppedSustainWords(), 0u);
    EXPECT_TRUE(log.Matching("Queue is full").empty());
    p->Terminate();
    EXPECT_EQ(log.Matching("SimpleSFZPlayer: Queue is full, could not handle midi event").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Sound.

class HarloweSound : public testing::Test
{
protected:
    static constexpr float kRate = 48000.0f;
    static constexpr unsigned kBlock = 48;

    void SetUp() override
    {
        mProcessor = MakeProcessor(kRate);
        ASSERT_TRUE(WaitUntilLoaded(*mProcessor));
        mHost = std::make_unique<BlockHost>(*mProcessor);
        mHost->SetSampleRate(kRate);
        mHost->Blocks(4, kBlock); // the first-ready application
    }
    void TearDown() override
    {
        mHost.reset();
        mProcessor->Terminate();
    }
    void Set(unsigned position, float normalized) { mProcessor->SetParameter(H::Id(position), normalized); }
    void SetPlain(unsigned position, float plain) { mProcessor->GetSynth().SetParameterValue(H::Id(position), plain); }
    // Plays `seconds` of blocks, the first one with `events`; returns the left channel.
    std::vector<float> Play(double seconds, std::initializer_list<std::array<uint8_t, 3>> events = {})
    {
        mHost->Clear();
        mHost->Block(kBlock, events);
        while (mHost->Left().size() < std::size_t(seconds * kRate))
            mHost->Block(kBlock);
        return mHost->Left();
    }

    std::unique_ptr<HarloweDsplibProcessor> mProcessor;
    std::unique_ptr<BlockHost> mHost;
};

TEST_F(HarloweSound, NoteSoundsAtItsPitchAndFollowsTuningAndBend)
{
    struct Row
    {
        const char* what;
        float tuningHz;
        float bend; // plain, -1 .. 1 (two semitones)
        double expectedHz;
    } const rows[] = {
        {"A4 at 440", 440.0f, 0.0f, 440.0},
        {"tuned a semitone up", 466.16f, 0.0f, 466.16},
        {"bent a whole tone up", 440.0f, 1.0f, 493.88},
        {"bent a whole tone down", 440.0f, -1.0f, 392.0},
    };
    for (const Row& row : rows)
    {
        SetPlain(H::kGlobalTuning, row.tuningHz);
        SetPlain(H::kPitchBend, row.bend);
        Play(0.05);
        const auto signal = Play(1.0, {{0x90, 69, 100}});
        Play(0.3, {{0x80, 69, 0}, {0xB0, 120, 0}});
        const std::vector<float> body(signal.begin() + 4800, signal.end());
        const double f = PeakFrequency(body, row.expectedHz, kRate);
        EXPECT_NEAR(1200.0 * std::log2(f / row.expectedHz), 0.0, 4.0) << row.what << ": " << f << " Hz";
    }
}

TEST_F(HarloweSound, SustainPedalHoldsReleasedNotes)
{
    const auto loudAfterRelease = [&](float pedal) {
        Set(H::kSustain, pedal);
        Play(0.3, {{0x90, 60, 100}});
        const auto after = Play(1.0, {{0x80, 60, 0}});
        const double level = Rms(after, std::size_t(0.5 * kRate), after.size());
        Set(H::kSustain, 0.0f);
        Play(0.5, {{0xB0, 120, 0}});
        return level;
    };
    const double free = loudAfterRelease(0.0f);
    const double held = loudAfterRelease(1.0f);
    EXPECT_GT(held, 10.0 * free) << held << " vs " << free;
}

TEST_F(HarloweSound, MasterVolumeScalesTheOutput)
{
    const auto note = [&] {
        const auto x = Play(0.5, {{0x90, 64, 100}});
        Play(0.5, {{0x80, 64, 0}, {0xB0, 120, 0}});
        return Rms(x, std::size_t(0.1 * kRate), x.size());
    };
    const double full = note();
    SetPlain(H::kMasterVolume, -6.0f);
    Play(0.1); // the gain glides for a few milliseconds
    const double lowered = note();
    ASSERT_GT(full, 1e-3);
    EXPECT_NEAR(lowered / full, 0.501, 0.01);
}

TEST_F(HarloweSound, PanicSilencesTheNextBlock)
{
    const auto before = Play(0.3, {{0x90, 60, 110}});
    ASSERT_GT(Rms(before, before.size() - 4800, before.size()), 1e-3);
    Set(H::kPanic, 1.0f);
    mHost->Clear();
    mHost->Block(kBlock);
    EXPECT_EQ(*std::max_element(mHost->Left().begin(), mHost->Left().end(),
                                [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
              0.0f);
    EXPECT_TRUE(std::all_of(mHost->Right().begin(), mHost->Right().end(), [](float v) { return v == 0.0f; }));
    // While it is held nothing plays, not even new notes.
    const auto held = Play(0.2, {{0x90, 64, 110}});
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](float v) { return v == 0.0f; }));
    Set(H::kPanic, 0.0f);
    const auto after = Play(0.3);
    EXPECT_LT(Rms(after, 0, after.size()), 1e-4) << "the note was stopped, not paused";
    const auto again = Play(0.3, {{0x90, 60, 110}});
    EXPECT_GT(Rms(again, 4800, again.size()), 1e-3) << "plays again once Panic is released";
}

// The host's all-notes-off (a parameter) and all-sound-off (a MIDI message) reach the players.
TEST_F(HarloweSound, AllNotesOffAndAllSoundOffStopNotes)
{
    struct Row
    {
        const char* what;
        bool byParameter;
        double quietAfter; // seconds
    } const rows[] = {{"all notes off", true, 1.0}, {"all sound off", false, 0.05}};
    for (const Row& row : rows)
    {
        Play(0.2, {{0x90, 60, 110}, {0x90, 64, 110}});
        if (row.byParameter)
        {
            // Parameter changes come between BeginBlock and Process.
            mProcessor->BeginBlock();
            Set(H::kAllNotesOff, 1.0f);
            Set(H::kAllNotesOff, 0.0f);
            mProcessor->BeginEvents();
            mProcessor->Process(&mHost->Data());
        }
        const auto tail = row.byParameter ? Play(1.5) : Play(1.5, {{0xB0, 120, 0}});
        EXPECT_LT(Rms(tail, std::size_t(row.quietAfter * kRate), tail.size()), 1e-4) << row.what;
    }
}

// The tremolo LFOs follow the song position; the right side runs 0.4485 of a cycle ahead.
TEST_F(HarloweSound, TremoloSidesAreApartAndSyncedToSongPosition)
{
    // Synced, one cycle per whole note (entry 9 of the 25 synced rates).
    Set(H::kTremoloSync, 1.0f);
    Set(H::kTremoloSpeedSynced, (9.0f + 0.5f) / 25.0f);
    Set(H::kTremoloOnOff, 1.0f);
    auto& data = mHost->Data();
    data.mPlaying = 1;
    data.mTempo = 100.0f;
    data.mSongPosition = 7.25f;
    const auto& synth = mProcessor->GetSynth();
    const auto& wave = Quorvel::dsp::TremoloWaveform();
    const auto waveAt = [&](double phase) {
        const double a = (phase - std::floor(phase)) * 2048.0;
        const int j = static_cast<int>(a);
        return wave[j & 2047] + (wave[(j + 1) & 2047] - wave[j & 2047]) * float(a - j);
    };
    float largest = 0.0f;
    int heard = 0;
    for (int block = 0; block < 1500; ++block)
    {
        const double start = data.mSongPosition;
        // Over silence the waves are not drawn, only moved on: the first note comes after a long
        // silent stretch and must find them in place; the later ones keep the amplifier hearing.
        if (block >= 600 && block % 200 == 0)
            mHost->Block(kBlock, {{0x90, 60, 100}});
        else
            mHost->Block(kBlock);
        const auto& out = mHost->Left();
        if (block < 4 || std::all_of(out.end() - kBlock, out.end(), [](float v) { return v == 0.0f; }))
            continue;
        ++heard;
        for (unsigned i = 0; i < kBlock; ++i)
        {
            const double cycle = (start + i * 100.0 / 60.0 / kRate) / 4.0;
            largest = std::max(largest, std::fabs(synth.GetWorkBuffer(5)[i] - waveAt(cycle)));
            largest = std::max(largest, std::fabs(synth.GetWorkBuffer(6)[i] - waveAt(cycle + 0.4485)));
        }
    }
    EXPECT_LT(largest, 2e-3f);
    EXPECT_GT(heard, 800);
}

// While the tremolo is off its waves are not rendered, only moved on: switched on after a long
// stretch off, the first heard block's waves stand where the song position puts them.
TEST_F(HarloweSound, TremoloSwitchedOnAfterAStretchOffStartsInPlace)
{
    Set(H::kTremoloSync, 1.0f);
    Set(H::kTremoloSpeedSynced, (12.0f + 0.5f) / 25.0f); // one cycle per half note
    auto& data = mHost->Data();
    data.mPlaying = 1;
    data.mTempo = 132.0f;
    data.mSongPosition = 2.6f;
    for (int block = 0; block < 1200; ++block)
        mHost->Block(kBlock);
    Set(H::kTremoloOnOff, 1.0f);
    const double start = data.mSongPosition;
    mHost->Block(kBlock, {{0x90, 60, 100}}); // a note, so that the tremolo is heard
    const auto& wave = Quorvel::dsp::TremoloWaveform();
    float largest = 0.0f;
    for (unsigned i = 0; i < kBlock; ++i)
        for (unsigned side = 0; side < 2; ++side)
        {
            double cycle = (start + i * 132.0 / 60.0 / kRate) / 2.0 + (side == 0 ? 0.0 : 0.4485);
            cycle = (cycle - std::floor(cycle)) * 2048.0;
            const auto j = static_cast<int>(cycle);
            const float expected = wave[j & 2047] + (wave[(j + 1) & 2047] - wave[j & 2047]) * float(cycle - j);
            largest = std::max(largest, std::fabs(mProcessor->GetSynth().GetWorkBuffer(5 + side)[i] - expected));
        }
    EXPECT_LT(largest, 2e-3f);
}

// The meter publishes levels only while the editor shows it, online, after the first preset.
TEST_F(HarloweSound, MeterRules)
{
    struct Row
    {
        const char* what;
        float guiVisible;
        uint32_t offline;
        bool afterPreset;
        bool expectLevel;
    } const rows[] = {
        {"editor hidden", 0.0f, 0, true, false},
        {"offline render", 1.0f, 1, true, false},
        {"before any preset", 1.0f, 0, false, false},
        {"shown, online, preset loaded", 1.0f, 0, true, true},
    };
    for (const Row& row : rows)
    {
        auto p = MakeProcessor(kRate);
        ASSERT_TRUE(WaitUntilLoaded(*p));
        BlockHost host(*p);
        p->SetParameter(H::Id(H::kGuiVisible), row.guiVisible);
        if (row.afterPreset)
        {
            p->SetParameter(H::Id(H::kPresetLoading), 1.0f);
            p->SetParameter(H::Id(H::kPresetLoading), 0.0f);
        }
        host.Data().mOffline = row.offline;
        host.Block(kBlock, {{0x90, 60, 120}});
        host.Blocks(400, kBlock);
        const float left = Get(*p, H::Id(H::kVuLevelLeft));
        const float right = Get(*p, H::Id(H::kVuLevelRight));
        if (row.expectLevel)
        {
            EXPECT_GT(left, 0.0f) << row.what;
            EXPECT_GT(right, 0.0f) << row.what;
        }
        else
        {
            EXPECT_EQ(left, 0.0f) << row.what;
            EXPECT_EQ(right, 0.0f) << row.what;
        }
        p->Terminate();
    }
}

// Blocks with notes, controllers, parameter changes, a sustain pedal and a panic allocate nothing.
TEST_F(HarloweSound, BlocksDoNotAllocate)
{
    Quorvel::test::FlushDenormals flush;
    auto& data = mHost->Data();
    data.mFrameCount = kBlock;
    // A block as the host runs it, without recording the output.
    const auto block = [&](std::initializer_list<std::array<uint8_t, 3>> events) {
        mProcessor->BeginBlock();
        mProcessor->BeginEvents();
        for (const auto& e : events)
        {
            MIDIPacket packet;
            std::memcpy(packet.mData, e.data(), 3);
            mProcessor->PushMidiEvent(&packet);
        }
        mProcessor->Process(&data);
    };
    Quorvel::test::AllocationCounter counter;
    for (int round = 0; round < 3; ++round)
    {
        Set(H::kSustain, 1.0f);
        Set(H::kGlobalTuning, 0.6f);
        Set(H::kPitchBend, 0.7f);
        Set(H::kDirectOutVolume, 0.4f);
        Set(H::kTremoloOnOff, 1.0f);
        Set(H::kNaturalRelease, 0.3f);
        Set(H::kDynamics, 0.8f);
        block({{0x90, 60, 100}, {0x90, 67, 80}, {0xB0, 1, 64}, {0xE0, 0, 80}});
        for (int b = 0; b < 200; ++b)
            block({});
        Set(H::kSustain, 0.0f);
        block({{0x80, 60, 0}, {0x80, 67, 0}, {0xB0, 123, 0}});
        Set(H::kPanic, 1.0f);
        block({});
        Set(H::kPanic, 0.0f);
    }
    counter.Pause();
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
