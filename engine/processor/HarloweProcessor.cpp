#include "engine/processor/HarloweProcessor.h"
#include "engine/dsp/BlockSilence.h"

#include "basictools/CLog.h"
#include "engine/processor/DsplibProcessor.h"
#include "engine/processor/SamplesFolder.h"
#include "engine/processor/TremoloLfo.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::Processor {

namespace {

using engine::SimpleSFZPlayer;

constexpr const char* kProcessCategory = "process";

// Sample-engine controls the processor drives directly (not through player parameters).
constexpr int kEnginePitchBend = 283;
constexpr int kEngineKeyRelease = 300;
constexpr int kEngineNaturalRelease = 301;
constexpr int kEngineMicsVolume = 302;
constexpr int kEngineMicsStereoWidth = 303;
constexpr int kEngineSustainPedalNoise = 304;
constexpr int kEngineDetune = 305;

// Player parameter indices the processor sets or forwards to.
constexpr unsigned kPlayerCoarse = 2;
constexpr unsigned kPlayerDynamics = 6;
constexpr unsigned kPlayerAmpAttack = 7;
constexpr unsigned kPlayerAmpRelease = 10;
constexpr unsigned kPlayerTimbreShift = 28;

constexpr float kOneOver127 = 0.007874016f;

struct SamplePaths
{
    std::string mDirect;
    std::string mAcoustic;
};

// Built once per process: a processor created later keeps playing the files the first one
// found, even if the folders changed since (the initialisation is thread-safe).
const SamplePaths& GetSamplePaths()
{
    static const SamplePaths paths = [] {
        const std::string folder = engine::GetSamplesFolder(std::string());
        return SamplePaths{folder + "/sfz/HRLW_Direct_sound.sfz", folder + "/sfz/HRLW_Acoustic_sounds.sfz"};
    }();
    return paths;
}

bool HasLoadedLayer(const SimpleSFZPlayer& player)
{
    return player.GetLoadState(SimpleSFZPlayer::kFullLayer) == SimpleSFZPlayer::kLoaded ||
           player.GetLoadState(SimpleSFZPlayer::kLightLayer) == SimpleSFZPlayer::kLoaded;
}

} // namespace

const std::string& HarloweProcessor::DirectSoundPath()
{
    return GetSamplePaths().mDirect;
}

const std::string& HarloweProcessor::AcousticSoundPath()
{
    return GetSamplePaths().mAcoustic;
}

HarloweProcessor::HarloweProcessor()
    : HarloweSynth(dsp::MemberArgs("SFZ_XLR", 128), dsp::MemberArgs("SFZ_Acoustic", 128), "HarloweEQ", "HarloweOutAmp",
                   "LFO_L", "LFO_R", dsp::MemberArgs(), "VelocityCurve")
{
    static_assert(kTreeParameterCount == 2235, "the plug-in addresses the processor parameters from id 2235");
    static_assert(MemberOffset<kRig>() == 102 && MemberOffset<kVelocityCurve>() == 2149);

    SetUpVelocityCurve();
    AddInstrumentParameters();

    Member<kDirectPlayer>().SetInstrumentPath(DirectSoundPath());
    Member<kAcousticPlayer>().SetInstrumentPath(AcousticSoundPath());

    const std::pair<unsigned, unsigned> forwards[] = {
        {kDirectOutVolume, ElementId<kOutputAmp>(dsp::HarloweOutputAmp::kVolume)},
        {kTremoloOnOff, ElementId<kOutputAmp>(dsp::HarloweOutputAmp::kTremoloOnOff)},
        {kTremoloDepth, ElementId<kOutputAmp>(dsp::HarloweOutputAmp::kTremoloDepth)},
        {kTremoloSpeedUnsynced, ElementId<kLfoLeft>(dsp::IGenerator::kRateUnSynced)},
        {kTremoloSpeedUnsynced, ElementId<kLfoRight>(dsp::IGenerator::kRateUnSynced)},
        {kTremoloSpeedSynced, ElementId<kLfoLeft>(dsp::IGenerator::kRateSynced)},
        {kTremoloSpeedSynced, ElementId<kLfoRight>(dsp::IGenerator::kRateSynced)},
        {kTremoloSync, ElementId<kLfoLeft>(dsp::IGenerator::kMidiSync)},
        {kTremoloSync, ElementId<kLfoRight>(dsp::IGenerator::kMidiSync)},
        {kTimbreShift, ElementId<kAcousticPlayer>(kPlayerTimbreShift)},
        {kTimbreShift, ElementId<kDirectPlayer>(kPlayerTimbreShift)},
        {kDynamics, ElementId<kAcousticPlayer>(kPlayerDynamics)},
        {kDynamics, ElementId<kDirectPlayer>(kPlayerDynamics)},
        {kEnvAttack, ElementId<kAcousticPlayer>(kPlayerAmpAttack)},
        {kEnvAttack, ElementId<kDirectPlayer>(kPlayerAmpAttack)},
        {kEnvRelease, ElementId<kAcousticPlayer>(kPlayerAmpRelease)},
        {kEnvRelease, ElementId<kDirectPlayer>(kPlayerAmpRelease)},
    };
    for (const auto& [position, target] : forwards)
        AddProcessorForward(position, target);

    dsp::SetUpTremoloLfo(Member<kLfoLeft>(), 0.0f);
    dsp::SetUpTremoloLfo(Member<kLfoRight>(), mRightLfoPhase);

    // The rack's gain records start at the bottom of their ranges (-20 and -64 dB): a fresh
    // instance would be all but silent until the plug-in sends its preset. Start at unity.
    auto& rig = Member<kRig>();
    rig.SetParameterValue(VozarOduEngine::VozarOdu::kInputGain, 0.0f);
    rig.SetParameterValue(VozarOduEngine::VozarOdu::kOutputGain, 0.0f);
}

HarloweProcessor::~HarloweProcessor() = default;

void HarloweProcessor::SetUpVelocityCurve()
{
    VelocityCurve& curve = Member<kVelocityCurve>();
    curve.SetParameterValue(VelocityCurve::kScale, 1.0f);
    curve.SetParameterValue(VelocityCurve::kLastActivePointIndex, 2.0f);
    curve.SetParameterValue(VelocityCurve::kRandomAmount, 0.0f);
    curve.SetParameterValue(VelocityCurve::kTensionMode, 0.0f);
    // Until the plug-in sends its curve a fresh instance plays velocities as they come: a
    // straight line through (0, 0), (0.5, 0.5) and (1, 1). The records' zero defaults would be
    // a step at the bottom (tension -1000 with every point at 0) and silence every note.
    curve.SetParameterValue(VelocityCurve::PointXIndex(1), 0.5f);
    curve.SetParameterValue(VelocityCurve::PointYIndex(1), 0.5f);
    curve.SetParameterValue(VelocityCurve::PointXIndex(2), 1.0f);
    curve.SetParameterValue(VelocityCurve::PointYIndex(2), 1.0f);
    for (unsigned k = 0; k + 1 < 16; ++k)
        curve.SetParameterValue(VelocityCurve::TensionIndex(k), 0.0f);
}

void HarloweProcessor::AddInstrumentParameters()
{
    using dsp::ModuleParam;
    // A fresh instance plays in tune: the bend starts centred (its record's range starts at -1).
    GetAdditionalParam(kPitchBend).SetPlainValue(0.0f);
    GetAdditionalParam(kPitchBend).GetNormalizedValue();

    for (unsigned k = 0; k < 16; ++k)
    {
        AddProcessorParameter(
            ModuleParam::WithMapping("MPE_PitchBend_" + std::to_string(k), 1, false, -1.0f, 1.0f, 1.0f, 0.5f));
        GetAdditionalParam(kMpePitchBend0 + k).SetPlainValue(0.0f);
        GetAdditionalParam(kMpePitchBend0 + k).GetNormalizedValue();
    }
    for (unsigned k = 0; k < 16; ++k)
        AddProcessorParameter(ModuleParam("MPE_Aftertouch_" + std::to_string(k)));
    for (unsigned k = 0; k < 16; ++k)
        AddProcessorParameter(ModuleParam("MPE_Brightness_" + std::to_string(k)));

    AddProcessorParameter(ModuleParam("DirectOutVolume"));
    AddProcessorParameter(ModuleParam::Stepped("TremoloOnOff", 2, 0.0f, 1.0f));
    AddProcessorParameter(ModuleParam("TremoloDepth"));
    AddProcessorParameter(ModuleParam("Tremolo Speed Synced"));
    AddProcessorParameter(ModuleParam::WithMapping("Tremolo Speed Unsynced", 4, false, dsp::kTremoloRateMin,
                                                   dsp::kTremoloRateMax, dsp::kTremoloRateShape, 0.5f));
    AddProcessorParameter(ModuleParam::WithMapping("GlobalTuning", 1, false, 400.0f, 480.0f, 1.0f, 0.5f));
    // A4 = 440 Hz until the plug-in says otherwise (the range starts at 400 Hz, 1.65 semitones flat).
    GetAdditionalParam(kGlobalTuning).SetPlainValue(440.0f);
    GetAdditionalParam(kGlobalTuning).GetNormalizedValue();
    AddProcessorParameter(ModuleParam("Timbre Shift"));
    AddProcessorParameter(ModuleParam("Dynamics"));
    AddProcessorParameter(ModuleParam("Env Attack"));
    AddProcessorParameter(ModuleParam("Env Release"));
    AddProcessorParameter(ModuleParam::Stepped("Tremolo Sync", 2, 0.0f, 1.0f));
    AddProcessorParameter(ModuleParam("Natural Release"));
    AddProcessorParameter(ModuleParam("Key Release"));
    AddProcessorParameter(ModuleParam("Sustain Pedal Noise"));
    AddProcessorParameter(ModuleParam("MicsVolume"));
    AddProcessorParameter(ModuleParam("MicsStereoWidth"));
    AddProcessorParameter(ModuleParam("Detune"));
}

void HarloweProcessor::AllocateBuffers(unsigned maxBlockSize, float sampleRate)
{
    (void)sampleRate;
    mBufferFrames = maxBlockSize == 0 ? 0 : ((maxBlockSize - 1) & ~3u) + 4;
    // Every buffer is preceded by four floats, the last of them the input-activity marker that
    // modules read in front of an input; the gap keeps every buffer 16-byte aligned.
    const std::size_t stride = std::size_t(mBufferFrames) + 4;
    const std::size_t size = kWorkBufferCount * stride;
    const bool shrinks = size < mWork.size();
    mWork.assign(size, 0.0f);
    if (shrinks)
        mWork.shrink_to_fit();
    for (unsigned k = 0; k < kWorkBufferCount; ++k)
    {
        mBuffers[k] = mWork.data() + k * stride + 4;
        mBuffers[k][-1] = 1.0f;
    }
    mDirectOut[0] = mBuffers[0];
    mDirectOut[1] = mBuffers[1];
    mAcousticOut[0] = mBuffers[2];
    mAcousticOut[1] = mBuffers[3];
    mEqIn[0] = mBuffers[0];
    mEqOut[0] = mBuffers[4];
    mLfoLeftOut[0] = mBuffers[5];
    mLfoRightOut[0] = mBuffers[6];
    mAmpIn[0] = mBuffers[4];
    mAmpIn[1] = mBuffers[5];
    mAmpIn[2] = mBuffers[6];
    mAmpOut[0] = mBuffers[7];
    mAmpOut[1] = mBuffers[8];
    mRigIn[0] = mBuffers[9];
    mRigIn[1] = mBuffers[10];
}

void HarloweProcessor::OnReset(bool hard)
{
    (void)hard;
}

void HarloweProcessor::PushSustain(uint8_t value)
{
    const uint32_t word = 0xB0u | (64u << 8) | (uint32_t(value) << 16);
    // Every queue gets the word; a full one only loses it there (counted, reported later).
    for (SimpleSFZPlayer* player : {&Member<kDirectPlayer>(), &Member<kAcousticPlayer>()})
        for (SimpleSFZPlayer::Layer layer : {SimpleSFZPlayer::kFullLayer, SimpleSFZPlayer::kLightLayer})
            if (!player->PushEvent(layer, word))
                mDroppedSustainWords.fetch_add(1, std::memory_order_relaxed);
}

bool HarloweProcessor::ApplyParameters(const dsp::ModuleProcessContext& context)
{
    (void)context;
    SimpleSFZPlayer& direct = Member<kDirectPlayer>();
    SimpleSFZPlayer& acoustic = Member<kAcousticPlayer>();

    if (mFirstReady == 0 && HasLoadedLayer(direct) && HasLoadedLayer(acoustic))
        mFirstReady = 1;
    const bool all = mFirstReady == 1;

    if (IsAdditionalParamChanged(kPitchBend))
    {
        const float w = GetAdditionalParam(kPitchBend).GetPlainValue() * 0.5f + 0.5f;
        direct.SetEngineParameter(kEnginePitchBend, w);
        acoustic.SetEngineParameter(kEnginePitchBend, w);
    }

    if (all || IsAdditionalParamChanged(kGlobalTuning))
    {
        // 12 log2(f / 440) semitones.
        const float f = GetAdditionalParam(kGlobalTuning).GetPlainValue();
        const float semitones = std::log(f * 0.0022727272f) * 17.31234f;
        direct.SetParameterValue(kPlayerCoarse, semitones);
        acoustic.SetParameterValue(kPlayerCoarse, semitones);
    }

    struct EngineControl
    {
        unsigned mPosition;
        int mEngineId;
        bool mDirectToo;
    };
    static constexpr EngineControl kControls[] = {
        {kNaturalRelease, kEngineNaturalRelease, true},   {kKeyRelease, kEngineKeyRelease, true},
        {kSustainPedalNoise, kEngineSustainPedalNoise, true}, {kMicsVolume, kEngineMicsVolume, false},
        {kMicsStereoWidth, kEngineMicsStereoWidth, false}, {kDetune, kEngineDetune, true},
    };
    for (const EngineControl& control : kControls)
    {
        if (!all && !IsAdditionalParamChanged(control.mPosition))
            continue;
        const float value = GetAdditionalParam(control.mPosition).GetNormalizedValue();
        acoustic.SetEngineParameter(control.mEngineId, value);
        if (control.mDirectToo)
            direct.SetEngineParameter(control.mEngineId, value);
    }

    if (all || IsAdditionalParamChanged(kSustain))
    {
        const float pedal = GetAdditionalParam(kSustain).GetPlainValue() * 127.0f;
        PushSustain(static_cast<uint8_t>(static_cast<int>(std::clamp(pedal, 0.0f, 127.0f)) & 0xFF));
    }

    if (mFirstReady == 1)
        mFirstReady = 2;
    return true;
}

uint8_t HarloweProcessor::MapVelocity(uint8_t velocity, bool noteOn)
{
    const float o = Member<kVelocityCurve>().Evaluate(static_cast<float>(velocity) * kOneOver127);
    float scaled = o * 127.0f;
    // Out-of-range curve values saturate (never wrap into a soft or silent note).
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > 127.0f)
        scaled = 127.0f;
    const auto mapped = static_cast<uint8_t>(scaled);
    // A velocity-0 note-on is a note-off: a note-on keeps at least 1.
    return noteOn && mapped == 0 ? uint8_t{1} : mapped;
}

void HarloweProcessor::BuildNoteList(const dsp::ModuleProcessContext& context)
{
    mNoteList.mCount = 0;
    const dsp::EventList* events = context.mEventsIn;
    if (events == nullptr)
        return;
    VelocityCurve& curve = Member<kVelocityCurve>();
    // A curve changed since the last block maps this block's notes already (a preset's curve
    // and the notes that follow it may arrive in the same block).
    if (curve.IsAnyParamChanged())
        curve.UpdateParameters(context);

    const uint32_t count = std::min(events->mCount, dsp::EventList::kCapacity);
    for (uint32_t i = 0; i < count; ++i)
    {
        const dsp::EventEntry& event = events->mEntries[i];
        uint8_t status = event.mPayload[0];
        uint8_t data1 = event.mPayload[1];
        uint8_t data2 = event.mPayload[2];
        const uint32_t value = event.mValue;
        uint32_t written = 0;
        if ((status & 0xE0u) == 0x80u)
        {
            const bool noteOn = (status & 0xF0u) == 0x90u && data2 != 0;
            data2 = MapVelocity(data2, noteOn);
            status = static_cast<uint8_t>((status & 0x0Fu) | (noteOn ? 0x90u : 0x80u));
            data1 &= 0x7Fu;
        }
        else
            written = value;
        if (mNoteList.mCount < dsp::EventList::kCapacity)
        {
            dsp::EventEntry& entry = mNoteList.mEntries[mNoteList.mCount++];
            entry.mKind = dsp::EventList::kMidiKind;
            entry.mValue = written;
            entry.mPayload[0] = status;
            entry.mPayload[1] = data1;
            entry.mPayload[2] = data2;
        }
        else if (PushKeepingReleases(mNoteList, status, data1, data2))
            mDroppedNoteEvents.fetch_add(1, std::memory_order_relaxed);
    }
}

bool HarloweProcessor::ProcessBlock(const dsp::ModuleProcessContext& context)
{
    if (GetAdditionalParam(kPanic).GetPlainValue() > 0.0f)
        return true;
    BuildNoteList(context);

    const unsigned frames = context.mFrameCount;
    if (frames > mBufferFrames)
        return true; // not prepared for such a block: the outputs stay as cleared

    dsp::ModuleProcessContext c = context;
    auto run = [&](dsp::Module& module, const float* const* inputs, unsigned inputCount, float* const* outputs,
                   unsigned outputCount, const dsp::EventList* events) {
        c.mInputs = inputs;
        c.mInputCount = inputCount;
        c.mOutputs = outputs;
        c.mOutputCount = outputCount;
        c.mEventsIn = events;
        dsp::RunModuleBlock(module, c);
    };

    run(Member<kVelocityCurve>(), nullptr, 0, nullptr, 0, &mNoteList);
    run(Member<kDirectPlayer>(), nullptr, 0, mDirectOut, 2, &mNoteList);
    run(Member<kToneEq>(), mEqIn, 1, mEqOut, 1, context.mEventsIn);
    // A tremolo switched off, or over a silent block, is not heard: its waves only move their
    // phases on (the amplifier ignores the stale values they leave), so the next heard block
    // finds them where they would be.
    const float* ampSignal = mAmpIn[0];
    const bool silentBlock = dsp::IsAllZero(ampSignal, frames);
    const bool tremoloUnheard = silentBlock || Member<kOutputAmp>().IsTremoloUnheard();
    Member<kLfoLeft>().SetPhaseOnly(tremoloUnheard);
    Member<kLfoRight>().SetPhaseOnly(tremoloUnheard);
    run(Member<kLfoLeft>(), nullptr, 0, mLfoLeftOut, 1, context.mEventsIn);
    run(Member<kLfoRight>(), nullptr, 0, mLfoRightOut, 1, context.mEventsIn);
    run(Member<kOutputAmp>(), mAmpIn, 3, mAmpOut, 2, context.mEventsIn);
    run(Member<kAcousticPlayer>(), nullptr, 0, mAcousticOut, 2, &mNoteList);

    // Whole groups of four frames (blocks always are).
    const unsigned mixed = frames & ~3u;
    const float* a = mBuffers[2];
    const float* b = mBuffers[3];
    const float* l = mBuffers[7];
    const float* r = mBuffers[8];
    float* left = mBuffers[9];
    float* right = mBuffers[10];
    for (unsigned i = 0; i < mixed; ++i)
    {
        left[i] = a[i] + l[i];
        right[i] = b[i] + r[i];
    }

    run(Member<kRig>(), mRigIn, 2, context.mOutputs, context.mOutputCount, context.mEventsIn);
    return true;
}

bool HarloweProcessor::IsLoading() const
{
    return Member<kDirectPlayer>().IsLoading() || Member<kAcousticPlayer>().IsLoading();
}

void HarloweProcessor::FinishPendingLoads()
{
    Member<kDirectPlayer>().SubmitPendingLoad();
    Member<kAcousticPlayer>().SubmitPendingLoad();
}

void HarloweProcessor::ReportDroppedEvents()
{
    const uint32_t sustain = GetDroppedSustainWords();
    if (sustain != mReportedSustainDrops)
    {
        CLog::Instance()->Log(kProcessCategory, CLog::kError,
                              "SimpleSFZPlayer: Queue is full, could not handle midi event (", sustain - mReportedSustainDrops,
                              " sustain pedal events)");
        mReportedSustainDrops = sustain;
    }
    const uint32_t notes = GetDroppedNoteEvents();
    if (notes != mReportedNoteDrops)
    {
        CLog::Instance()->Log(kProcessCategory, CLog::kError, "Note list full: ", notes - mReportedNoteDrops,
                              " events dropped (note-offs kept)");
        mReportedNoteDrops = notes;
    }
}

} // namespace Quorvel::Processor
