#include "engine/convolution/FDL.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::dsp
{

void FDL::Init(std::uint64_t irLength, const float* irData, std::uint64_t blockSize, std::uint64_t partitions,
               std::uint64_t offset, FDLScratch* shared, bool wholeBlocks)
{
    mWholeBlocks = wholeBlocks;
    mKernels = &ActiveConvolutionKernels();
    mBlockSize = blockSize;
    mOffset = offset;
    mTransformLength = 2 * blockSize;
    const std::uint64_t L = mTransformLength;
    if (shared == nullptr)
    {
        mOwnScratch = std::make_unique<FDLScratch>();
        shared = mOwnScratch.get();
    }
    else
        mOwnScratch.reset();
    mScratch = shared;
    if (mScratch->transform.Length() != L || mScratch->transform.Spec() == nullptr)
    {
        mScratch->transform.SetLength(L);
        mScratch->transform.Init();
    }
    if (mScratch->accumulator.Length() < L + 4 || mScratch->accumulator.Data() == nullptr)
        mScratch->accumulator = IppFloatBuffer(L + 4);
    mWindow = IppFloatBuffer(wholeBlocks ? blockSize : L);
    const RealFftPlan& transform = mScratch->transform;
    // A single partition needs no spectrum of earlier blocks: the block's own spectrum is made in
    // the scratch and multiplied there, so the line holds no ring at all.
    mRing.clear();
    if (partitions > 1)
    {
        mRing.reserve(partitions);
        for (std::uint64_t i = 0; i < partitions; ++i)
            mRing.emplace_back(L + 4);
    }
    mEmpty.assign(mRing.size(), 1);
    Reset();
    // The spectra depend only on the samples and the partitioning: delay lines of other engines
    // cut from the same response (every instance playing the same room) share them.
    mPartitions = PartitionSpectraCache::Get(irLength, irData, blockSize, partitions, offset, [&] {
        PartitionSpectra spectra;
        spectra.reserve(partitions);
        for (std::uint64_t i = 0; i < partitions; ++i)
        {
            float* h = spectra.emplace_back(L + 4).Data();
            const std::uint64_t start = offset + i * blockSize;
            if (irData != nullptr && start < irLength)
                std::memcpy(h, irData + start, std::min(blockSize, irLength - start) * sizeof(float));
            ippsFFTFwd_RToCCS_32f_I(h, transform.Spec(), transform.WorkBuffer());
        }
        return spectra;
    });
}

void FDL::Reset()
{
    std::fill(mEmpty.begin(), mEmpty.end(), std::uint8_t(1));
    mRingIndex = mRing.empty() ? 0 : mRing.size() - 1;
    mFill = mBlockSize;
    mReadPosition = mBlockSize;
    if (mWindow.Data() != nullptr)
        std::memset(mWindow.Data(), 0, mBlockSize * sizeof(float));
    mConsumed = 0;
}

bool FDL::Process(std::uint64_t n, const float* input)
{
    return Run<false>(n, input, nullptr);
}

bool FDL::ProcessCancelable(std::uint64_t n, const float* input, const std::atomic<std::int32_t>& cancel)
{
    return Run<true>(n, input, &cancel);
}

template <bool Cancelable>
bool FDL::Run(std::uint64_t n, const float* input, const std::atomic<std::int32_t>* cancel)
{
    auto cancelled = [cancel] {
        if constexpr (Cancelable)
            return cancel->load(std::memory_order_acquire) > 0;
        else
            return false;
    };
    if (n > mBlockSize || cancelled())
        return false;
    const std::uint64_t L = mTransformLength;
    const std::uint64_t N = mBlockSize;
    float* window = mWindow.Data();
    float* acc = mScratch->accumulator.Data();
    // The 2N samples transformed: the window, or for whole blocks the previous block and this one
    // put together in the scratch, which holds nothing else until the products.
    const float* frame = window;
    std::uint64_t c = n;
    if (mWholeBlocks)
    {
        if (n != N)
            return false;
        std::memcpy(acc, window, N * sizeof(float));
        std::memcpy(acc + N, input, N * sizeof(float));
        std::memcpy(window, input, N * sizeof(float));
        frame = acc;
    }
    else
    {
        if (mFill + n < L)
        {
            std::memcpy(window + mFill, input, n * sizeof(float));
            mFill += n;
            mConsumed += n;
            return true;
        }
        c = L - mFill;
        std::memcpy(window + mFill, input, c * sizeof(float));
    }
    if (cancelled())
        return false;
    const std::uint64_t P = mRing.size();
    const RealFftPlan& transform = mScratch->transform;
    const std::uint64_t spectrumLength = L + 4;
    const PartitionSpectra& h = *mPartitions;
    if (P == 0)
    {
        // One partition: the frame is transformed where it lies and multiplied in place (the
        // scratch's four padding floats past the CCS spectrum must be zero for the products).
        if (frame != acc)
            std::memcpy(acc, frame, L * sizeof(float));
        ippsFFTFwd_RToCCS_32f_I(acc, transform.Spec(), transform.WorkBuffer());
        std::memset(acc + L + 2, 0, 2 * sizeof(float));
        if (cancelled())
            return false;
        mKernels->multiply(acc, h[0].Data(), acc, spectrumLength);
    }
    else
    {
        float* newest = mRing[mRingIndex].Data();
        ippsFFTFwd_RToCCS_32f(frame, newest, transform.Spec(), transform.WorkBuffer());
        mEmpty[mRingIndex] = 0;
        if (cancelled())
            return false;
        mKernels->multiply(newest, h[0].Data(), acc, spectrumLength);
    }
    for (std::uint64_t i = 1; i < P; ++i)
    {
        std::uint64_t e = mRingIndex + i;
        if (e >= P)
            e -= P;
        if (!mEmpty[e])
        {
            mKernels->multiplyAccumulate(mRing[e].Data(), h[i].Data(), acc, spectrumLength);
            if (cancelled())
                return false;
        }
    }
    if (P > 0)
        mRingIndex = (mRingIndex == 0 ? P : mRingIndex) - 1;
    ippsFFTInv_CCSToR_32f_I(acc, transform.Spec(), transform.WorkBuffer());
    if (cancelled())
        return false;
    mReadPosition = 0;
    mOutputTime = mConsumed - mFill + N + mOffset;
    if (!mWholeBlocks)
    {
        std::memmove(window, window + N, N * sizeof(float));
        std::memcpy(window + N, input + c, (n - c) * sizeof(float));
        mFill = N + (n - c);
    }
    mConsumed += n;
    return true;
}

StereoFDL::StereoFDL(std::span<const float> leftIr, std::span<const float> rightIr, std::uint64_t blockSize,
                     std::uint64_t partitions, std::uint64_t offset)
{
    left.Init(leftIr.size(), leftIr.empty() ? nullptr : leftIr.data(), blockSize, partitions, offset, &mScratch, true);
    right.Init(rightIr.size(), rightIr.empty() ? nullptr : rightIr.data(), blockSize, partitions, offset, &mScratch, true);
}

} // namespace Quorvel::dsp
