#pragma once

#include "engine/dsp/AlignedAllocator.h"
#include "engine/dsp/OversamplerTables.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Quorvel::dsp
{
// Raises one channel's rate by an integer factor and brings it back down, through a cascade of
// IIR sections or a polyphase FIR kernel. Upsampling and downsampling keep separate states, so
// one object serves both directions of a channel. Only the constructors allocate.
class Oversampler
{
public:
    enum Mode : std::int32_t
    {
        kIir = 0,
        kFir = 1,
    };

    // Built-in design for the factor (at most 32): IirDesignTable or FirKernelTable; a factor
    // without an entry gets the null design (silence) or the unity kernel (no filtering).
    // maxBlockSize bounds the FIR histories; longer calls are processed in pieces.
    Oversampler(unsigned factor, std::int32_t mode, unsigned maxBlockSize);
    // IIR mode with the given design (e.g. from CompactIirDesignTable); the factor is kept.
    Oversampler(unsigned factor, const OversamplerDesign& design);

    // n base-rate frames in, n x factor frames out.
    void Upsample(const float* input, float* output, unsigned n);
    // n x factor frames in, n base-rate frames out.
    void Downsample(const float* input, float* output, unsigned n);

    // Forgets both directions' filter states and histories, as a new object starts; allocates
    // nothing, so a module's Reset may call it on the audio thread.
    void Clear();

    // Delay of an upsample-downsample round trip, in base-rate frames.
    std::int32_t Latency() const { return mLatency; }
    unsigned Factor() const { return mFactor; }
    std::int32_t GetMode() const { return mMode; }

private:
    void SetUpIir(const OversamplerDesign& design);
    void SetUpFir(const std::vector<float>& kernel, unsigned maxBlockSize);
    void UpsampleIir(const float* input, float* output, unsigned n);
    void DownsampleIir(const float* input, float* output, unsigned n);
    void UpsampleFir(const float* input, float* output, unsigned n);
    void DownsampleFir(const float* input, float* output, unsigned n);

    unsigned mFactor = 1;
    std::int32_t mMode = kIir;
    std::int32_t mLatency = 0;
    float mDownGain = 0.0f;
    float mUpGain = 0.0f;

    // IIR
    std::vector<float> mB1;
    std::vector<std::pair<float, float>> mA;
    std::vector<std::pair<float, float>> mUpState;   // (s1, s2) per section
    std::vector<std::pair<float, float>> mDownState; // (s1, s2) per section
    simd::aligned_vector<float> mDownScratch;
    std::int32_t mSectionCount = 0;

    // FIR
    unsigned mMaxBlock = 0;
    unsigned mPhaseGroups = 0;                    // groups of four taps per phase
    std::vector<simd::aligned_vector<float>> mPhases; // per phase, groups of four reversed
    unsigned mPaddedTaps = 0;                     // P: the upsampling history kept between calls
    unsigned mUpHistoryLength = 0;                // frames kept in front of a block (>= P)
    simd::aligned_vector<float> mUpHistory;
    float mFirUpGain = 1.0f;
    simd::aligned_vector<float> mReversedKernel;  // T4 taps, zeros first
    unsigned mTaps4 = 0;                          // T4
    simd::aligned_vector<float> mDownHistory;
};
} // namespace Quorvel::dsp
