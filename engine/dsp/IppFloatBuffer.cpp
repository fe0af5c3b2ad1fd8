#include "engine/dsp/IppFloatBuffer.h"

#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace Quorvel::dsp
{
namespace
{
float* AllocateZeroed(std::uint64_t length)
{
    if (length > static_cast<std::uint64_t>(INT_MAX))
        throw std::bad_alloc();
    float* p = ippsMalloc_32f(static_cast<int>(length));
    if (p == nullptr)
        throw std::bad_alloc();
    ippsZero_32f(p, static_cast<int>(length));
    return p;
}
} // namespace

IppFloatBuffer::IppFloatBuffer(std::uint64_t length)
{
    if (length != 0)
    {
        mData = AllocateZeroed(length);
        mLength = length;
    }
}

IppFloatBuffer::IppFloatBuffer(const IppFloatBuffer& other)
{
    CopyFrom(other);
}

IppFloatBuffer& IppFloatBuffer::operator=(const IppFloatBuffer& other)
{
    if (this != &other)
    {
        IppFloatBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

IppFloatBuffer::IppFloatBuffer(IppFloatBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mLength(std::exchange(other.mLength, 0))
{
}

IppFloatBuffer& IppFloatBuffer::operator=(IppFloatBuffer&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mData = std::exchange(other.mData, nullptr);
        mLength = std::exchange(other.mLength, 0);
    }
    return *this;
}

IppFloatBuffer::~IppFloatBuffer()
{
    Release();
}

void IppFloatBuffer::CopyFrom(const IppFloatBuffer& source)
{
    Release();
    mLength = 0;
    if (source.mLength == 0)
        return;
    mData = AllocateZeroed(source.mLength);
    mLength = source.mLength;
    if (source.mData != nullptr)
        ippsCopy_32f(source.mData, mData, static_cast<int>(mLength));
}

void IppFloatBuffer::Release()
{
    if (mData != nullptr)
    {
        ippsFree(mData);
        mData = nullptr;
    }
}

void MultiplySpectra(const IppFloatBuffer& a, const IppFloatBuffer& b, IppFloatBuffer& out)
{
    if (a.Data() == nullptr || b.Data() == nullptr || out.Data() == nullptr)
        return;
    // Never read past a shorter input: the product covers what all three buffers hold.
    const std::uint64_t floats = std::min({a.Length(), b.Length(), out.Length()}) / 4 * 4;
    if (floats < 4)
        return;
    ippsMul_32fc(reinterpret_cast<const Ipp32fc*>(a.Data()), reinterpret_cast<const Ipp32fc*>(b.Data()),
                 reinterpret_cast<Ipp32fc*>(out.Data()), static_cast<int>(floats / 2));
}
} // namespace Quorvel::dsp
