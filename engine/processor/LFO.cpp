#include "engine/processor/LFO.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace Quorvel::dsp {

namespace {

constexpr float kOneOver360 = 0.0027777778f;

const std::vector<std::string>& LfoParameterNames()
{
    static const std::vector<std::string> names = {
        "Waveform", "Amp",    "Smooth",       "SmoothRateLinked", "Fade",
        "Stereo",   "StereoSpread", "SnHStereoMode", "Unipolar", "CurrentPhaseFeedback", "CurrentValueLFeedback",
    };
    return names;
}

// Fast 2^t (rational approximation of the fraction, assembled in the float's bits).
float FastExp2(float t)
{
    const float offset = t < 0.0f ? 1.0f : 0.0f;
    const float c = std::max(t, -126.0f);
    const float z = c - static_cast<float>(static_cast<int32_t>(c)) + offset;
    const auto bits =
        static_cast<int32_t>((c + 121.274055f + 27.7280235f / (4.84252548f - z) - 1.49012911f * z) * 8388608.0f);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

} // namespace

LFO::LFO(std::string name, uint32_t seed) : IGenerator(std::move(name), 3, 2, LfoParameterNames())
{
    if (seed == 0)
        seed = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    mRandomState = seed;
    for (SmootherLPF& s : mSmoothers)
    {
        s.mTime = 1.0;
        s.mSamplesPerTick = 1;
        s.mEpsilon = 1e-12;
    }

    SetParameterValue(kMode, 2.0f);
    SetRateInput(kRateInputPerBlock, 0);
    GetParam(kWaveform) = ModuleParam::Stepped("Waveform", 6, 0.0f, 1.0f);
    MarkParameterChanged(kWaveform);
    GetParam(kSnHStereoMode) = ModuleParam::Stepped("SnHStereoMode", 2, 0.0f, 1.0f);
    MarkParameterChanged(kSnHStereoMode);
    GetParam(kSmoothRateLinked) = ModuleParam::Stepped("SmoothRateLinked", 2, 0.0f, 1.0f);
    MarkParameterChanged(kSmoothRateLinked);
    GetParam(kStereoSpread) = ModuleParam::WithMapping("StereoSpread", 1, false, 0.0f, 360.0f, 1.0f, 0.5f);
    MarkParameterChanged(kStereoSpread);
    GetParam(kCurrentValueLFeedback) =
        ModuleParam::WithMapping("CurrentValueLFeedback", 1, false, -1.0f, 1.0f, 1.0f, 0.5f);
    MarkParameterChanged(kCurrentValueLFeedback);
    SetParameterNormalized(kSmooth, 0.0f);
    SetParameterNormalized(kSmoothRateLinked, 0.0f);
    SetParameterNormalized(kFade, 0.0f);
    SetParameterNormalized(kAmp, 1.0f);
    SetParameterNormalized(kUnipolar, 0.0f);
    mFadeNormaliser = 22025.5f;
    SetParameterValue(kSnHStereoMode, 0.0f);
}

float LFO::NextRandom()
{
    uint32_t x = mRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandomState = x;
    return static_cast<float>(x) * 4.656613e-10f - 1.0f;
}

void LFO::ApplyControlRateTiming()
{
    const bool controlRate = GetParameterNormalized(kControlRate) > 0.5f;
    mFramesPerFadeStep = controlRate ? static_cast<float>(mPreparedBlock) : 1.0f;
    for (SmootherLPF& s : mSmoothers)
    {
        s.mSampleRate = mLfoSampleRate;
        s.mSamplesPerTick = controlRate ? mPreparedBlock : 1;
        s.UpdateCoefficients();
    }
    const float fade = GetParameterValue(kFade);
    if (fade > 0.0f)
        mFadeStep = mFramesPerFadeStep / (fade * mLfoSampleRate);
}

void LFO::SetSmoothingTime(double seconds)
{
    for (SmootherLPF& s : mSmoothers)
    {
        s.mTime = std::max(seconds, 1e-12);
        s.UpdateCoefficients();
    }
}

void LFO::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    IGenerator::SetSampleRate(maxBlockSize, sampleRate);
    mLfoSampleRate = sampleRate;
    mPreparedBlock = maxBlockSize;
    ApplyControlRateTiming();
}

void LFO::Restart()
{
    IGenerator::Restart();
    const float v = NextRandom();
    mHeld[0] = mHeld[1] = v;
    mPending = false;
    mFadePosition = GetParameterValue(kFade) > 0.0f ? 0.0f : 1.0f;
}

void LFO::Reset(bool hard)
{
    IGenerator::Reset(hard);
    for (SmootherLPF& s : mSmoothers)
        s.JumpTo(0.0f);
    const float v = NextRandom();
    mHeld[0] = mHeld[1] = v;
    mPending = false;
}

bool LFO::UpdateParameters(const ModuleProcessContext& context)
{
    IGenerator::UpdateParameters(context);
    if (!IsAnyParamChanged())
        return true;
    if (IsParamChanged(kStereo))
        mChannelCount = GetParameterValue(kStereo) > 0.5f ? 2 : 1;
    if (IsParamChanged(kWaveform))
        mWaveform = std::clamp(static_cast<int32_t>(GetParameterValue(kWaveform)), 0, 5);
    if (IsParamChanged(kSnHStereoMode))
        mSnHStereoMode = static_cast<int32_t>(GetParameterValue(kSnHStereoMode));
    if (IsParamChanged(kSmooth) || IsParamChanged(kSmoothRateLinked))
    {
        mSmoothingLinked = GetParameterNormalized(kSmoothRateLinked) > 0.5f;
        if (!mSmoothingLinked)
        {
            const float s = GetParameterValue(kSmooth);
            mSmoothingOn = s > 0.0f;
            SetSmoothingTime(s);
        }
    }
    // The smoothers and the fade advance once per computed frame: a change of "ControlRate"
    // changes how many samples one step spans.
    if (IsParamChanged(kControlRate))
        ApplyControlRateTiming();
    if (IsParamChanged(kFade))
    {
        const float f = GetParameterValue(kFade);
        if (f > 0.0f)
            mFadeStep = mFramesPerFadeStep / (f * mLfoSampleRate);
        else
            mFadePosition = 1.0f;
    }
    if (IsParamChanged(kUnipolar))
        mUnipolar = GetParameterNormalized(kUnipolar) > 0.5f;
    return true;
}

float LFO::SampleAndHoldStep(unsigned frame, float spread)
{
    const float g = mPhaseBuffer[frame];
    if (mTriggerBuffer[frame] > 0.5f)
    {
        // A step still waiting (a spread of a whole cycle) lands now, before the next one.
        if (mPending)
            mHeld[1] = mPendingHeld;
        mHeld[0] = NextRandom();
        if (mSnHStereoMode == 1)
            mHeld[1] = -mHeld[0];
        mPendingHeld = mHeld[0];
        mPending = mSnHStereoMode == 0;
        mPhaseSinceStep = 0.0f;
    }
    else
        mPhaseSinceStep += std::fmod(g + 1.0f - mLastSnHPhase, 1.0f);
    if (mPending && mPhaseSinceStep >= spread && spread < 1.0f)
    {
        mHeld[1] = mPendingHeld;
        mPending = false;
    }
    mLastSnHPhase = g;
    return mHeld[0];
}

bool LFO::Render(const ModuleProcessContext& context)
{
    const unsigned frames = context.mFrameCount;
    const float amplitude = GetParam(kAmp).GetModulatedValue(context, 1);

    if (mSmoothingLinked)
    {
        const float s = GetParameterValue(kSmooth);
        const float rho0 = frames > 0 ? mRateBuffer[0] : mHeldRate;
        const float frequency = mSynced ? mTempo / (rho0 * 240.0f) : rho0;
        const float periods = frequency > 0.0f ? s / frequency : 0.0f;
        mSmoothingOn = periods > 0.0f;
        SetSmoothingTime(periods);
    }

    float phaseModulation = 0.0f;
    if (context.mInputCount >= 3 && IsInputActive(context, 2))
        phaseModulation =
            (GetParam(kPhaseInit).GetModulatedValue(context, 2) - GetParameterValue(kPhaseInit)) * kOneOver360 + 1.0f;

    const unsigned channels = std::min(static_cast<unsigned>(mChannelCount), context.mOutputCount);
    // Output 1's sample-and-hold values are worked out frame by frame beside output 0's (its
    // steps follow output 0's) and parked in output 1 until its own pass shapes them.
    float* heldOne = channels > 1 && context.mOutputs != nullptr ? context.mOutputs[1] : nullptr;
    const float stereoSpread = GetParameterValue(kStereoSpread) * kOneOver360;
    for (unsigned c = 0; c < channels; ++c)
    {
        float* out = context.mOutputs != nullptr ? context.mOutputs[c] : nullptr;
        if (out == nullptr)
            continue;
        const float spread = c == 0 ? 0.0f : stereoSpread;
        for (unsigned j = 0; j < frames; ++j)
        {
            const float x = Fracf(spread + phaseModulation + mPhaseBuffer[j]);
            float value;
            switch (mWaveform)
            {
            case kSine:
                value = std::sin(6.2831855f * x);
                break;
            case kTriangle:
                value = x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
                break;
            case kSawDown:
                value = 1.0f - 2.0f * x;
                break;
            case kSawUp:
                value = 2.0f * x - 1.0f;
                break;
            case kSquare:
                value = x < 0.5f ? 1.0f : -1.0f;
                break;
            default:
                if (c == 0)
                {
                    value = SampleAndHoldStep(j, stereoSpread);
                    if (heldOne != nullptr)
                        heldOne[j] = mHeld[1];
                }
                else
                    value = out[j];
                break;
            }
            float v = (mUnipolar ? 0.5f * value + 0.5f : value) * amplitude;
            if (mSmoothingOn)
            {
                mSmoothers[c].SetTarget(v);
                v = mSmoothers[c].Tick();
            }
            if (mFadePosition < 1.0f)
            {
                // Held at full level once the fade is through, even within its last block.
                const float u = std::min(static_cast<float>(j) * mFadeStep + mFadePosition, 1.0f);
                const float g = FastExp2(u * 14.4269505f);
                v = (g - 1.0f) * v / mFadeNormaliser;
            }
            out[j] = v;
        }
    }
    if (mFadePosition < 1.0f)
        mFadePosition += static_cast<float>(frames) * mFadeStep;

    GetParam(kCurrentPhaseFeedback).SetPlainValue(Fracf(phaseModulation + (frames > 0 ? mPhaseBuffer[0] : 0.0f)));
    if (frames > 0 && channels > 0 && context.mOutputs[0] != nullptr)
        GetParam(kCurrentValueLFeedback).SetPlainValue(context.mOutputs[0][0]);
    return true;
}

} // namespace Quorvel::dsp
