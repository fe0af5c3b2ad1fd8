#include "engine/dsp/EnvFollower.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {

constexpr float kLog2Of10Over20 = 0.1660964f; // 2^(dB * this) = 10^(dB / 20)
constexpr float kMaxWindowMs = 100.0f;        // "RMSWindowDurationMs" maximum

std::vector<ModuleParam> EnvFollowerParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::WithMapping("Attack", 1, false, 0.001f, 5.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Release", 1, false, 0.001f, 5.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("RMSWindowDurationMs", 1, false, 0.0f, kMaxWindowMs, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("FixedLinearGain", 1, false, 0.0f, 100.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Gain", 1, false, -24.0f, 24.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam("StereoInput"));
    p.push_back(ModuleParam::WithMapping("Threshold", 1, false, -120.0f, 0.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam("ThresholdActive"));
    p.push_back(ModuleParam("Source"));
    p.push_back(ModuleParam("ConfClipOutput"));
    p.push_back(ModuleParam("EnableFeedbacks"));
    p.push_back(ModuleParam("ConfCntrlRateOutput"));
    return p;
}

} // namespace

EnvFollower::EnvFollower(std::string name, unsigned feedbackOutputBase)
    : UnitModule(std::move(name), 3, 1, EnvFollowerParameters()), mFeedbackOutputBase(feedbackOutputBase)
{
    SetParameterValue(kAttack, 0.005f);
    SetParameterValue(kRelease, 0.01f);
    SetParameterValue(kRMSWindowDurationMs, 10.0f);
    SetParameterValue(kFixedLinearGain, 1.4142135f);
    SetParameterValue(kGain, 0.0f);
    SetParameterValue(kThreshold, -120.0f);
    for (unsigned id : {kStereoInput, kThresholdActive, kSource, kConfClipOutput, kEnableFeedbacks, kConfCntrlRateOutput})
        SetParameterNormalized(id, 0.0f);

    mGainSmoother.mTime = 0.01;
    mGainSmoother.mSamplesPerTick = 1;
    mGainSmoother.mEpsilon = 1e-12;
    mGainSmoother.JumpTo(1.0f);
}

void EnvFollower::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;

    const std::size_t block = (maxBlockSize + 3u) & ~3u;
    mScratch.assign(4 * block, 0.0f);
    mScratch.shrink_to_fit();
    mGainRamp = mScratch.data();
    mGainedA = mGainRamp + block;
    mGainedB = mGainedA + block;
    mControlEnvelope = mGainedB + block;

    mGainSmoother.mSampleRate = sampleRate;
    mGainSmoother.mSamplesPerTick = 1;
    mGainSmoother.UpdateCoefficients();

    // Sized for the longest window the parameter allows, so that a later, longer window never
    // reads outside the buffer and UpdateParameters never has to allocate.
    const int32_t size = static_cast<int32_t>(kMaxWindowMs * 0.001f * sampleRate) + 5;
    mWindow.mStorage = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(size));
    mWindow.mData = mWindow.mStorage.get();
    mWindow.mSize = size;
    mWindow.mWrite = 0;
    mWindowStale = true;
}

void EnvFollower::Reset(bool hard)
{
    (void)hard;
    mEnvelope = 0.0f;
    mWindow.mWrite = 0;
    mWindowStale = true;
    mRunningSum = 0.0;
}

bool EnvFollower::UpdateParameters(const ModuleProcessContext& context)
{
    const float gainDb = GetParam(kGain).GetModulatedValue(context, kInputGainMod);
    const double gain = std::exp2(static_cast<double>(gainDb * kLog2Of10Over20));
    if (IsFirstBlock())
        mGainSmoother.JumpTo(static_cast<float>(gain));
    else
        mGainSmoother.SetTarget(static_cast<float>(gain));

    // 1 - e^(-5 / (T * rate)): about 99.3 % of a step within T.
    if (IsParamChanged(kAttack))
        mCoefficients[1] = 1.0f - std::exp(-5.0f / (GetParameterValue(kAttack) * mSampleRate));
    if (IsParamChanged(kRelease))
        mCoefficients[0] = 1.0f - std::exp(-5.0f / (GetParameterValue(kRelease) * mSampleRate));
    if (IsParamChanged(kStereoInput))
        mStereo = GetParameterNormalized(kStereoInput) > 0.5f;
    if (IsParamChanged(kRMSWindowDurationMs))
    {
        const int32_t frames =
            static_cast<int32_t>(GetParameterValue(kRMSWindowDurationMs) * 0.001f * mSampleRate);
        // Never longer than the buffer sized for the maximum window.
        mWindowLength = std::clamp(frames, 1, std::max(mWindow.mSize - 1, 1));
        mInvWindowLength = 1.0 / static_cast<double>(mWindowLength);
        mRMS = mWindowLength >= 2;
        Reset(true);
        SetFirstBlock(true); // the gain smoother jumps at the next update
    }
    if (IsParamChanged(kFixedLinearGain))
        mFixedGain = GetParameterValue(kFixedLinearGain);
    if (IsParamChanged(kThreshold) || IsParamChanged(kThresholdActive))
    {
        mThreshold = std::exp2(GetParameterValue(kThreshold) * kLog2Of10Over20);
        // A threshold at the bottom of its range (-120 dB) switches the gate off.
        mThresholdActive = GetParameterNormalized(kThresholdActive) > 0.5f && GetParameterNormalized(kThreshold) > 0.0f;
    }
    if (IsParamChanged(kConfCntrlRateOutput))
        mControlRate = GetParameterNormalized(kConfCntrlRateOutput) > 0.5f;
    return true;
}

bool EnvFollower::Process(const ModuleProcessContext& context)
{
    const unsigned n = context.mFrameCount;
    if (n == 0 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return true;

    const float* a = (context.mInputs != nullptr && context.mInputCount > 0) ? context.mInputs[0] : nullptr;
    const float* b = a;
    if (context.mInputs != nullptr && context.mInputCount >= 2 && context.mInputs[1] != nullptr)
        b = context.mInputs[1];
    if (GetParameterValue(kSource) == 1.0f && context.mSideChainInputCount >= 1 && context.mSideChainInputs != nullptr &&
        context.mSideChainInputs[0] != nullptr)
    {
        a = context.mSideChainInputs[0];
        b = (context.mSideChainInputCount >= 2 && context.mSideChainInputs[1] != nullptr) ? context.mSideChainInputs[1] : a;
    }
    if (a == nullptr)
        return true;
    if (b == nullptr)
        b = a;

    float* envelopeOut = mControlRate ? mControlEnvelope : context.mOutputs[0];

    // Gain ramp: frame k is target + (current - target) a^(k+1), settled onto the target once the
    // deviation is below what the smoother would still move.
    const double target = mGainSmoother.mTarget;
    if (mGainSmoother.mCurrent == target)
    {
        std::fill(mGainRamp, mGainRamp + n, static_cast<float>(target));
    }
    else
    {
        const double decay = mGainSmoother.mA;
        const double threshold = mGainSmoother.mEpsilon * decay * mGainSmoother.mInvOneMinusA;
        double deviation = mGainSmoother.mCurrent - target;
        double value = target;
        for (unsigned k = 0; k < n; ++k)
        {
            deviation *= decay;
            if (std::fabs(deviation) < threshold)
                deviation = 0.0;
            value = target + deviation;
            mGainRamp[k] = static_cast<float>(value);
        }
        mGainSmoother.mCurrent = value;
    }

    for (unsigned k = 0; k < n; ++k)
        mGainedA[k] = mGainRamp[k] * a[k];
    if (mStereo)
        for (unsigned k = 0; k < n; ++k)
            mGainedB[k] = mGainRamp[k] * b[k];

    if (mWindowStale)
    {
        std::fill(mWindow.mData, mWindow.mData + mWindow.mSize, 0.0);
        mWindowStale = false;
    }
    float envelope = mEnvelope;
    const int32_t size = mWindow.mSize;
    for (unsigned k = 0; k < n; ++k)
    {
        const float x = mStereo ? (std::fabs(mGainedB[k]) + std::fabs(mGainedA[k])) * 0.5f : std::fabs(mGainedA[k]);
        float d;
        if (mRMS)
        {
            const double e = static_cast<double>(x) * static_cast<double>(x) * mInvWindowLength;
            // Non-negative modulo: the oldest entry of the window, whatever the write index.
            int32_t oldest = (mWindow.mWrite - mWindowLength) % size;
            if (oldest < 0)
                oldest += size;
            mRunningSum = mRunningSum - mWindow.mData[oldest] + e;
            if (mRunningSum < 1e-10) // rounding must never drive the sum negative
                mRunningSum = 0.0;
            mWindow.mData[mWindow.mWrite] = e;
            if (++mWindow.mWrite >= size)
                mWindow.mWrite = 0;
            d = std::sqrt(static_cast<float>(mRunningSum));
            if (mThresholdActive && !(d > mThreshold))
                d = 0.0f;
            else
                d *= mFixedGain;
        }
        else
        {
            d = x * mFixedGain;
            if (mThresholdActive && !(d > mThreshold))
                d = 0.0f;
        }
        envelope += (d - envelope) * mCoefficients[d >= envelope ? 1 : 0];
        if (envelope < 1e-6f)
            envelope = 0.0f;
        envelopeOut[k] = envelope;
    }
    mEnvelope = envelope;

    const bool clip = GetParameterNormalized(kConfClipOutput) > 0.5f;
    const bool feedback = GetParameterNormalized(kEnableFeedbacks) > 0.5f &&
                          context.mAdditionalOutputs != nullptr &&
                          context.mAdditionalOutputCount >= mFeedbackOutputBase + 2 &&
                          context.mAdditionalOutputs[mFeedbackOutputBase] != nullptr &&
                          context.mAdditionalOutputs[mFeedbackOutputBase + 1] != nullptr;
    float* output = context.mOutputs[0];
    if (mControlRate)
    {
        float v = mControlEnvelope[0];
        if (clip)
        {
            v = std::clamp(v, 0.0f, 1.0f);
            mControlEnvelope[0] = v;
        }
        output[0] = v;
        if (feedback)
        {
            std::copy(mGainedA, mGainedA + n, context.mAdditionalOutputs[mFeedbackOutputBase]);
            std::fill(context.mAdditionalOutputs[mFeedbackOutputBase + 1],
                      context.mAdditionalOutputs[mFeedbackOutputBase + 1] + n, v);
        }
    }
    else
    {
        if (clip)
            for (unsigned k = 0; k < n; ++k)
                output[k] = std::clamp(output[k], 0.0f, 1.0f);
        if (feedback)
        {
            std::copy(mGainedA, mGainedA + n, context.mAdditionalOutputs[mFeedbackOutputBase]);
            std::copy(output, output + n, context.mAdditionalOutputs[mFeedbackOutputBase + 1]);
        }
    }
    return true;
}

} // namespace Quorvel::dsp
