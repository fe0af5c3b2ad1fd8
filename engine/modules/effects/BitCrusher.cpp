#include "engine/modules/effects/BitCrusher.h"

#include "basictools/math/mapping/AnyPotardMapping.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quorvel::dsp {

namespace {
using Kind = MappingTools::PotardMappingAlternative;
constexpr float kDbToLog2 = 0.1660964f;
constexpr float kReferenceRate = 44100.0f;

ModuleParam Mapped(const char* name, int kind, float low, float high, float order = 1.0f)
{
    return ModuleParam::WithMapping(name, static_cast<unsigned>(kind), false, low, high, order, 0.5f);
}

float Compress(float v, float s)
{
    const float a = std::log1p(s * std::fabs(v)) / std::log1p(s);
    return v < 0.0f ? -a : a;
}

float Expand(float q, float s)
{
    const float a = (std::exp2(std::fabs(q) * std::log2(1.0f + s)) - 1.0f) / s;
    return q < 0.0f ? -a : a;
}
} // namespace

BitCrusher::BitCrusher(std::string name) : UnitModule(std::move(name), 10, 4, std::size_t{kParamCount})
{
    AddParameter(ModuleParam("Wet"));
    // Normalized 0 is the full 16 bits: the record runs from the top of its range down.
    AddParameter(ModuleParam::WithMapping("Bitdepth", static_cast<unsigned>(Kind::kLinear), true, 1.5f, 16.0f, 1.0f,
                                          0.5f));
    AddParameter(Mapped("Downsample", Kind::kExponential, 1.0f, 80.0f, 3.0f));
    AddParameter(Mapped("Frequency", Kind::kExponential, 200.0f, 44100.0f, 5.4f));
    AddParameter(ModuleParam("StereoBC"));
    AddParameter(Mapped("Aliasing", Kind::kExponential, 0.0f, 1.0f, 3.0f));
    AddParameter(Mapped("Jitter", Kind::kLinear, 0.0f, 100.0f));
    AddParameter(Mapped("JitterRate", Kind::kLinear, 20.0f, 3000.0f));
    AddParameter(ModuleParam::Stepped("JitterMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::Stepped("Mode", 2, 0.0f, 1.0f));
    AddParameter(Mapped("Scale", Kind::kLinear, 0.1f, 255.0f));
    AddParameter(ModuleParam::Stepped("ConfDownSample", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam("ConfAliasing"));
    AddParameter(ModuleParam("ConfScale"));
    AddParameter(ModuleParam("ConfFeedbackOn"));
    AddParameter(Mapped("InGainCompensated", Kind::kLinear, -40.0f, 40.0f));
    SetParameterValue(kInGainCompensated, 0.0f);
    SetParameterNormalized(kStereoBC, 1.0f);
    SetParameterValue(kJitterRate, 100.0f);
    SetParameterValue(kConfDownSample, 0.0f);
    SetParameterNormalized(kScale, 0.0f);
    for (unsigned p : {kJitter, kAliasing, kMode, kJitterMode})
        SetParameterValue(p, 0.0f);
    SetParameterNormalized(kConfAliasing, 0.0f);
    SetParameterNormalized(kConfScale, 0.0f);
    GetParam(kConfFeedbackOn).SetNormalizedValue(0.0f);
    // Two instances jitter differently; a zero seed would lock xorshift at zero.
    mRandom = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (mRandom == 0)
        mRandom = 0x9e3779b9u;
}

uint32_t BitCrusher::Next()
{
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    return mRandom;
}

float BitCrusher::Quantize(float v, float bits)
{
    const float levels = std::exp2(bits);
    const float threshold = bits > 8.0f ? 1.0f / levels : 1.0f / 256.0f;
    if (v > -threshold && v < threshold)
        return 0.0f;
    const float half = levels * 0.5f, step = 2.0f / levels, offset = 1.0f / levels;
    return v > 0.0f ? step * std::trunc(half * v) + offset : -(step * std::trunc(half * -v) + offset);
}

void BitCrusher::SetDepth(float bits)
{
    if (bits == mDepth)
        return;
    const float levels = std::exp2(bits);
    mThreshold = bits > 8.0f ? 1.0f / levels : 1.0f / 256.0f;
    mHalf = levels * 0.5f;
    mQuantStep = 2.0f / levels;
    mQuantOffset = 1.0f / levels;
    mDepth = bits;
}

void BitCrusher::ComputeAntiAlias()
{
    // The corner stays below Nyquist whatever rate and aliasing amount arrive.
    const float cutoff = std::min(mRate + (kReferenceRate - mRate) * mAliasing, mSampleRate * 0.49f);
    const float g = std::tan(1.5671835f * std::max(cutoff, 1.0f) / mSampleRate);
    mA1 = 1.0f / ((g + 1.4142071f) * g + 1.0f);
    mA2 = mA1 * g;
    mA3 = mA2 * g;
}

void BitCrusher::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mSampleRate = std::max(sampleRate, 1.0f);
    mBlockSize = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    mWet.assign(mBlockSize, 0.0f);
    mWetSmoother.mSampleRate = mSampleRate;
    mWetSmoother.mSamplesPerTick = 1;
    mWetSmoother.mTime = 0.005;
    mWetSmoother.mRampLength = mBlockSize;
    mWetSmoother.UpdateCoefficients();
    mDcB = mSampleRate / (mSampleRate + 31.415928f);
    mDcA = (31.415928f - mSampleRate) / (mSampleRate + 31.415928f);
    ComputeAntiAlias();
    mScaleMinimum = GetParam(kScale).GetLow();
    mJitterPeriod = mSampleRate / std::max(GetParameterValue(kJitterRate), 1.0f);
}

void BitCrusher::Reset(bool)
{
    for (unsigned c = 0; c < 2; ++c)
    {
        mDcState[c] = mPhase[c] = mHeld[c] = mStep[c] = 0.0f;
        mFilter1.s1[c] = mFilter1.s2[c] = mFilter2.s1[c] = mFilter2.s2[c] = 0.0f;
    }
    mSinceRedraw = 0;
}

bool BitCrusher::UpdateParameters(const ModuleProcessContext& context)
{
    const float wet = GetParam(kWet).GetModulatedValue(context, 2);
    if (IsFirstBlock())
        mWetSmoother.JumpTo(wet);
    if (IsParamChanged(kConfDownSample))
        mConfDownSample = static_cast<int>(GetParameterValue(kConfDownSample));
    if (IsParamChanged(kConfAliasing))
        mAntiAlias = GetParameterValue(kConfAliasing) > 0.5f;
    if (IsParamChanged(kConfScale))
        mCompand = GetParameterValue(kConfScale) > 0.5f;
    if (IsParamChanged(kStereoBC))
    {
        const float v = GetParameterValue(kStereoBC);
        mChannels = v >= 1.0f ? 2u : 1u; // any value beyond 0..1 stays within the two channels
    }
    if (IsParamChanged(kMode))
        mMode = static_cast<int>(GetParameterValue(kMode));
    if (IsParamChanged(kJitterRate))
        mJitterPeriod = mSampleRate / std::max(GetParameterValue(kJitterRate), 1.0f);
    if (IsParamChanged(kJitterMode))
        mJitterMode = static_cast<int>(GetParameterValue(kJitterMode));

    mWetSmoother.SetTarget(wet);
    mWetSmoother.ProcessBlock(mWet.data(), std::min(context.mFrameCount, mBlockSize));
    SetDepth(std::clamp(GetParam(kBitdepth).GetModulatedValue(context, 3), 1.0f, 24.0f));
    mRate = mConfDownSample == 1 ? GetParam(kFrequency).GetModulatedValue(context, 4)
                                 : kReferenceRate / std::max(GetParam(kDownsample).GetModulatedValue(context, 4), 1.0f);
    mRate = std::max(mRate, 1.0f);
    mAliasing = GetParam(kAliasing).GetModulatedValue(context, 6);
    mJitter = GetParam(kJitter).GetModulatedValue(context, 5);
    mScale = GetParam(kScale).GetModulatedValue(context, 7);
    if (mAntiAlias)
        ComputeAntiAlias();
    if (IsParamChanged(kConfFeedbackOn))
        mFeedback = GetParameterNormalized(kConfFeedbackOn) > 0.5f;
    if (IsParamChanged(kInGainCompensated))
    {
        const float db = GetParameterValue(kInGainCompensated);
        mInGain = std::exp2(db * kDbToLog2);
        mOutGain = std::exp2(-db * kDbToLog2);
    }
    return true;
}

bool BitCrusher::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min(context.mFrameCount, mBlockSize);
    if (frames == 0 || context.mInputs == nullptr || context.mOutputs == nullptr)
        return true;

    if (mJitter <= 0.0f)
    {
        mPeriod[0] = mPeriod[1] = std::max(mSampleRate / mRate, 1.0f);
        mPhase[1] = mPhase[0];
    }
    else if (mJitterMode == 0)
    {
        if (static_cast<float>(mSinceRedraw) > mJitterPeriod)
        {
            const float u1 = static_cast<float>(Next()), u2 = static_cast<float>(Next());
            mRateOffset = mJitter * 1.1641532e-12f * mRate * (u1 - u2);
            mSinceRedraw = 0;
        }
        mPeriod[0] = mPeriod[1] = std::max(mSampleRate / std::max(mRate + mRateOffset, 1.0f), 1.0f);
    }
    else
    {
        mRateOffset = 0.0f;
        const float p0 = mSampleRate / mRate;
        for (unsigned c = 0; c < 2; ++c)
        {
            float p = p0;
            if (static_cast<float>(Next()) * 2.3283064e-8f < 0.9f * mJitter)
            {
                const float u1 = static_cast<float>(Next()), u2 = static_cast<float>(Next());
                p = p0 * ((u1 - u2) * 1.3969839e-10f + 1.7f);
            }
            mPeriod[c] = std::max(p, 1.0f);
        }
    }

    const bool compand = mCompand && mScale > mScaleMinimum;
    const unsigned channels = std::min({mChannels, context.mInputCount, context.mOutputCount});
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        if (in == nullptr || out == nullptr)
            continue;
        // Feedback needs its return and its send; a subset wrapper that omits them gets none.
        const float* ret = (mFeedback && 8 + c < context.mInputCount) ? context.mInputs[8 + c] : nullptr;
        float* send = (mFeedback && 2 + c < context.mOutputCount) ? context.mOutputs[2 + c] : nullptr;
        for (unsigned k = 0; k < frames; ++k)
        {
            float x = in[k] * mInGain;
            if (ret != nullptr)
                x += ret[k];
            const float u = mDcB * x;
            float s = mDcState[c] + u;
            mDcState[c] = -(mDcA * s + u);
            if (mAntiAlias)
                s = mFilter2.Tick(c, mFilter1.Tick(c, s, mA1, mA2, mA3), mA1, mA2, mA3);
            float v;
            mPhase[c] += 1.0f;
            if (mPhase[c] <= mPeriod[c])
                v = mHeld[c] + (mMode == 0 ? mStep[c] : 0.0f);
            else
            {
                mPhase[c] = std::fmod(mPhase[c], mPeriod[c]);
                if (mPhase[c] == 0.0f)
                    mPhase[c] = mPeriod[c];
                if (mMode == 0)
                {
                    mStep[c] = (s - mHeld[c]) / mPeriod[c];
                    v = mHeld[c] + mStep[c];
                }
                else
                    v = s;
            }
            v = std::clamp(v, -1.0f, 1.0f);
            if (!(v == v))
                v = 0.0f;
            mHeld[c] = v;
            if (compand)
                v = Compress(v, mScale);
            float q;
            if (v > -mThreshold && v < mThreshold)
                q = 0.0f;
            else if (v > 0.0f)
                q = mQuantStep * std::trunc(mHalf * v) + mQuantOffset;
            else
                q = -(mQuantStep * std::trunc(mHalf * -v) + mQuantOffset);
            if (compand)
                q = Expand(q, mScale);
            out[k] = std::clamp(q, -1.0f, 1.0f);
        }
        if (send != nullptr)
            std::copy(out, out + frames, send);
        for (unsigned k = 0; k < frames; ++k)
            out[k] = (1.0f - mWet[k]) * in[k] + out[k] * mWet[k] * mOutGain;
    }
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr && context.mOutputs[0] != nullptr)
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);
    mSinceRedraw += frames;
    return true;
}

} // namespace Quorvel::dsp
