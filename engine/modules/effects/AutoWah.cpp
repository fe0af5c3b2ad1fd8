#include "engine/modules/effects/AutoWah.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {

std::vector<ModuleParam> AutoWahParameters()
{
    return {ModuleParam("Cutoff"), ModuleParam("WahType"), ModuleParam("Depth"), ModuleParam("Sensitivity"),
            ModuleParam("Rate")};
}

constexpr double kTwoPi = 6.283185307179586;

} // namespace

AutoWah::AutoWah(std::string name)
    : ModuleContainer<CryBabyWah, EnvFollower>(std::move(name), 2, 2, AutoWahParameters(), "CryWah", "EnvFollower")
{
    SetParameterNormalized(kCutoff, 0.0f);
    SetParameterNormalized(kDepth, 0.5f);
    SetParameterNormalized(kSensitivity, 0.0f);
    SetParameterNormalized(kRate, 0.5f);
    // Re-shaped records start again from normalized 0: WahType, Rate and Sensitivity are 0.
    Own(kWahType) = ModuleParam::Stepped("WahType", 2, 0.0f, 1.0f);
    Own(kRate) = ModuleParam::WithMapping("Rate", 1, false, 0.0f, 14.0f, 1.0f, 0.5f);
    Own(kSensitivity) = ModuleParam::WithMapping("Sensitivity", 1, false, 0.0f, 20.0f, 1.0f, 0.5f);

    GetWah().SetParameterValue(CryBabyWah::kStereo, 1.0f);
    EnvFollower& follower = GetFollower();
    follower.SetParameterValue(EnvFollower::kAttack, 0.2f);
    follower.SetParameterValue(EnvFollower::kRelease, 0.5f);
    follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, 0.0f);
    follower.SetParameterValue(EnvFollower::kFixedLinearGain, 1.0f);
    follower.SetParameterValue(EnvFollower::kStereoInput, 1.0f);

    mDepth.mTime = 0.3;
    mDepth.mEpsilon = 1e-12;
}

void AutoWah::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    // One depth step per block.
    mDepth.mSampleRate = sampleRate;
    mDepth.mSamplesPerTick = std::max(maxBlockSize, 1u);
    mDepth.UpdateCoefficients();
    mInvSampleRate = 1.0f / sampleRate;
    mEnvelope.assign((static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3), 0.0f);
}

void AutoWah::Reset(bool hard)
{
    (void)hard;
    mPhase = 0.0;
}

bool AutoWah::UpdateParameters(const ModuleProcessContext& context)
{
    if (!IsAnyAdditionalParamChanged())
        return true;
    if (OwnChanged(kWahType))
        // Circuit, follower and oscillator start again; every parameter is applied afresh.
        ResetModule(true);
    if (OwnChanged(kDepth))
    {
        const float depth = Own(kDepth).GetPlainValue();
        if (IsFirstBlock())
            mDepth.JumpTo(depth);
        else
            mDepth.SetTarget(depth);
    }
    if (OwnChanged(kSensitivity))
        GetFollower().SetParameterValue(EnvFollower::kFixedLinearGain, Own(kSensitivity).GetPlainValue());
    if (OwnChanged(kRate))
        mIncrement = static_cast<double>(Own(kRate).GetPlainValue()) * static_cast<double>(context.mFrameCount) *
                     static_cast<double>(mInvSampleRate);
    return true;
}

bool AutoWah::Process(const ModuleProcessContext& context)
{
    const unsigned n = context.mFrameCount;
    const float manual = Own(kCutoff).GetNormalizedValue();
    mDepth.Tick();
    const double depth = mDepth.mCurrent;

    // The follower hears both inputs (the mean of their magnitudes) and writes its envelope into
    // the work buffer.
    EnvFollower& follower = GetFollower();
    float* envelopeOut[1] = {mEnvelope.data()};
    ModuleProcessContext followerContext = context;
    followerContext.mInputCount = std::min(context.mInputCount, 2u);
    followerContext.mOutputs = envelopeOut;
    followerContext.mOutputCount = 1;
    followerContext.mFrameCount = std::min<unsigned>(n, static_cast<unsigned>(mEnvelope.size()));
    float envelope = 0.0f;
    if (follower.UpdateParameters(followerContext) && follower.GetInputCount() >= 2 && follower.GetOutputCount() >= 1)
    {
        follower.Process(followerContext);
        follower.SetFirstBlock(false);
        follower.SetParamsChanged(false);
        if (followerContext.mFrameCount > 0)
            envelope = mEnvelope[followerContext.mFrameCount - 1];
    }

    float pedal = manual + envelope;
    if (Own(kWahType).GetPlainValue() != 0.0f && mIncrement > 0.0)
    {
        mPhase += mIncrement;
        mPhase -= std::floor(mPhase);
        const double swing = std::sin(kTwoPi * mPhase) + 1.0;
        pedal += static_cast<float>(depth * 0.5 * (1.0 - static_cast<double>(manual)) * swing);
    }
    // NaN (an unset envelope, a NaN position) reads as the heel.
    pedal = pedal > 0.0f ? (pedal < 1.0f ? pedal : 1.0f) : 0.0f;
    mPedal = pedal;

    CryBabyWah& wah = GetWah();
    wah.SetParameterNormalized(CryBabyWah::kCutoff, pedal);
    if (wah.UpdateParameters(context) && context.mInputCount <= wah.GetInputCount() &&
        context.mOutputCount <= wah.GetOutputCount())
    {
        const bool result = wah.Process(context);
        wah.SetFirstBlock(false);
        wah.SetParamsChanged(false);
        return result;
    }

    // The wah could not run: pass the dry input on rather than whatever the outputs held.
    const unsigned channels = std::min(context.mInputCount, context.mOutputCount);
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs != nullptr ? context.mInputs[c] : nullptr;
        float* out = context.mOutputs != nullptr ? context.mOutputs[c] : nullptr;
        if (in != nullptr && out != nullptr && in != out)
            std::copy(in, in + n, out);
    }
    return false;
}

} // namespace Quorvel::dsp
