#include "engine/modules/effects/TubeScreamer808.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
constexpr float kDbToLog2 = 0.1660964f; // log2(10) / 20
constexpr double kSmoothingTime = 0.25;  // seconds; one step per block

// Pot positions arrive as records without a range; outside 0..1 the drive would make the
// feedback resistance negative (logarithm of a negative number) and the tone polynomial could
// reach a zero denominator.
float Position(float value)
{
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN becomes 0
}
} // namespace

TubeScreamer808::TubeScreamer808() : UnitModule("TS808", 6, 2, std::size_t{NumParams})
{
    AddParameter(ModuleParam("DryWet"));
    AddParameter(ModuleParam("Drive"));
    AddParameter(ModuleParam("Tone"));
    AddParameter(ModuleParam("Level"));
    AddParameter(ModuleParam("Stereo"));
    AddParameter(ModuleParam::WithMapping("InGainCompensated", 1, false, -40.0f, 40.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam("ClippingLED"));
    SetParameterNormalized(kStereo, 1.0f);
    SetParameterValue(kInGainCompensated, 0.0f);
    for (auto& smoother : mSmoother)
    {
        smoother.mTime = kSmoothingTime;
        smoother.mEpsilon = 1e-12;
    }
}

float TubeScreamer808::WrightOmega(float x)
{
    if (x > 20.0f)
        return x - std::log(x);
    if (x > 0.0f)
        return ((((-1.6799623e-6f * x + 1.4539552e-4f) * x - 0.0046294061f) * x + 0.070867613f) * x + 0.36189625f) *
                   x +
               0.56714326f;
    if (x >= -7.0f)
        return ((((-1.7108663e-5f * x + 1.1650704e-4f) * x + 0.0082247518f) * x + 0.086121261f) * x + 0.36189625f) *
                   x +
               0.56714326f;
    return 0.0f;
}

void TubeScreamer808::ToneFilter::SetSampleRate(float fs)
{
    const float f = 2.0f * fs;
    d0 = 11000.0f + f * (0.00021296f * fs + 4.9324f);
    d1 = f * (0.0242f * fs + 58.3f);
    d2 = f * (-60.5f - 0.0242f * fs);
    h0 = 10000.0f + 0.968f * fs;
    h1 = 114.4f * fs;
    h2 = -110.0f * fs;
    m0 = 10000.0f - 0.968f * fs;
    p0 = 22000.0f - 0.00085184f * fs * fs;
    p2 = 0.0968f * fs * fs;
    q0 = 11000.0f + f * (0.00021296f * fs - 4.9324f);
    q1 = f * (0.0242f * fs - 58.3f);
    q2 = f * (60.5f - 0.0242f * fs);
}

void TubeScreamer808::ToneFilter::Design(float t)
{
    const float a0 = (d2 * t + d1) * t + d0;
    const float h = (h2 * t + h1) * t;
    b0 = (h0 + h) / a0;
    b1 = 20000.0f / a0;
    b2 = (m0 - h) / a0;
    a1 = (p2 * (t - 1.0f) * t + p0) / a0;
    a2 = ((q2 * t + q1) * t + q0) / a0;
}

void TubeScreamer808::ComputeDrive(float d)
{
    mR = 51000.0f + 500000.0f * d;
    mKc = mR / (mRc + mR);
    const float rp = mKc * mRc; // R in parallel with the 51 pF port
    const float g = 0.568f + rp;
    mKd = 0.5f * rp / g;
    mRIs = 5.04e-9f * g;
    mC0 = std::log(5.5620887e-8f * g) + 5.5620887e-8f * g;
    mDriveCache = d;
}

void TubeScreamer808::SetSampleRate(unsigned maxBlockSize, float fs)
{
    const float k = 0.027594f * fs;
    mHpB = 0.02754f * fs / (1.0f + k);
    mHpA = (1.0f - k) / (1.0f + k);

    // Port resistances 1 / (2 fs C) of 1 uF, 47 nF and 51 pF.
    const float r1 = 500000.0f / fs;
    const float r2 = 10638298.0f / fs;
    mRc = 9.8039214e9f / fs;
    mKa = r1 / (10000.0f + r1);
    mKb = 2.0f * r2 / (4700.0f + r2);
    mG3 = 0.5f / r2;

    mTone.SetSampleRate(fs);
    mTone.Design(std::max(mToneCache, 0.0f));
    mEnvelopeCoefficient = 1.0f - std::exp(-5.0f / fs);
    for (auto& smoother : mSmoother)
    {
        smoother.mSampleRate = fs;
        smoother.mSamplesPerTick = std::max(maxBlockSize, 1u);
        smoother.UpdateCoefficients();
    }
}

void TubeScreamer808::Reset(bool)
{
    for (int c = 0; c < 2; ++c)
        mHp[c] = mS1[c] = mS2[c] = mS3[c] = mZ1[c] = mZ2[c] = 0.0f;
    mEnvelope = 0.0f;
    mLevelGain = 0.0f;
    ComputeDrive(0.0f);
    mTone.Design(0.0f);
    mToneCache = 0.0f;
    for (unsigned p = kDryWet; p <= kLevel; ++p)
        mSmoother[p].JumpTo(Position(GetParameterNormalized(p)));
    SetParameterNormalized(kClippingLED, 0.0f);
}

bool TubeScreamer808::UpdateParameters(const ModuleProcessContext&)
{
    if (IsParamChanged(kStereo))
        mChannels = GetParameterNormalized(kStereo) >= 0.5f ? 2 : 1;
    if (IsParamChanged(kInGainCompensated))
    {
        mInGain = std::exp2(GetParameterValue(kInGainCompensated) * kDbToLog2);
        mInvInGain = 1.0f / mInGain;
    }
    return true;
}

float TubeScreamer808::BlockValue(const ModuleProcessContext& context, unsigned param, SmootherLPF& smoother)
{
    smoother.SetTarget(Position(GetParam(param).GetModulatedValue(context, param + 2)));
    return smoother.Tick();
}

bool TubeScreamer808::Process(const ModuleProcessContext& context)
{
    const float wet = BlockValue(context, kDryWet, mSmoother[kDryWet]);
    const float drive = BlockValue(context, kDrive, mSmoother[kDrive]);
    if (drive != mDriveCache)
        ComputeDrive(drive);
    const float tone = BlockValue(context, kTone, mSmoother[kTone]);
    if (tone != mToneCache)
    {
        mTone.Design(tone);
        mToneCache = tone;
    }
    mLevelGain = BlockValue(context, kLevel, mSmoother[kLevel]) * 0.9783966f;

    const unsigned frames = context.mFrameCount;
    const unsigned available = (context.mInputs && context.mOutputs) ? std::min(context.mInputCount, context.mOutputCount) : 0u;
    unsigned channels = std::min(static_cast<unsigned>(mChannels), available);
    for (unsigned c = 0; c < channels; ++c)
        if (context.mInputs[c] == nullptr || context.mOutputs[c] == nullptr)
            channels = c; // a missing right channel makes the block mono

    const float outGain = wet * mLevelGain * mInvInGain;
    const float inGain = mHpB * mInGain;
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        float hp = mHp[c], s1 = mS1[c], s2 = mS2[c], s3 = mS3[c], z1 = mZ1[c], z2 = mZ2[c];
        for (unsigned k = 0; k < frames; ++k)
        {
            const float x = in[k];
            if (c == 0)
                mEnvelope += (std::fabs(x) - mEnvelope) * mEnvelopeCoefficient;

            // Input coupling high-pass.
            const float u = inGain * x;
            const float s = hp + u;
            hp = -(mHpA * s + u);

            // Clipping stage: 1 uF / 10 k series port, 47 nF / 4.7 k leg, then the feedback
            // network with the diode pair as the root of the tree.
            const float t = s + s1;
            const float m = mKa * t;
            s1 -= 2.0f * m;
            const float t2 = t - m;
            const float cur = mKb * (s2 + t2);
            s2 -= cur;
            const float p = mG3 * cur * mR;
            const float old = s3;
            const float v = mKc * (p - old) - p;
            const float b = v >= 0.0f ? v + mRIs - 0.09061344f * WrightOmega(22.071781f * v + mC0)
                                      : v - mRIs + 0.09061344f * WrightOmega(-22.071781f * v + mC0);
            const float r = mKd * (v - b) - v;
            s3 = 2.0f * r - old;
            const float e = r + t2;

            const float y = mTone.Tick(e, z1, z2);
            out[k] = x * (1.0f - wet) + y * outGain;
        }
        mHp[c] = hp, mS1[c] = s1, mS2[c] = s2, mS3[c] = s3, mZ1[c] = z1, mZ2[c] = z2;
    }
    // A mono setting feeds both outputs, so that a stereo follower never hears a stale right
    // channel.
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr)
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);

    const float led = mEnvelope * 3.1565657f * GetParameterNormalized(kDrive) - 0.010101011f;
    SetParameterNormalized(kClippingLED, led > 0.0f ? std::min(led, 1.0f) : 0.0f);
    return true;
}

} // namespace Quorvel::dsp
