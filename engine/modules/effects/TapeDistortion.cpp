#include "engine/modules/effects/TapeDistortion.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {
constexpr float kDbToLog2 = 0.1660964f;  // log2(10) / 20
constexpr float kDbToLn = 0.115129255f;  // ln(10) / 20
constexpr float kExpLimit = 88.37626f;   // largest float exponent argument
constexpr double kSmoothingTime = 0.01;  // seconds

void ConfigureSmoother(SmootherInterpLPF& smoother, float sampleRate, unsigned rampLength)
{
    smoother.mTime = kSmoothingTime;
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerTick = 1;
    smoother.mRampLength = std::max(rampLength, 1u);
    smoother.UpdateCoefficients();
}
} // namespace

TapeDistortion::TapeDistortion(std::string name) : UnitModule(std::move(name), 5, 4, std::size_t{NumParams})
{
    AddParameter(ModuleParam::Stepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::WithMapping("Drive", 1, false, -30.0f, 30.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::WithMapping("OutputGain", 1, false, -30.0f, 30.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::Stepped("ConfFeedbackOn", 2, 0.0f, 1.0f));
    SetParameterNormalized(kStereo, 1.0f);
    SetParameterValue(kDrive, 0.0f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameterNormalized(kConfFeedbackOn, 0.0f);
}

float TapeDistortion::Saturate(float x)
{
    const float a = std::fabs(x);
    const float s = x < 0.0f ? -1.0f : 1.0f;
    if (a <= 1.0f)
        return x * (1.0f - 0.13519187f * a - 0.10321397f * a * a);
    if (a <= 2.0f)
        return ((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * x - 0.04743774f * s;
    return (x - 1.5091578f * s) / (a - 1.4908422f);
}

float TapeDistortion::Compensation(float d)
{
    return std::exp2(d * kDbToLog2 * ((0.0001716667f * d + 0.007720238f) * d - 0.9129881f) + 0.038993124f);
}

void TapeDistortion::Shelf::Design(float a, float sinFactor, float sampleRate)
{
    const float w0 = 37699.113f / sampleRate; // 2 pi 6000 Hz
    const float cw = std::cos(w0);
    const float sw = sinFactor * std::sin(w0);
    const float a0 = (a + 1.0f) - (a - 1.0f) * cw + sw;
    b0 = a * ((a + 1.0f) + (a - 1.0f) * cw + sw) / a0;
    b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw) / a0;
    b2 = a * ((a + 1.0f) + (a - 1.0f) * cw - sw) / a0;
    a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cw) / a0;
    a2 = ((a + 1.0f) - (a - 1.0f) * cw - sw) / a0;
}

void TapeDistortion::Shelf::Run(float* x, unsigned n, unsigned c)
{
    float z1 = s1[c], z2 = s2[c];
    for (unsigned k = 0; k < n; ++k)
    {
        const float in = x[k];
        const float y = b0 * in + z1;
        z1 = b1 * in + z2 - a1 * y;
        z2 = b2 * in - a2 * y;
        x[k] = y;
    }
    s1[c] = z1, s2[c] = z2;
}

void TapeDistortion::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const unsigned n = (std::max(maxBlockSize, 1u) + 3u) & ~3u;
    for (auto* buffer : {&mDriveBuffer, &mOutputGainBuffer, &mCompensationBuffer})
        buffer->assign(n, 0.0f);
    mPre.Design(kPreEmphasisGain, kPreEmphasisSin, sampleRate);
    mDe.Design(kDeEmphasisGain, kDeEmphasisSin, sampleRate);
    ConfigureSmoother(mDriveSmoother, sampleRate, maxBlockSize);
    ConfigureSmoother(mOutputGainSmoother, sampleRate, maxBlockSize);
}

void TapeDistortion::Reset(bool)
{
    mPre.Clear();
    mDe.Clear();
}

bool TapeDistortion::UpdateParameters(const ModuleProcessContext& context)
{
    const float drive = GetParam(kDrive).GetModulatedValue(context, 2);
    if (IsFirstBlock())
    {
        mDriveSmoother.JumpTo(drive);
        mCompensation = Compensation(drive);
        mOutputGainSmoother.JumpTo(std::exp2(GetParameterValue(kOutputGain) * kDbToLog2));
    }
    if (IsParamChanged(kStereo))
    {
        mChannels = GetParameterNormalized(kStereo) < 0.5f ? 1 : 2;
        mPre.Clear();
        mDe.Clear();
    }
    mDriveSmoother.SetTarget(drive);
    if (IsParamChanged(kOutputGain))
        mOutputGainSmoother.SetTarget(std::exp2(GetParameterValue(kOutputGain) * kDbToLog2));
    if (IsParamChanged(kConfFeedbackOn))
        mFeedback = GetParameterValue(kConfFeedbackOn) > 0.5f;
    return true;
}

bool TapeDistortion::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min(context.mFrameCount, static_cast<unsigned>(mDriveBuffer.size()));
    if (frames == 0 || context.mInputs == nullptr || context.mOutputs == nullptr)
        return true;
    unsigned channels = std::min({static_cast<unsigned>(mChannels), context.mInputCount, context.mOutputCount});
    for (unsigned c = 0; c < channels; ++c)
        if (context.mInputs[c] == nullptr || context.mOutputs[c] == nullptr)
            channels = c; // a missing right channel makes the block mono

    mDriveSmoother.ProcessBlock(mDriveBuffer.data(), frames);
    const float* drive = mDriveBuffer.data();
    for (unsigned c = 0; c < channels; ++c)
    {
        const float* in = context.mInputs[c];
        float* out = context.mOutputs[c];
        // Returns and sends are used only where the context has them.
        const unsigned returnIndex = 3 + c;
        const float* ret = (mFeedback && returnIndex < context.mInputCount) ? context.mInputs[returnIndex] : nullptr;
        for (unsigned k = 0; k < frames; ++k)
        {
            const float gain = std::exp(std::clamp(drive[k] * kDbToLn, -kExpLimit, kExpLimit));
            out[k] = in[k] * gain + (ret != nullptr ? ret[k] : 0.0f);
        }
        mPre.Run(out, frames, c);
        for (unsigned k = 0; k < frames; ++k)
            out[k] = Saturate(out[k]);
        mDe.Run(out, frames, c);
        const unsigned sendIndex = 2 + c;
        if (mFeedback && sendIndex < context.mOutputCount && context.mOutputs[sendIndex] != nullptr)
            std::copy(out, out + frames, context.mOutputs[sendIndex]);
    }

    // The compensation ramps once per block toward the value for the block's last drive.
    const float target = Compensation(drive[frames - 1]);
    const float step = (target - mCompensation) / static_cast<float>(frames);
    for (unsigned k = 0; k < frames; ++k)
        mCompensationBuffer[k] = mCompensation + static_cast<float>(k + 1) * step;
    mCompensation = mCompensationBuffer[frames - 1];

    mOutputGainSmoother.ProcessBlock(mOutputGainBuffer.data(), frames);
    for (unsigned c = 0; c < channels; ++c)
    {
        float* out = context.mOutputs[c];
        for (unsigned k = 0; k < frames; ++k)
            out[k] *= mCompensationBuffer[k] * mOutputGainBuffer[k];
    }
    // A mono setting feeds both outputs, so that a stereo follower never hears a stale right
    // channel.
    if (channels == 1 && context.mOutputCount >= 2 && context.mOutputs[1] != nullptr)
        std::copy(context.mOutputs[0], context.mOutputs[0] + frames, context.mOutputs[1]);
    return true;
}

} // namespace Quorvel::dsp
