#pragma once

#include "basictools/RealFftPlan.h"
#include "engine/convolution/ConvolutionKernels.h"
#include "engine/convolution/PartitionSpectraCache.h"
#include "engine/dsp/IppFloatBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quorvel::dsp
{

// The transform and the frequency-domain sum of a delay line's block: only needed while the
// block is computed, so the delay lines of a stage, which compute their blocks one after
// another, share one.
struct FDLScratch
{
    RealFftPlan transform;
    IppFloatBuffer accumulator;
};

// Frequency-domain delay line: uniformly partitioned overlap-save convolution of one channel
// with the impulse-response segment [O, O + P N), P partitions of N samples. Everything is
// allocated by Init; Process allocates nothing.
//
// Spectra are CCS (L = 2N real FFT, L + 2 floats) padded to L + 4 floats so that products run
// four floats at a time; DC and Nyquist have zero imaginary parts and multiply as plain pairs.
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
    // whole blocks of N samples and keeps just the previous one (N floats instead of 2N).
    void Init(std::uint64_t irLength, const float* irData, std::uint64_t blockSize, std::uint64_t partitions,
              std::uint64_t offset, FDLScratch* shared = nullptr, bool wholeBlocks = false);
    // Takes n <= N input samples (exactly N for whole blocks); false (nothing changed) otherwise.
    // When the input window fills, a new output block of N samples is ready (ReadPosition() == 0).
    bool Process(std::uint64_t n, const float* input);
    // The same for worker threads: false as soon as `cancel` is above zero at one of its checks,
    // leaving the delay line partly advanced (it must be reset before further use).
    bool ProcessCancelable(std::uint64_t n, const float* input, const std::atomic<std::int32_t>& cancel);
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
    // The partition spectra, shared with every delay line cut from the same samples alike.
    const PartitionSpectra* Spectra() const { return mPartitions.get(); }

private:
    template <bool Cancelable>
    bool Run(std::uint64_t n, const float* input, const std::atomic<std::int32_t>* cancel);

    const ConvolutionKernels* mKernels = nullptr; // chosen by Init
    std::uint64_t mBlockSize = 0;
    std::uint64_t mOffset = 0;
    std::uint64_t mTransformLength = 0;
    std::unique_ptr<FDLScratch> mOwnScratch; // when none is shared
    FDLScratch* mScratch = nullptr;
    std::shared_ptr<const PartitionSpectra> mPartitions; // H, read-only
    std::vector<IppFloatBuffer> mRing;       // X
    std::vector<std::uint8_t> mEmpty;
    std::uint64_t mRingIndex = ~std::uint64_t(0);
    IppFloatBuffer mWindow; // the previous block's input, then the current block's as it comes
    bool mWholeBlocks = false;
    std::uint64_t mFill = 0;
    std::uint64_t mReadPosition = 0;
    std::uint64_t mConsumed = 0;
    std::uint64_t mOutputTime = 0;
};

// A left and a right delay line over the same segment, taking whole blocks and computing in one
// scratch.
class StereoFDL
{
public:
    StereoFDL(std::span<const float> leftIr, std::span<const float> rightIr, std::uint64_t blockSize,
              std::uint64_t partitions, std::uint64_t offset);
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
    FDLScratch mScratch; // shared by both; built before the constructor's body sets them up
    std::atomic<std::uint32_t> mResetRequested{0};
    std::uint32_t mResetApplied = 0;
};

} // namespace Quorvel::dsp
