#pragma once

#include <cstdint>
#include <memory>

namespace Quorvel::dsp {

// The tape echo's loops: a circular buffer read at several positions per sample, which the
// general delay line's modulo arithmetic made the echo's hottest spot. Readers stay inside one
// loop length (the echo clamps its heads), so one conditional wrap replaces the modulo. Slots not
// written since the last Reset read 0, and a Reset costs O(1): nothing is cleared. Nor is the
// storage at Resize, since no unwritten slot is read: the loops of an echo that never runs take
// address space only, not resident memory.
//
// Resize allocates (SetSampleRate only); everything else is real-time safe.
class TapeLoop
{
public:
    void Resize(int32_t size)
    {
        mSamples.reset();
        mSize = size > 0 ? size : 0;
        if (mSize > 0)
            mSamples = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(mSize));
        Reset();
    }
    void Reset()
    {
        mWrite = 0;
        mWritten = 0;
    }
    int32_t Size() const { return mSize; }

    void Write(float x)
    {
        mSamples[static_cast<std::size_t>(mWrite)] = x;
        if (++mWrite == mSize)
            mWrite = 0;
        if (mWritten < mSize)
            ++mWritten;
    }

    // The sample written `delay` writes ago (1 = the latest), for delay in [1, size].
    float Read(int32_t delay) const
    {
        if (delay > mWritten || delay <= 0)
            return 0.0f;
        int32_t i = mWrite - delay;
        if (i < 0)
            i += mSize;
        return mSamples[static_cast<std::size_t>(i)];
    }

    // The value at delay + fraction from four neighbours through the fifth-order polynomial that
    // matches the first and second derivatives at both ends (the engine's delay-line
    // interpolation). delay in [2, size - 2].
    [[gnu::always_inline]] float ReadInterpolated(int32_t delay, float t) const
    {
        float y0, y1, y2, y3;
        const int32_t farthest = mWrite - delay - 2;
        if (farthest >= 0 && delay >= 2 && delay + 2 <= mWritten)
        {
            // All four written and side by side (no wrap between them): the common case.
            const float* p = mSamples.get() + farthest;
            y3 = p[0];
            y2 = p[1];
            y1 = p[2];
            y0 = p[3];
        }
        else
        {
            y0 = Read(delay - 1);
            y1 = Read(delay);
            y2 = Read(delay + 1);
            y3 = Read(delay + 2);
        }
        const float c1 = (y2 - y0) * 0.5f;
        const float c2 = (y0 + y2) * 0.5f - y1;
        const float c3 = 4.5f * (y2 - y1) - 1.5f * (y3 - y0);
        const float c4 = 2.5f * (y3 - y0) - 7.5f * (y2 - y1);
        const float c5 = 3.0f * (y2 - y1) + y0 - y3;
        return y1 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
    }

private:
    std::unique_ptr<float[]> mSamples;
    int32_t mSize = 0;
    int32_t mWrite = 0;
    int32_t mWritten = 0;
};

} // namespace Quorvel::dsp
