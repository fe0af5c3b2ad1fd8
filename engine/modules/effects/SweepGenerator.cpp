#include "engine/modules/effects/SweepGenerator.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {

std::vector<ModuleParam> OwnParameters(const std::vector<std::string>& names)
{
    std::vector<ModuleParam> p;
    for (const std::string& name : names)
        p.emplace_back(name);
    // Whatever list it is given, the module addresses exactly six records.
    while (p.size() < 6)
        p.emplace_back("Unused");
    p.resize(6);
    return p;
}

// LFO waveform for each shape: triangle, rising saw, square.
constexpr float kShapeWaveforms[3] = {1.0f, 3.0f, 4.0f};

void MarkRecordChanged(UnitModule& module, unsigned index)
{
    const float value = module.GetParameterNormalized(index);
    module.SetParameterNormalized(index, value == 0.0f ? 1.0f : 0.0f);
    module.SetParameterNormalized(index, value);
}

} // namespace

SweepGenerator::SweepGenerator(std::string name, const std::vector<std::string>& parameterNames)
    : ModuleContainer<LFO>(std::move(name), 1, 1, OwnParameters(parameterNames), MemberArgs("LFO", 1u))
{
    GetAdditionalParam(kShape - kOwnBase) =
        ModuleParam::Stepped(GetAdditionalParam(kShape - kOwnBase).GetName(), 3, 0.0f, 1.0f);
    GetAdditionalParam(kRateControl - kOwnBase) =
        ModuleParam::Stepped(GetAdditionalParam(kRateControl - kOwnBase).GetName(), 2, 0.0f, 1.0f);

    LFO& lfo = GetLfo();
    lfo.GetParam(LFO::kRateUnSynced) = ModuleParam::WithMapping("RateUnSynced", 4, false, 0.2f, 20.0f, 4.0f, 0.5f);
    MarkRecordChanged(lfo, LFO::kRateUnSynced);
    lfo.SetParameterNormalized(LFO::kControlRate, 1.0f);
    lfo.SetParameterNormalized(LFO::kStereo, 0.0f);
    lfo.SetParameterNormalized(LFO::kAmp, 1.0f);
    lfo.SetSyncedRates({8.0f, 6.0f, 16.0f / 3.0f, 4.0f, 3.0f, 8.0f / 3.0f, 2.0f, 1.5f, 4.0f / 3.0f, 1.0f,
                        0.75f, 2.0f / 3.0f, 0.5f, 0.375f, 1.0f / 3.0f, 0.25f, 0.1875f, 1.0f / 6.0f, 0.125f,
                        0.09375f, 1.0f / 12.0f, 0.0625f, 0.046875f, 1.0f / 24.0f, 0.03125f, 0.0234375f,
                        1.0f / 48.0f, 0.015625f},
                       {});
}

void SweepGenerator::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    // A one-pole of 15 ms stepped once per block.
    mB = std::exp(-static_cast<float>(maxBlockSize) / (0.015f * sampleRate));
    mA = 1.0f - mB;
    mScratch.assign((static_cast<std::size_t>(std::max(maxBlockSize, 1u)) + 3u) & ~std::size_t(3), 0.0f);
}

void SweepGenerator::Reset(bool hard)
{
    (void)hard;
    mState = 0.0f;
}

bool SweepGenerator::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    LFO& lfo = GetLfo();
    if (IsAdditionalParamChanged(kShape - kOwnBase))
    {
        // A selector, so an index: kept inside the three shapes whatever the record holds.
        mShape = std::clamp(static_cast<int>(GetAdditionalParam(kShape - kOwnBase).GetPlainValue()), 0, 2);
        lfo.SetParameterValue(LFO::kWaveform, kShapeWaveforms[mShape]);
    }
    if (IsAdditionalParamChanged(kRateControl - kOwnBase))
        mRateMode = std::clamp(static_cast<int>(GetAdditionalParam(kRateControl - kOwnBase).GetPlainValue()), 0, 1);
    if (IsAdditionalParamChanged(kMidiSync - kOwnBase))
    {
        mSync = GetAdditionalParam(kMidiSync - kOwnBase).GetPlainValue();
        lfo.SetParameterNormalized(LFO::kMidiSync, mSync);
    }
    return true;
}

bool SweepGenerator::Process(const ModuleProcessContext& context)
{
    LFO& lfo = GetLfo();
    const bool synced = mSync >= 0.5f;
    const unsigned target = synced ? LFO::kRateSynced : LFO::kRateUnSynced;
    const float* rateInput =
        (context.mInputs != nullptr && context.mInputCount > 0) ? context.mInputs[0] : nullptr;
    // Without an input 0 the rate comes from the parameters, as in mode 0.
    if (mRateMode == 1 && rateInput != nullptr)
        lfo.SetParameterNormalized(target, rateInput[0]);
    else
        lfo.SetParameterNormalized(
            target, GetAdditionalParam((synced ? kRateSynced : kRateUnsynced) - kOwnBase).GetNormalizedValue());

    float* output = (context.mOutputs != nullptr && context.mOutputCount > 0 && context.mOutputs[0] != nullptr)
                        ? context.mOutputs[0]
                        : mScratch.data();
    const float* lfoInputs[3] = {nullptr, nullptr, nullptr};
    float* lfoOutputs[1] = {output};
    ModuleProcessContext lfoContext = context;
    lfoContext.mInputs = lfoInputs;
    lfoContext.mInputCount = 3;
    lfoContext.mOutputs = lfoOutputs;
    lfoContext.mOutputCount = 1;
    lfoContext.mFrameCount = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mScratch.size()));
    if (lfoContext.mFrameCount == 0)
        return true;
    RunModuleBlock(lfo, lfoContext);

    if (mShape == 2)
    {
        const float s = mState * mB + output[0] * mA;
        mState = s;
        output[0] = s;
    }
    SetParameterNormalized(kOutputFeedback, output[0] * 0.5f + 0.5f);
    return true;
}

} // namespace Quorvel::dsp
