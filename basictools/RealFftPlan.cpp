#include "basictools/RealFftPlan.h"

#include "basictools/CException.h"

#include <cmath>
#include <string>
#include <utility>

namespace Quorvel
{
namespace
{
struct IppBlock
{
    Ipp8u* p = nullptr;
    ~IppBlock() { ippsFree(p); }
    Ipp8u* Take() { return std::exchange(p, nullptr); }
};
} // namespace

RealFftPlan::~RealFftPlan()
{
    Release();
}

RealFftPlan::RealFftPlan(RealFftPlan&& other) noexcept
    : mLength(other.mLength),
      mSpec(std::exchange(other.mSpec, nullptr)),
      mSpecificationMemory(std::exchange(other.mSpecificationMemory, nullptr)),
      mWorkBuffer(std::exchange(other.mWorkBuffer, nullptr))
{
}

RealFftPlan& RealFftPlan::operator=(RealFftPlan&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mLength = other.mLength;
        mSpec = std::exchange(other.mSpec, nullptr);
        mSpecificationMemory = std::exchange(other.mSpecificationMemory, nullptr);
        mWorkBuffer = std::exchange(other.mWorkBuffer, nullptr);
    }
    return *this;
}

void RealFftPlan::Release()
{
    // Work buffer first, then the memory that holds the FFT state.
    ippsFree(mWorkBuffer);
    mWorkBuffer = nullptr;
    mSpec = nullptr;
    ippsFree(mSpecificationMemory);
    mSpecificationMemory = nullptr;
}

void RealFftPlan::Init()
{
    Release();
    // A length that is not a power of two would silently get the plan of the next lower one
    // (the order is the truncated log2), and its transforms would read and write short.
    if (mLength == 0 || (mLength & (mLength - 1)) != 0)
        QUORVEL_THROW("RealFftPlan: length " + std::to_string(mLength) + " is not a power of two");
    const int order = static_cast<int>(std::log2(static_cast<double>(mLength)));
    constexpr int kFlag = IPP_FFT_DIV_INV_BY_N;
    constexpr IppHintAlgorithm kHint = ippAlgHintFast;

    int specSize = 0, initSize = 0, workSize = 0;
    if (ippsFFTGetSize_R_32f(order, kFlag, kHint, &specSize, &initSize, &workSize) != ippStsNoErr)
        QUORVEL_THROW("RealFftPlan: no FFT of length " + std::to_string(mLength));

    IppBlock specMemory{ippsMalloc_8u(specSize)};
    IppBlock initBuffer{ippsMalloc_8u(initSize)};
    IppBlock workBuffer{ippsMalloc_8u(workSize)};
    if (specMemory.p == nullptr || (initSize > 0 && initBuffer.p == nullptr) || (workSize > 0 && workBuffer.p == nullptr))
        QUORVEL_THROW("RealFftPlan: out of memory for an FFT of length " + std::to_string(mLength));

    IppsFFTSpec_R_32f* spec = nullptr;
    if (ippsFFTInit_R_32f(&spec, order, kFlag, kHint, specMemory.p, initBuffer.p) != ippStsNoErr)
        QUORVEL_THROW("RealFftPlan: FFT set-up failed for length " + std::to_string(mLength));

    mSpecificationMemory = specMemory.Take();
    mWorkBuffer = workBuffer.Take();
    mSpec = spec;
}
} // namespace Quorvel
