#include "engine/modules/effects/Waveshaper.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
constexpr float kAntiAliasThreshold = 0.0001f;
constexpr float kOverloadLevel = 0.25f;
constexpr float kDbToLog2 = 0.1660964f; // log2(10) / 20

float DbToGain(float db)
{
    return std::exp2(db * kDbToLog2);
}

float Antiderivative(float v)
{
    const float a = std::fabs(v);
    if (a <= 1.0f)
    {
        const float v2 = v * v;
        return 0.75f * v2 - 0.125f * v2 * v2;
    }
    return a - 0.375f;
}

void ConfigureSmoother(SmootherInterpLPF& smoother, float sampleRate, unsigned rampLength)
{
    smoother.mTime = 0.002;
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerTick = 1;
    smoother.mRampLength = std::max(rampLength, 1u);
    smoother.UpdateCoefficients();
}
} // namespace

Waveshaper::Waveshaper() : UnitModule("Waveshaper", 4, 2, std::size_t{kParamCount})
{
    AddParameter(ModuleParam("Drive"));
    AddParameter(ModuleParam("OutGain"));
    AddParameter(ModuleParam("Wet"));
    AddParameter(ModuleParam("Overload"));
    AddParameter(ModuleParam::Stepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam("AutoComp"));
}

float Waveshaper::Shape(float v)
{
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    return 1.5f * v - 0.5f * v * v * v;
}

float Waveshaper::ShapeAntiAliased(float v, float p)
{
    const float d = v - p;
    if (std::fabs(d) <= kAntiAliasThreshold)
    {
        if (std::fabs(v) > 1.0f || std::fabs(p) > 1.0f)
            return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
        const float m = v + p;
        return 0.75f * m * (1.0f - m * m / 12.0f);
    }
    return (Antiderivative(v) - Antiderivative(p)) / d;
}

float Waveshaper::MakeUpGain(float driveGain)
{
    const float l = std::log10(std::max(driveGain, 1e-30f));
    const float c = ((-0.0017424242f * l + 0.013674242f) * 20.0f * l - 0.67045456f) * 20.0f * l - 2.939394f;
    return std::exp(std::clamp(c * 0.115129255f, -88.37626f, 88.37626f));
}

void Waveshaper::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const unsigned n = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    for (auto* buffer : {&mOutGainBuffer, &mDriveBuffer, &mWetBuffer, &mMakeUpBuffer})
        buffer->assign(n, 0.0f);
    for (auto* smoother : {&mDriveSmoother, &mOutGainSmoother, &mWetSmoother})
        ConfigureSmoother(*smoother, sampleRate, n);
    const float u = std::tan(50.0f / std::max(sampleRate, 1.0f));
    mEnvGain = u / (1.0f + u);
    mEnvPole = mEnvGain - (u - 1.0f) / (u + 1.0f);
}

void Waveshaper::ClearState()
{
    mEnvState = 0.0f;
    mEnvValue = 0.0f;
    for (auto& channel : mChannel)
        channel = Channel{};
}

void Waveshaper::Reset(bool)
{
    ClearState();
    mDriveSmoother.JumpTo(DbToGain(GetParameterValue(kDrive)));
    mOutGainSmoother.JumpTo(DbToGain(GetParameterValue(kOutGain)));
    mWetSmoother.JumpTo(GetParameterValue(kWet));
    SetParameterNormalized(kOverload, 0.0f);
}

bool Waveshaper::UpdateParameters(const ModuleProcessContext&)
{
    if (IsParamChanged(kStereo))
    {
        mChannels = std::clamp(static_cast<unsigned>(std::max(GetParameterValue(kStereo), 0.0f)) + 1u, 1u, 2u);
        ClearState();
    }
    if (IsParamChanged(kAutoComp))
        mMakeUp = GetParameterNormalized(kAutoComp) > 0.5f;
    return true;
}

bool Waveshaper::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mDriveBuffer.size()));
    if (frames == 0 || context.mInputs == nullptr || context.mOutputs == nullptr || context.mInputCount == 0 ||
        context.mOutputCount == 0)
        return true;

    const float drive = IsInputActive(context, 3) ? GetParam(kDrive).GetModulatedValue(context, 3)
                                                  : GetParameterValue(kDrive);
    mDriveSmoother.SetTarget(DbToGain(drive));
    mDriveSmoother.ProcessBlock(mDriveBuffer.data(), frames);
    if (mMakeUp)
        for (unsigned k = 0; k < frames; ++k)
            mMakeUpBuffer[k] = MakeUpGain(mDriveBuffer[k]);
    else
        std::fill(mMakeUpBuffer.begin(), mMakeUpBuffer.begin() + frames, 1.0f);
    const float wet = IsInputActive(context, 2) ? GetParam(kWet).GetModulatedValue(context, 2)
                                                : GetParameterValue(kWet);
    mWetSmoother.SetTarget(wet);
    mWetSmoother.ProcessBlock(mWetBuffer.data(), frames);
    mOutGainSmoother.SetTarget(DbToGain(GetParameterValue(kOutGain)));
    mOutGainSmoother.ProcessBlock(mOutGainBuffer.data(), frames);

    const unsigned channels = std::min({mChannels, context.mInputCount, context.mOutputCount});
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        if (in == nullptr || out == nullptr)
            continue;
        Channel& ch = mChannel[c];
        for (unsigned k = 0; k < frames; ++k)
        {
            const float x = in[k] * mDriveBuffer[k];
            mEnvValue = mEnvGain * std::fabs(x) + mEnvState;
            mEnvState = mEnvPole * mEnvValue;

            const float u1 = ch.mUp.Tick(x, ShaperHalfbandFilter::kUpGain);
            const float u2 = ch.mUp.Tick(0.0f, ShaperHalfbandFilter::kUpGain);
            const float y1 = ShapeAntiAliased(u1, ch.mPrevious);
            const float y2 = ShapeAntiAliased(u2, u1);
            ch.mPrevious = u2;
            const float r = ch.mDown.Tick(y1, ShaperHalfbandFilter::kDownGain);
            ch.mDown.Tick(y2, ShaperHalfbandFilter::kDownGain);
            out[k] = r * mWetBuffer[k] * mOutGainBuffer[k] * mMakeUpBuffer[k] + (1.0f - mWetBuffer[k]) * in[k];
        }
        SetParameterNormalized(kOverload, mEnvValue > kOverloadLevel ? 1.0f : 0.0f);
    }
    // A mono setting still feeds both outputs, so that a stereo follower never hears a stale
    // right channel.
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr && context.mOutputs[0] != nullptr)
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);
    return true;
}

} // namespace Quorvel::dsp
