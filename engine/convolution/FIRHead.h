#pragma once

#include "engine/convolution/ConvolutionKernels.h"
#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/ModuleProcessContext.h"

#include <cstdint>

namespace Quorvel::dsp
{

// Two-channel direct-form FIR for the first samples of an impulse response: the part of the
// convolution that must come out without delay. Sample-exact, any block length (also 1), and
// allocation-free after Init.
class FIRHead
{
public:
    // Sizes the per-channel state for up to maxTaps taps; taps in use become 0. With `mono` the
    // right channel filters with the left taps.
    void Init(std::uint64_t maxTaps, bool mono);
    // Taps of channel 0 (left) or 1 (right); count <= MaxTaps(). Sets the taps in use.
    void SetTaps(unsigned channel, const float* taps, std::uint64_t count);
    // Filters input c into output c (written, not added) for each present input; a mono input
    // with two outputs fills the right output from the left input (copy when mono). Input and
    // output buffers must be distinct.
    bool Process(const ModuleProcessContext& io);
    void ClearDelayLines();

    std::uint64_t MaxTaps() const { return mMaxTaps; }
    std::uint64_t TapsInUse() const { return mTaps; }
    bool IsMono() const { return mMono; }

    // Frames filtered per inner pass; the work buffer holds the history plus kPasses passes.
    static constexpr std::uint64_t kChunk = 256;
    // The input is appended behind the history and the window moves on, so the history is moved
    // back to the front once every kPasses chunks instead of on every call: for a 2,048-tap head
    // and blocks of 64 that move cost a tenth of the filtering.
    static constexpr std::uint64_t kPasses = 8;

private:
    struct Channel
    {
        simd::aligned_vector<float> reversedTaps; // taps in use, last tap first, padded to 4
        simd::aligned_vector<float> work;         // input; the window starts at `start`
        std::uint64_t start = 0;                  // history (taps - 1) from here, then the chunk
    };
    void Filter(Channel& state, const float* taps, const float* input, float* output, std::uint64_t frames);

    const ConvolutionKernels* mKernels = &ConvolutionKernelsFor(SimdPath::kSse2); // chosen by Init
    std::uint64_t mMaxTaps = 0;
    bool mMono = false;
    std::uint64_t mTaps = 0;
    Channel mChannels[2];
};

} // namespace Quorvel::dsp
