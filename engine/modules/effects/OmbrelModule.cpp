#include "engine/modules/effects/OmbrelModule.h"

#include "engine/dsp/OversamplerTables.h"

#include <algorithm>
#include <vector>

namespace Quorvel::dsp {

namespace {

// Sweep amplitude (volts per unit of depth) for each shape: triangle, rising saw, square.
constexpr float kShapeGains[3] = {4.5f, 4.75f, 3.75f};

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithMapping("BiPhase1_Depth1", 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("BiPhase2_Depth1", 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("Routing Stereo", 4, 0.0f, 1.0f));
    return p;
}

const std::vector<std::string>& SweepParameterNames()
{
    static const std::vector<std::string> names = {"Shape",    "RateUnsynced", "RateControl",
                                                   "RateSynced", "MidiSync",   "OutputFeedback"};
    return names;
}

void MarkRecordChanged(UnitModule& module, unsigned index)
{
    const float value = module.GetParameterNormalized(index);
    module.SetParameterNormalized(index, value == 0.0f ? 1.0f : 0.0f);
    module.SetParameterNormalized(index, value);
}

std::size_t RoundUp4(std::size_t n)
{
    return (n + 3u) & ~std::size_t(3);
}

} // namespace

OmbrelModule::OmbrelModule()
    : ModuleContainer<BiPhase, BiPhase, SweepGenerator>("", 2, 2, OwnParameters(), "BiPhase1", "BiPhase2",
                                                        MemberArgs("SweepGenerator1", SweepParameterNames())),
      mOversamplers{Oversampler(2, CompactIirDesignTable().at(2)), Oversampler(2, CompactIirDesignTable().at(2))}
{
    // A slower sweep than the generator's own range, and a table of synced lengths from one
    // whole note down to a sixteenth.
    LFO& lfo = GetSweep().GetLfo();
    lfo.GetParam(LFO::kRateUnSynced) = ModuleParam::WithMapping("RateUnSynced", 4, false, 0.2f, 10.0f, 4.0f, 0.5f);
    MarkRecordChanged(lfo, LFO::kRateUnSynced);
    lfo.SetSyncedRates({1.0f, 0.75f, 2.0f / 3.0f, 0.5f, 0.375f, 1.0f / 3.0f, 0.25f, 0.1875f, 1.0f / 6.0f, 0.125f,
                        0.09375f, 1.0f / 12.0f, 0.0625f},
                       {});
}

void OmbrelModule::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mBaseRate = sampleRate;
    mSweepBuffer.assign(RoundUp4(std::max(maxBlockSize, 1u)), 0.0f);
    mSweepBuffer.shrink_to_fit();
    if (mOversampling && sampleRate < 88200.0f)
        mFactor = 4;
    else if (mOversampling && sampleRate < 176400.0f)
        mFactor = 2;
    else
        mFactor = 1;
    if (mFactor > 1)
        for (unsigned c = 0; c < 2; ++c)
            mOversamplers[c] = Oversampler(mFactor, Oversampler::kIir, maxBlockSize);
    mInternalRate = static_cast<float>(mFactor) * sampleRate;
    GetSection1().Init(mFactor * maxBlockSize, mInternalRate);
    GetSection2().Init(mFactor * maxBlockSize, mInternalRate);
    mRounded = RoundUp4(static_cast<std::size_t>(mFactor) * std::max(maxBlockSize, 1u));
    mWork.assign(mRounded * kBufferCount, 0.0f);
    mWork.shrink_to_fit();
}

void OmbrelModule::Reset(bool hard)
{
    (void)hard;
    for (Oversampler& oversampler : mOversamplers)
        oversampler.Clear();
}

bool OmbrelModule::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    if (IsAdditionalParamChanged(kDepth1 - kOwnBase))
        mDepth[0] = GetAdditionalParam(kDepth1 - kOwnBase).GetPlainValue();
    if (IsAdditionalParamChanged(kDepth2 - kOwnBase))
        mDepth[1] = GetAdditionalParam(kDepth2 - kOwnBase).GetPlainValue();
    return true;
}

void OmbrelModule::RunSection(BiPhase& section, const float* const* inputs, float* out0, float* out1,
                              const ModuleProcessContext& context, unsigned frames)
{
    float* outputs[2] = {out0, out1};
    ModuleProcessContext sub = context;
    sub.mInputs = inputs;
    sub.mInputCount = 4;
    sub.mOutputs = outputs;
    sub.mOutputCount = 2;
    sub.mFrameCount = frames;
    RunModuleBlock(section, sub);
}

bool OmbrelModule::Process(const ModuleProcessContext& context)
{
    if (mWork.empty())
        return true;
    const unsigned n = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mSweepBuffer.size()));
    const unsigned f = mFactor;
    const unsigned fn = f * n;
    // A selector, so an index: kept inside the four routings whatever the record holds.
    const int routing = std::clamp(static_cast<int>(GetAdditionalParam(kRoutingStereo - kOwnBase).GetPlainValue()), 0, 3);

    SweepGenerator& sweepGenerator = GetSweep();
    float* sweepOutputs[1] = {mSweepBuffer.data()};
    ModuleProcessContext sweepContext = context;
    sweepContext.mInputs = nullptr;
    sweepContext.mInputCount = 0;
    sweepContext.mSideChainInputs = nullptr;
    sweepContext.mSideChainInputCount = 0;
    sweepContext.mOutputs = sweepOutputs;
    sweepContext.mOutputCount = 1;
    sweepContext.mFrameCount = n;
    RunModuleBlock(sweepGenerator, sweepContext);

    // A caller with one input is phased as mono: its one channel feeds both sides.
    const float* inLeft = (context.mInputs != nullptr && context.mInputCount > 0) ? context.mInputs[0] : nullptr;
    const float* inRight =
        (context.mInputs != nullptr && context.mInputCount > 1 && context.mInputs[1] != nullptr) ? context.mInputs[1]
                                                                                               : inLeft;
    if (inLeft == nullptr)
    {
        // Nothing to read at all: phase silence so that the states keep running.
        std::fill(Work(kSpareLeft), Work(kSpareLeft) + n, 0.0f);
        inLeft = inRight = Work(kSpareLeft);
    }
    const float* left = inLeft;
    const float* right = inRight;
    if (f > 1)
    {
        mOversamplers[0].Upsample(inLeft, Work(kUpLeft), n);
        mOversamplers[1].Upsample(inRight, Work(kUpRight), n);
        left = Work(kUpLeft);
        right = Work(kUpRight);
    }

    const float sweep = mSweepBuffer[0] * kShapeGains[std::clamp(sweepGenerator.GetShape(), 0, 2)];
    for (unsigned s = 0; s < 2; ++s)
    {
        mVoltage[s] = std::clamp(5.0f + mDepth[s] * sweep, 0.0f, 10.0f);
        // The stages read only the first sample of a control buffer.
        Work(s == 0 ? kControl1Left : kControl2Left)[0] = mVoltage[s];
        Work(s == 0 ? kControl1Right : kControl2Right)[0] = mVoltage[s];
    }

    BiPhase& section1 = GetSection1();
    BiPhase& section2 = GetSection2();
    const float bypass1 = section1.GetParameterNormalized(BiPhase::kBypass);
    const float bypass2 = section2.GetParameterNormalized(BiPhase::kBypass);
    const float stereo = routing >= 2 ? 1.0f : 0.0f;
    section1.SetParameterNormalized(BiPhase::kStereo, stereo);
    section2.SetParameterNormalized(BiPhase::kStereo, stereo);

    float* callerOut0 = (context.mOutputs != nullptr && context.mOutputCount > 0) ? context.mOutputs[0] : nullptr;
    float* callerOut1 = (context.mOutputs != nullptr && context.mOutputCount > 1) ? context.mOutputs[1] : nullptr;
    // At the base rate the sections write the caller's outputs; an absent one gets a work buffer.
    float* final0 = (f == 1 && callerOut0 != nullptr) ? callerOut0 : Work(kFinalLeft);
    float* final1 = (f == 1 && callerOut1 != nullptr) ? callerOut1 : Work(kFinalRight);

    section1.SetParameterNormalized(PhaserMutron::kSilentBypass,
                                    routing == 2 && bypass1 > 0.5f && bypass2 <= 0.5f ? 1.0f : 0.0f);
    section2.SetParameterNormalized(PhaserMutron::kSilentBypass, routing == 2 && bypass2 > 0.5f ? 1.0f : 0.0f);

    switch (routing)
    {
    case 0:
        mInputs1[0] = left, mInputs1[1] = right;
        mInputs2[0] = right, mInputs2[1] = right;
        mInputs1[2] = Work(kControl1Left), mInputs1[3] = Work(kControl1Right);
        mInputs2[2] = Work(kControl2Left), mInputs2[3] = Work(kControl2Right);
        RunSection(section1, mInputs1, final0, Work(kSpareRight), context, fn);
        RunSection(section2, mInputs2, final1, Work(kSpareRight), context, fn);
        break;
    case 1:
    {
        float* mono = Work(kUpLeft);
        for (unsigned i = 0; i < fn; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        mInputs1[0] = mono, mInputs1[1] = right;
        mInputs1[2] = Work(kControl1Left), mInputs1[3] = Work(kControl1Right);
        mInputs2[0] = final0, mInputs2[1] = final0;
        mInputs2[2] = Work(kControl2Left), mInputs2[3] = Work(kControl2Right);
        RunSection(section1, mInputs1, final0, Work(kSpareRight), context, fn);
        RunSection(section2, mInputs2, final1, Work(kSpareRight), context, fn);
        break;
    }
    case 2:
    {
        mInputs1[0] = left, mInputs1[1] = right;
        mInputs2[0] = left, mInputs2[1] = right;
        mInputs1[2] = Work(kControl1Left), mInputs1[3] = Work(kControl1Right);
        mInputs2[2] = Work(kControl2Left), mInputs2[3] = Work(kControl2Right);
        RunSection(section1, mInputs1, Work(kPairALeft), Work(kPairARight), context, fn);
        RunSection(section2, mInputs2, Work(kPairBLeft), Work(kPairBRight), context, fn);
        // A bypassed section is silenced here, so one active section passes at unity.
        const float g = (bypass1 > 0.5f || bypass2 > 0.5f) ? 1.0f : 0.5f;
        const float* aL = Work(kPairALeft);
        const float* aR = Work(kPairARight);
        const float* bL = Work(kPairBLeft);
        const float* bR = Work(kPairBRight);
        for (unsigned i = 0; i < fn; ++i)
        {
            final0[i] = (aL[i] + bL[i]) * g;
            final1[i] = (aR[i] + bR[i]) * g;
        }
        break;
    }
    default:
        mInputs1[0] = left, mInputs1[1] = right;
        mInputs2[0] = Work(kPairALeft), mInputs2[1] = Work(kPairARight);
        mInputs1[2] = Work(kControl1Left), mInputs1[3] = Work(kControl1Right);
        mInputs2[2] = Work(kControl2Left), mInputs2[3] = Work(kControl2Right);
        RunSection(section1, mInputs1, Work(kPairALeft), Work(kPairARight), context, fn);
        RunSection(section2, mInputs2, final0, final1, context, fn);
        break;
    }

    if (f > 1)
    {
        // Both channels keep their histories running even when the caller has no second output.
        mOversamplers[0].Downsample(Work(kFinalLeft), callerOut0 != nullptr ? callerOut0 : Work(kSpareLeft), n);
        mOversamplers[1].Downsample(Work(kFinalRight), callerOut1 != nullptr ? callerOut1 : Work(kSpareLeft), n);
    }
    return true;
}

} // namespace Quorvel::dsp
