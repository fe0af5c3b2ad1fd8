#include "engine/modules/SpaceEchoWrapper.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::VozarOduEngine {

SpaceEchoWrapper::SpaceEchoWrapper(std::string name)
    : Base(std::move(name), 2, 2, {dsp::ModuleParam("Wet")}, std::string("SpaceEcho"))
{
    mBlend.mTime = static_cast<double>(0.2f);
    mBlend.mSamplesPerTick = 1;
    mBlend.mEpsilon = 1e-12;
}

void SpaceEchoWrapper::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    mMaxBlock = maxBlockSize;
    mRounded = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
    mGains.assign(2 * mRounded, 0.0f);
    mGains.shrink_to_fit();
    mBlend.mSampleRate = sampleRate;
    mBlend.mSamplesPerTick = 1;
    mBlend.UpdateCoefficients();
}

void SpaceEchoWrapper::Reset(bool)
{
    std::fill(mGains.begin(), mGains.end(), 0.0f);
    mBlend.JumpTo(2.0f * GetAdditionalParam(0).GetPlainValue());
}

bool SpaceEchoWrapper::UpdateParameters(const dsp::ModuleProcessContext&)
{
    // The echo's parameters are applied when it runs, inside Process.
    return true;
}

bool SpaceEchoWrapper::Process(const dsp::ModuleProcessContext& context)
{
    const unsigned frames = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mRounded));
    const unsigned outputs = std::min(context.mOutputCount, 2u);
    const bool ran = dsp::RunModuleBlock(Echo(), context);
    if (!ran)
    {
        // The outputs hold nothing of this block: blend silence rather than stale samples.
        for (unsigned c = 0; c < outputs; ++c)
            if (float* out = context.mOutputs[c])
                std::fill(out, out + context.mFrameCount, 0.0f);
    }

    const auto w = static_cast<double>(2.0f * GetAdditionalParam(0).GetPlainValue());
    if (w != mBlend.mTarget)
        mBlend.SetTarget(static_cast<float>(w));
    float* wet = mGains.data();
    float* dry = wet + mRounded;
    mBlend.WriteRamp(wet, frames);
    for (unsigned i = 0; i < frames; ++i)
    {
        dry[i] = std::clamp(2.0f - wet[i], 0.0f, 1.0f);
        wet[i] = std::clamp(wet[i], 0.0f, 1.0f);
    }

    if (context.mInputCount == 0)
        return true;
    for (unsigned c = 0; c < outputs; ++c)
    {
        // A mono source is the dry signal of both outputs.
        const float* in = context.mInputs[std::min(c, context.mInputCount - 1)];
        float* out = context.mOutputs[c];
        if (in == nullptr || out == nullptr)
            continue;
        for (unsigned i = 0; i < frames; ++i)
            out[i] = dry[i] * in[i] + wet[i] * out[i];
    }
    return true;
}

} // namespace Quorvel::VozarOduEngine
