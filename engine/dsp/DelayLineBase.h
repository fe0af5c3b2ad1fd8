#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Quorvel::dsp {

// Circular sample buffer behind the engine's delays, combs and reverbs. Slots not written since
// the last Resize or Reset read as the fallback value, so a Reset costs O(1) instead of a clear
// of the whole buffer and a read never returns audio from before the reset.
//
// Resize allocates (call it from SetSampleRate); every other operation is real-time safe.
// The storage is never cleared, since no unwritten slot is ever read: a line takes address
// space only until it is written, so the long lines of a pedal type that never runs (a slot
// holds sixteen) add nothing to an instance's resident memory.
template <typename T>
class DelayLineBase
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    DelayLineBase() = default;
    virtual ~DelayLineBase() = default;

    DelayLineBase(const DelayLineBase& other) { *this = other; }
    DelayLineBase& operator=(const DelayLineBase& other)
    {
        if (this != &other)
        {
            mStorage = other.mSize > 0 ? std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(other.mSize))
                                       : nullptr;
            if (other.mSize > 0)
                std::memcpy(mStorage.get(), other.mStorage.get(), static_cast<std::size_t>(other.mSize) * sizeof(T));
            mData = mStorage.get();
            mSize = other.mSize;
            mWrite = other.mWrite;
            mUnwrittenBegin = other.mUnwrittenBegin;
            mUnwrittenEnd = other.mUnwrittenEnd;
            mFallback = other.mFallback;
        }
        return *this;
    }

    // Owners size it as the longest delay they read, in samples, plus a few (usually 5).
    void Resize(int32_t size)
    {
        if (size < 0)
            size = 0;
        mStorage.reset();
        if (size > 0)
            mStorage = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(size));
        mData = mStorage.get();
        mSize = size;
        mWrite = 0;
        mUnwrittenBegin = 0;
        mUnwrittenEnd = size;
    }

    void Reset()
    {
        mWrite = 0;
        mUnwrittenBegin = 0;
        mUnwrittenEnd = mSize;
        mFallback = T(0);
    }

    void Write(T x)
    {
        if (mSize <= 0)
            return;
        mData[mWrite] = x;
        if (mUnwrittenBegin == mWrite && mWrite < mUnwrittenEnd)
            mUnwrittenBegin = mWrite + 1;
        if (++mWrite >= mSize)
            mWrite -= mSize;
    }

    // The sample written `delay` writes ago: Read(1) is the most recent write, Read(0) the
    // oldest slot. Any delay, also negative or beyond the size, lands inside the buffer.
    T Read(int32_t delay) const
    {
        if (mSize <= 0)
            return mFallback;
        int64_t i = (static_cast<int64_t>(mWrite) - delay) % mSize;
        if (i < 0)
            i += mSize;
        if (mUnwrittenBegin <= i && i < mUnwrittenEnd)
            return mFallback;
        return mData[i];
    }

    // The value at delay + fraction (fraction in [0, 1)), from four neighbours through a
    // fifth-order polynomial that matches the first and second derivatives at both ends.
    T ReadInterpolated(int32_t delay, float fraction) const;

    int32_t GetSize() const { return mSize; }
    int32_t GetWriteIndex() const { return mWrite; }

private:
    std::unique_ptr<T[]> mStorage;
    T* mData = nullptr;
    int32_t mSize = 0;
    int32_t mWrite = 0;
    int32_t mUnwrittenBegin = 0; // [begin, end): slots not written since the last Resize/Reset
    int32_t mUnwrittenEnd = 0;
    T mFallback = T(0);
};

extern template class DelayLineBase<float>;

} // namespace Quorvel::dsp
