#pragma once

#include "engine/convolution/ConvolutionKernels.h"
#include "engine/convolution/PartitionSpectraCache.h"
#include "engine/dsp/IppFloatBuffer.h"
#include "platform/ipp/Ipp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quorvel::dsp
{

// The FFT state of one transform length. Unlike a RealFftPlan it holds no work buffer: the
// delay lines pass their scratch's spare buffer, which every line computing in that scratch
// shares. Made off the audio thread; throws CException when the layer has no such transform.
class FDLTransform
{
public:
    void Init(std::uint64_t length);
    const IppsFFTSpec_R_32f* Spec() const { return mSpec; }
    std::uint64_t Length() const { return mLength; }
    // Floats of work buffer the transforms of `length` samples need.
    static std::uint64_t WorkFloats(std::uint64_t length);

private:
    struct IppFree
    {
        void operator()(Ipp8u* p) const { ippsFree(p); }
    };
    std::unique_ptr<Ipp8u, IppFree> mMemory;
    IppsFFTSpec_R_32f* mSpec = nullptr;
    std::uint64_t mLength = 0;
};

// What a delay line's block needs only while it is computed, so delay lines that compute their
// blocks one after another share one: the frequency-domain sum (then the block's output) and a
// spare buffer, where spectra of partitions kept as samples are made and which the inverse
// transform then takes as its work buffer.
struct FDLScratch
{
    // Grows both buffers for transforms of up to `transformLength` samples; off the audio thread.
    void Reserve(std::uint64_t transformLength);

    IppFloatBuffer accumulator;
    IppFloatBuffer spare;
};

// Frequency-domain delay line: uniformly partitioned overlap-save convolution of one channel
// with the impulse-response segment [O, O + P N), P partitions of N samples. Everything is
// allocated by Init; Process allocates nothing.
//
// Spectra are CCS (L = 2N real FFT, L + 2 floats) padded to L + 4 floats so that products run
// four floats at a time; DC and Nyquist have zero imaginary parts and multiply as plain pairs.
//
// Partitions are kept as spectra, or with `sampledPartitions` as their samples (N floats, the
// last only up to the response's end), each spectrum made again in the scratch whenever a block
// needs it: half the memory or less for one more transform per partition and block, the trade
// the longest blocks take (see StereoFDL).
class FDL
{
public:
    FDL() = default;
    FDL(const FDL&) = delete;
    FDL& operator=(const FDL&) = delete;
    FDL(FDL&&) noexcept = default;
    FDL& operator=(FDL&&) noexcept = default;

    // irData may be null: every partition is then zero. Call once on a new delay line. With
    // `shared` the delay line computes in that scratch (sized here if needed): its Output() then
    // holds until any delay line sharing it runs its next block. With `wholeBlocks` it takes only
    // whole blocks of N samples, through ProcessBlockInPlace, and keeps just what it needs of the
    // previous one (N floats instead of 2N; a single partition kept as samples, M of them, only
    // the last M - 1, and it filters in pieces of the least power of two >= M, at least
    // kMinPiece: transforms of 2 pieces instead of 2N).
    void Init(std::uint64_t irLength, const float* irData, std::uint64_t blockSize, std::uint64_t partitions,
              std::uint64_t offset, FDLScratch* shared = nullptr, bool wholeBlocks = false,
              bool sampledPartitions = false);
    // Takes n <= N input samples; false (nothing changed) otherwise, and always for whole-block
    // lines. When the input window fills, a new output block of N samples is ready
    // (ReadPosition() == 0).
    bool Process(std::uint64_t n, const float* input);
    // The same for worker threads: false as soon as `cancel` is above zero at one of its checks,
    // leaving the delay line partly advanced (it must be reset before further use).
    bool ProcessCancelable(std::uint64_t n, const float* input, const std::atomic<std::int32_t>& cancel);
    // Whole-block lines: takes the N samples of `block` and leaves the block's output, due at
    // OutputTime(), in their place (Available() stays 0). With `cancel` it stops as soon as that
    // is above zero at one of its checks and returns false, the block and the line partly
    // advanced (the line must be reset before further use).
    bool ProcessBlockInPlace(float* block, const std::atomic<std::int32_t>* cancel = nullptr);
    // Pieces shorter than this would cost more in transform calls than they save in memory.
    static constexpr std::uint64_t kMinPiece = 1024;
    // Forgets all input; keeps the partition spectra.
    void Reset();

    // Output samples not yet taken from the last block: Output()[0 .. N - ReadPosition()).
    const float* Output() const { return mScratch->accumulator.Data() + mBlockSize + mReadPosition; }
    std::uint64_t Available() const { return mBlockSize - mReadPosition; }
    // Takes `count` output samples.
    void Advance(std::uint64_t count)
    {
        mReadPosition += count;
        mOutputTime += count;
    }
    std::uint64_t ReadPosition() const { return mReadPosition; }
    std::uint64_t OutputTime() const { return mOutputTime; }
    std::uint64_t BlockSize() const { return mBlockSize; }
    std::uint64_t Offset() const { return mOffset; }
    std::uint64_t PartitionCount() const { return mPartitions ? mPartitions->size() : 0; }
    // Floats of input spectra the line holds (none for a single partition).
    std::uint64_t RingFloats() const { return mRing.size() * (mTransformLength + 4); }
    // The partition spectra (or samples), shared with every delay line cut from the same samples alike.
    const PartitionSpectra* Spectra() const { return mPartitions.get(); }

private:
    template <bool Cancelable>
    bool Run(std::uint64_t n, const float* input, const std::atomic<std::int32_t>* cancel);
    template <bool Cancelable>
    bool RunBlock(float* block, const std::atomic<std::int32_t>* cancel);
    template <bool Cancelable>
    bool RunPieces(float* block, const std::atomic<std::int32_t>* cancel);
    // The frame's 2N samples through every partition, leaving the output block in the scratch's
    // accumulator from N on.
    template <bool Cancelable>
    bool Convolve(const float* frame, const std::atomic<std::int32_t>* cancel);
    // Partition i's spectrum: the stored one, or made from its samples in the scratch's spare
    // buffer (valid until the next call); null when the partition is all zero.
    const float* PartitionSpectrum(std::uint64_t i);

    const ConvolutionKernels* mKernels = nullptr; // chosen by Init
    std::uint64_t mBlockSize = 0;
    std::uint64_t mOffset = 0;
    std::uint64_t mTransformLength = 0;
    FDLTransform mTransform;
    bool mSampled = false;
    std::unique_ptr<FDLScratch> mOwnScratch; // when none is shared
    FDLScratch* mScratch = nullptr;
    std::shared_ptr<const PartitionSpectra> mPartitions; // H, read-only
    std::vector<IppFloatBuffer> mRing;       // X
    std::vector<std::uint8_t> mEmpty;
    std::uint64_t mRingIndex = ~std::uint64_t(0);
    IppFloatBuffer mWindow; // the previous block's input, then the current block's as it comes
    bool mWholeBlocks = false;
    std::uint64_t mPiece = 0; // a single sampled partition's pieces; 0 for every other line
    std::uint64_t mFill = 0;
    std::uint64_t mReadPosition = 0;
    std::uint64_t mConsumed = 0;
    std::uint64_t mOutputTime = 0;
};

// A left and a right delay line over the same segment, taking whole blocks and computing in one
// scratch: their own, or one shared with other stages computed on the same thread. Blocks of
// kSampledBlockSize samples and more keep their partitions as samples: their spectra are most of
// the engine's memory, while one more transform per partition costs their worker little, its
// blocks coming tens of milliseconds to a second or more apart. The shortest blocks, computed
// most often, keep their spectra.
class StereoFDL
{
public:
    static constexpr std::uint64_t kSampledBlockSize = 4096;

    StereoFDL(std::span<const float> leftIr, std::span<const float> rightIr, std::uint64_t blockSize,
              std::uint64_t partitions, std::uint64_t offset, FDLScratch* shared = nullptr);
    // Asks for both delay lines to be reset before their next block. Any thread; the reset itself
    // happens on whichever thread computes that block, so it needs no queue slot and cannot be
    // lost when the worker's queue is full.
    void RequestReset() { mResetRequested.fetch_add(1, std::memory_order_acq_rel); }
    // On the thread that owns the delay lines, before it feeds them.
    void ApplyPendingReset()
    {
        const std::uint32_t requested = mResetRequested.load(std::memory_order_acquire);
        if (requested != mResetApplied)
        {
            left.Reset();
            right.Reset();
            mResetApplied = requested;
        }
    }
    FDL left;
    FDL right;

private:
    FDLScratch mScratch; // both lines' unless one is shared; built before the constructor's body
    std::atomic<std::uint32_t> mResetRequested{0};
    std::uint32_t mResetApplied = 0;
};

} // namespace Quorvel::dsp
