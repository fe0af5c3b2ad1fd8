#include "engine/convolution/FIRHead.h"

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

namespace Quorvel::dsp
{

void FIRHead::Init(std::uint64_t maxTaps, bool mono)
{
    mMaxTaps = maxTaps;
    mMono = mono;
    mTaps = 0;
    for (Channel& channel : mChannels)
    {
        channel.reversedTaps.assign(((maxTaps + 3) & ~std::uint64_t(3)) + 4, 0.0f);
        // History, one chunk and room for the last group of 16 outputs to read past the chunk.
        channel.work.assign((maxTaps + 3) + kChunk + 32, 0.0f);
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
        std::fill(channel.work.begin(), channel.work.end(), 0.0f);
}

// y[n] = sum_j r[j] b[n + j] with r the reversed taps and b the history followed by the input:
// sixteen outputs per pass over the taps, each tap broadcast once.
void FIRHead::Filter(Channel& state, const float* taps, const float* input, float* output, std::uint64_t frames)
{
    const std::uint64_t T = mTaps;
    float* b = state.work.data();
    const std::uint64_t history = T - 1;
    while (frames > 0)
    {
        const std::uint64_t m = std::min(frames, kChunk);
        std::memcpy(b + history, input, m * sizeof(float));
        std::uint64_t n = 0;
        for (; n + 16 <= m; n += 16)
        {
            __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
            const float* x = b + n;
            for (std::uint64_t j = 0; j < T; ++j)
            {
                const __m128 r = _mm_set1_ps(taps[j]);
                a0 = _mm_add_ps(a0, _mm_mul_ps(r, _mm_loadu_ps(x + j)));
                a1 = _mm_add_ps(a1, _mm_mul_ps(r, _mm_loadu_ps(x + j + 4)));
                a2 = _mm_add_ps(a2, _mm_mul_ps(r, _mm_loadu_ps(x + j + 8)));
                a3 = _mm_add_ps(a3, _mm_mul_ps(r, _mm_loadu_ps(x + j + 12)));
            }
            _mm_storeu_ps(output + n, a0);
            _mm_storeu_ps(output + n + 4, a1);
            _mm_storeu_ps(output + n + 8, a2);
            _mm_storeu_ps(output + n + 12, a3);
        }
        for (; n + 4 <= m; n += 4)
        {
            __m128 a0 = _mm_setzero_ps();
            const float* x = b + n;
            for (std::uint64_t j = 0; j < T; ++j)
                a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(taps[j]), _mm_loadu_ps(x + j)));
            _mm_storeu_ps(output + n, a0);
        }
        for (; n < m; ++n)
        {
            float sum = 0.0f;
            const float* x = b + n;
            for (std::uint64_t j = 0; j < T; ++j)
                sum += taps[j] * x[j];
            output[n] = sum;
        }
        if (history > 0)
            std::memmove(b, b + m, history * sizeof(float));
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
