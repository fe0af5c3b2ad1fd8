#include "engine/convolution/FIRHead.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::dsp
{

void FIRHead::Init(std::uint64_t maxTaps, bool mono)
{
    mKernels = &ActiveConvolutionKernels();
    mMaxTaps = maxTaps;
    mMono = mono;
    mTaps = 0;
    for (Channel& channel : mChannels)
    {
        channel.reversedTaps.assign(((maxTaps + 3) & ~std::uint64_t(3)) + 4, 0.0f);
        // History and kPasses chunks; the kernels read nothing past the window.
        channel.work.assign((maxTaps + 3) + kPasses * kChunk, 0.0f);
        channel.start = 0;
    }
}

void FIRHead::SetTaps(unsigned channel, const float* taps, std::uint64_t count)
{
    count = std::min(count, mMaxTaps);
    auto& reversed = mChannels[channel & 1].reversedTaps;
    std::fill(reversed.begin(), reversed.end(), 0.0f);
    for (std::uint64_t j = 0; j < count; ++j)
        reversed[j] = taps[count - 1 - j];
    mTaps = count;
}

void FIRHead::ClearDelayLines()
{
    if (mMaxTaps < 2)
        return;
    for (Channel& channel : mChannels)
    {
        std::fill(channel.work.begin(), channel.work.end(), 0.0f);
        channel.start = 0;
    }
}

// y[n] = sum_j r[j] b[n + j] with r the reversed taps and b the history followed by the input,
// in chunks so that the history and one chunk stay in the first-level cache.
void FIRHead::Filter(Channel& state, const float* taps, const float* input, float* output, std::uint64_t frames)
{
    const std::uint64_t T = mTaps;
    float* work = state.work.data();
    const std::uint64_t history = T - 1;
    while (frames > 0)
    {
        const std::uint64_t m = std::min(frames, kChunk);
        if (state.start + history + m > state.work.size())
        {
            if (history > 0)
                std::memmove(work, work + state.start, history * sizeof(float));
            state.start = 0;
        }
        float* b = work + state.start;
        std::memcpy(b + history, input, m * sizeof(float));
        mKernels->directForm(taps, T, b, output, m);
        state.start += m;
        input += m;
        output += m;
        frames -= m;
    }
}

bool FIRHead::Process(const ModuleProcessContext& io)
{
    if (mTaps == 0)
        return true;
    const bool stereoIn = io.mInputCount >= 2 && io.mInputs[1] != nullptr;
    const bool stereoOut = io.mOutputCount >= 2 && io.mOutputs[1] != nullptr;
    const std::uint64_t frames = io.mFrameCount;
    const float* leftTaps = mChannels[0].reversedTaps.data();
    const float* rightTaps = mMono ? leftTaps : mChannels[1].reversedTaps.data();
    Filter(mChannels[0], leftTaps, io.mInputs[0], io.mOutputs[0], frames);
    if (stereoIn)
        Filter(mChannels[1], rightTaps, io.mInputs[1], io.mOutputs[1], frames);
    else if (stereoOut)
    {
        if (mMono)
            std::memcpy(io.mOutputs[1], io.mOutputs[0], frames * sizeof(float));
        else
            Filter(mChannels[1], rightTaps, io.mInputs[0], io.mOutputs[1], frames);
    }
    return true;
}

} // namespace Quorvel::dsp
