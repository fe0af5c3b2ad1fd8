#include "engine/convolution/FDL.h"

#include "basictools/CException.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace Quorvel::dsp
{
namespace
{
// The transforms scale the inverse by 1 / L, as a RealFftPlan's do.
constexpr int kFftFlag = IPP_FFT_DIV_INV_BY_N;

int OrderOf(std::uint64_t length)
{
    if (length == 0 || !std::has_single_bit(length))
        QUORVEL_THROW("FDLTransform: length " + std::to_string(length) + " is not a power of two");
    return std::countr_zero(length);
}
} // namespace

void FDLTransform::Init(std::uint64_t length)
{
    const int order = OrderOf(length);
    int specSize = 0, initSize = 0, workSize = 0;
    if (ippsFFTGetSize_R_32f(order, kFftFlag, ippAlgHintFast, &specSize, &initSize, &workSize) != ippStsNoErr)
        QUORVEL_THROW("FDLTransform: no FFT of length " + std::to_string(length));
    std::unique_ptr<Ipp8u, IppFree> memory(ippsMalloc_8u(specSize));
    std::unique_ptr<Ipp8u, IppFree> init(initSize > 0 ? ippsMalloc_8u(initSize) : nullptr);
    IppsFFTSpec_R_32f* spec = nullptr;
    if (memory == nullptr || (initSize > 0 && init == nullptr)
        || ippsFFTInit_R_32f(&spec, order, kFftFlag, ippAlgHintFast, memory.get(), init.get()) != ippStsNoErr)
        QUORVEL_THROW("FDLTransform: FFT set-up failed for length " + std::to_string(length));
    mMemory = std::move(memory);
    mSpec = spec;
    mLength = length;
}

std::uint64_t FDLTransform::WorkFloats(std::uint64_t length)
{
    int specSize = 0, initSize = 0, workSize = 0;
    if (ippsFFTGetSize_R_32f(OrderOf(length), kFftFlag, ippAlgHintFast, &specSize, &initSize, &workSize) != ippStsNoErr)
        QUORVEL_THROW("FDLTransform: no FFT of length " + std::to_string(length));
    return (static_cast<std::uint64_t>(workSize) + sizeof(float) - 1) / sizeof(float);
}

void FDLScratch::Reserve(std::uint64_t transformLength)
{
    const std::uint64_t spectrum = transformLength + 4;
    if (accumulator.Data() == nullptr || accumulator.Length() < spectrum)
        accumulator = IppFloatBuffer(spectrum);
    const std::uint64_t spareLength = std::max(spectrum, FDLTransform::WorkFloats(transformLength));
    if (spare.Data() == nullptr || spare.Length() < spareLength)
        spare = IppFloatBuffer(spareLength);
}

void FDL::Init(std::uint64_t irLength, const float* irData, std::uint64_t blockSize, std::uint64_t partitions,
               std::uint64_t offset, FDLScratch* shared, bool wholeBlocks, bool sampledPartitions)
{
    mWholeBlocks = wholeBlocks;
    mSampled = sampledPartitions;
    mKernels = &ActiveConvolutionKernels();
    mBlockSize = blockSize;
    mOffset = offset;
    // A single partition kept as samples is filtered in pieces just long enough for its M samples:
    // the previous block's last M - 1 samples are all it needs of the past.
    const std::uint64_t firstSamples =
        irData != nullptr && offset < irLength ? std::min(blockSize, irLength - offset) : 0;
    mPiece = wholeBlocks && sampledPartitions && partitions == 1
                 ? std::min(blockSize, std::max(std::bit_ceil(std::max<std::uint64_t>(firstSamples, 1)), kMinPiece))
                 : 0;
    mTransformLength = mPiece > 0 ? 2 * mPiece : 2 * blockSize;
    const std::uint64_t L = mTransformLength;
    if (shared == nullptr)
    {
        mOwnScratch = std::make_unique<FDLScratch>();
        shared = mOwnScratch.get();
    }
    else
        mOwnScratch.reset();
    mScratch = shared;
    mScratch->Reserve(L);
    if (mTransform.Length() != L || mTransform.Spec() == nullptr)
        mTransform.Init(L);
    const std::uint64_t windowLength =
        mPiece > 0 ? (firstSamples > 0 ? firstSamples - 1 : 0) : wholeBlocks ? blockSize : L;
    mWindow = windowLength > 0 ? IppFloatBuffer(windowLength) : IppFloatBuffer();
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
    const IppsFFTSpec_R_32f* spec = mTransform.Spec();
    float* work = mScratch->spare.Data();
    mPartitions = PartitionSpectraCache::Get(irLength, irData, blockSize, partitions, offset, sampledPartitions, [&] {
        PartitionSpectra spectra;
        spectra.reserve(partitions);
        for (std::uint64_t i = 0; i < partitions; ++i)
        {
            const std::uint64_t start = offset + i * blockSize;
            const std::uint64_t count =
                irData != nullptr && start < irLength ? std::min(blockSize, irLength - start) : 0;
            if (sampledPartitions)
            {
                // Only the samples there are: a partition past the response's end holds none.
                IppFloatBuffer& samples = spectra.emplace_back();
                if (count > 0)
                {
                    samples = IppFloatBuffer(count);
                    std::memcpy(samples.Data(), irData + start, count * sizeof(float));
                }
                continue;
            }
            float* h = spectra.emplace_back(L + 4).Data();
            if (count > 0)
                std::memcpy(h, irData + start, count * sizeof(float));
            ippsFFTFwd_RToCCS_32f_I(h, spec, reinterpret_cast<Ipp8u*>(work));
        }
        return spectra;
    });
}

const float* FDL::PartitionSpectrum(std::uint64_t i)
{
    const IppFloatBuffer& partition = (*mPartitions)[i];
    if (!mSampled)
        return partition.Data();
    if (partition.Data() == nullptr)
        return nullptr;
    // The samples zero-padded to L, transformed in place (an aligned buffer needs no work buffer);
    // the four floats past the CCS spectrum stay zero for the products.
    float* h = mScratch->spare.Data();
    const std::uint64_t count = partition.Length();
    std::memcpy(h, partition.Data(), count * sizeof(float));
    std::memset(h + count, 0, (mTransformLength + 4 - count) * sizeof(float));
    ippsFFTFwd_RToCCS_32f_I(h, mTransform.Spec(), nullptr);
    return h;
}

void FDL::Reset()
{
    std::fill(mEmpty.begin(), mEmpty.end(), std::uint8_t(1));
    mRingIndex = mRing.empty() ? 0 : mRing.size() - 1;
    mFill = mBlockSize;
    mReadPosition = mBlockSize;
    if (mWindow.Data() != nullptr)
        std::memset(mWindow.Data(), 0, std::min(mWindow.Length(), mBlockSize) * sizeof(float));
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

bool FDL::ProcessBlockInPlace(float* block, const std::atomic<std::int32_t>* cancel)
{
    if (!mWholeBlocks)
        return false;
    if (mPiece > 0)
        return cancel != nullptr ? RunPieces<true>(block, cancel) : RunPieces<false>(block, nullptr);
    return cancel != nullptr ? RunBlock<true>(block, cancel) : RunBlock<false>(block, nullptr);
}

namespace
{
template <bool Cancelable>
bool IsCancelled(const std::atomic<std::int32_t>* cancel)
{
    if constexpr (Cancelable)
        return cancel->load(std::memory_order_acquire) > 0;
    else
        return false;
}
} // namespace

template <bool Cancelable>
bool FDL::RunBlock(float* block, const std::atomic<std::int32_t>* cancel)
{
    if (IsCancelled<Cancelable>(cancel))
        return false;
    const std::uint64_t N = mBlockSize;
    float* window = mWindow.Data();
    float* acc = mScratch->accumulator.Data();
    // The previous block and this one put together in the scratch, which holds nothing else until
    // the products.
    std::memcpy(acc, window, N * sizeof(float));
    std::memcpy(acc + N, block, N * sizeof(float));
    std::memcpy(window, block, N * sizeof(float));
    if (!Convolve<Cancelable>(acc, cancel))
        return false;
    std::memcpy(block, acc + N, N * sizeof(float));
    mReadPosition = N;
    mOutputTime = mConsumed + mOffset;
    mConsumed += N;
    return true;
}

// Piece by piece, each output piece replacing its input once transformed: the frame of a piece is
// the window (the M - 1 samples before it) and the piece, and the window then moves on to the
// piece's last samples.
template <bool Cancelable>
bool FDL::RunPieces(float* block, const std::atomic<std::int32_t>* cancel)
{
    if (IsCancelled<Cancelable>(cancel))
        return false;
    const std::uint64_t N = mBlockSize;
    const std::uint64_t B = mPiece;
    const std::uint64_t W = mWindow.Length();
    const std::uint64_t spectrumLength = 2 * B + 4;
    float* window = mWindow.Data();
    float* acc = mScratch->accumulator.Data();
    const IppsFFTSpec_R_32f* spec = mTransform.Spec();
    Ipp8u* work = reinterpret_cast<Ipp8u*>(mScratch->spare.Data());
    if ((*mPartitions)[0].Data() == nullptr)
        std::memset(block, 0, N * sizeof(float));
    else
        for (std::uint64_t start = 0; start < N; start += B)
        {
            float* piece = block + start;
            std::memset(acc, 0, (B - W) * sizeof(float));
            if (W > 0)
            {
                std::memcpy(acc + B - W, window, W * sizeof(float));
                std::memcpy(window, piece + B - W, W * sizeof(float));
            }
            std::memcpy(acc + B, piece, B * sizeof(float));
            ippsFFTFwd_RToCCS_32f_I(acc, spec, work);
            std::memset(acc + 2 * B + 2, 0, 2 * sizeof(float));
            if (IsCancelled<Cancelable>(cancel))
                return false;
            mKernels->multiply(acc, PartitionSpectrum(0), acc, spectrumLength);
            ippsFFTInv_CCSToR_32f_I(acc, spec, work);
            std::memcpy(piece, acc + B, B * sizeof(float));
            if (IsCancelled<Cancelable>(cancel))
                return false;
        }
    mReadPosition = N;
    mOutputTime = mConsumed + mOffset;
    mConsumed += N;
    return true;
}

template <bool Cancelable>
bool FDL::Run(std::uint64_t n, const float* input, const std::atomic<std::int32_t>* cancel)
{
    if (n > mBlockSize || mWholeBlocks || IsCancelled<Cancelable>(cancel))
        return false;
    const std::uint64_t L = mTransformLength;
    const std::uint64_t N = mBlockSize;
    float* window = mWindow.Data();
    if (mFill + n < L)
    {
        std::memcpy(window + mFill, input, n * sizeof(float));
        mFill += n;
        mConsumed += n;
        return true;
    }
    const std::uint64_t c = L - mFill;
    std::memcpy(window + mFill, input, c * sizeof(float));
    if (!Convolve<Cancelable>(window, cancel))
        return false;
    mReadPosition = 0;
    mOutputTime = mConsumed - mFill + N + mOffset;
    std::memmove(window, window + N, N * sizeof(float));
    std::memcpy(window + N, input + c, (n - c) * sizeof(float));
    mFill = N + (n - c);
    mConsumed += n;
    return true;
}

template <bool Cancelable>
bool FDL::Convolve(const float* frame, const std::atomic<std::int32_t>* cancel)
{
    auto cancelled = [cancel] { return IsCancelled<Cancelable>(cancel); };
    if (cancelled())
        return false;
    const std::uint64_t L = mTransformLength;
    float* acc = mScratch->accumulator.Data();
    const std::uint64_t P = mRing.size();
    const IppsFFTSpec_R_32f* spec = mTransform.Spec();
    Ipp8u* work = reinterpret_cast<Ipp8u*>(mScratch->spare.Data());
    const std::uint64_t spectrumLength = L + 4;
    if (P == 0)
    {
        // One partition: the frame is transformed where it lies and multiplied in place (the
        // scratch's four padding floats past the CCS spectrum must be zero for the products).
        if (frame != acc)
            std::memcpy(acc, frame, L * sizeof(float));
        ippsFFTFwd_RToCCS_32f_I(acc, spec, work);
        std::memset(acc + L + 2, 0, 2 * sizeof(float));
        if (cancelled())
            return false;
        if (const float* h = PartitionSpectrum(0))
            mKernels->multiply(acc, h, acc, spectrumLength);
        else
            std::memset(acc, 0, spectrumLength * sizeof(float));
    }
    else
    {
        float* newest = mRing[mRingIndex].Data();
        ippsFFTFwd_RToCCS_32f(frame, newest, spec, work);
        mEmpty[mRingIndex] = 0;
        if (cancelled())
            return false;
        if (const float* h = PartitionSpectrum(0))
            mKernels->multiply(newest, h, acc, spectrumLength);
        else
            std::memset(acc, 0, spectrumLength * sizeof(float));
    }
    for (std::uint64_t i = 1; i < P; ++i)
    {
        std::uint64_t e = mRingIndex + i;
        if (e >= P)
            e -= P;
        if (mEmpty[e])
            continue;
        if (const float* h = PartitionSpectrum(i))
            mKernels->multiplyAccumulate(mRing[e].Data(), h, acc, spectrumLength);
        if (cancelled())
            return false;
    }
    if (P > 0)
        mRingIndex = (mRingIndex == 0 ? P : mRingIndex) - 1;
    ippsFFTInv_CCSToR_32f_I(acc, spec, work);
    if (cancelled())
        return false;
    return true;
}

StereoFDL::StereoFDL(std::span<const float> leftIr, std::span<const float> rightIr, std::uint64_t blockSize,
                     std::uint64_t partitions, std::uint64_t offset, FDLScratch* shared)
{
    const bool sampled = blockSize >= kSampledBlockSize;
    FDLScratch* scratch = shared != nullptr ? shared : &mScratch;
    left.Init(leftIr.size(), leftIr.empty() ? nullptr : leftIr.data(), blockSize, partitions, offset, scratch, true,
              sampled);
    right.Init(rightIr.size(), rightIr.empty() ? nullptr : rightIr.data(), blockSize, partitions, offset, scratch,
               true, sampled);
}

} // namespace Quorvel::dsp
