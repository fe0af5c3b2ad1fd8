#pragma once

#include "engine/dsp/SmootherLPF.h"

#include "engine/modules/effects/TapeLoop.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Quorvel::dsp {

// The tape echo's biquads (transposed coefficients a1, a2 as subtracted terms).
struct SpaceEchoBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
struct SpaceEchoBiquadState
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float Tick(const SpaceEchoBiquad& f, float x)
    {
        const float y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One channel's wow and flutter: the head displacement per sample (the capstan and pinch-roller
// banks interpolated across the block, plus slow random drift, scaled by the depth), and the
// displacement written earlier, which the echo reads back one head's delay later.
//
// The earlier displacement is not stored sample by sample (16 s of floats per channel): each
// block keeps the few values that generated it (noise seed, drift filter state, bank ramp and
// depth smoother), and a read regenerates the block it falls in, the same arithmetic giving the
// same values to the bit. Reads mostly walk forward through one block at a time, so a block is
// regenerated once and then read from a small cache.
//
// The block records assume calls of the longest block, as the engine makes them. Should shorter
// calls fill the records before they cover the loop's length, the channel falls back to storing
// every sample (regenerating the history once into the line, a one-off cost on that call) until
// the next Reset.
//
// Configure allocates (SetSampleRate); everything else is real-time safe. Memory nobody reaches
// stays untouched: neither the records nor the fallback line are written before they are used.
class SpaceEchoWow
{
public:
    // lineSize: the longest delay read back (the tape loop's length); maxFrames: the longest call.
    void Configure(int32_t lineSize, unsigned maxFrames, const SpaceEchoBiquad& drift, const SmootherLPF& depth,
                   float depthScale);
    // Forgets the history and the drift filter's state.
    void Reset();

    // The echo's noise generator (xorshift32; a state of 0 stays 0).
    static uint32_t NextNoise(uint32_t& state)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // The depth smoother as it stood before it ticked the block's ramp.
    struct DepthState
    {
        double current, target, epsilon;
    };
    // This call's displacement (Block()), from the shared noise generator, the banks' ramp from
    // `last` in steps of `step`, and the depth ramp that `depthBefore` ticked into `depthRamp`.
    void Generate(uint32_t& noise, float last, float step, const DepthState& depthBefore, const float* depthRamp,
                  unsigned frames);
    const float* Block() const { return mBlock.get(); }

    // The displacement written `delay` samples before frame j of this call, before frame j's own
    // is appended (1 = frame j - 1); 0 beyond what was written since Reset or the line's length.
    float Read(unsigned j, int32_t delay)
    {
        const int64_t now = mCount + j;
        if (delay <= 0 || delay > std::min<int64_t>(now, mLineSize))
            return 0.0f;
        const int64_t position = now - delay;
        if (position >= mCount)
            return mBlock[static_cast<std::size_t>(position - mCount)];
        if (mStored)
            return mLine.Read(delay - static_cast<int32_t>(j));
        if (position >= mCacheStart && position < mCacheEnd)
            return mCache[static_cast<std::size_t>(position - mCacheStart)];
        return Fetch(position);
    }

    // Appends this call's displacement to the history (after its frames were read).
    void Advance(unsigned frames);

    // Whether the channel stores every sample (calls shorter than the records allow).
    bool StoresSamples() const { return mStored; }

private:
    // Everything that generated one call's displacement (trivial: the records stay untouched
    // until written).
    struct Record
    {
        int64_t start;
        double depthCurrent, depthTarget, depthEpsilon;
        uint32_t noise;
        uint32_t frames;
        float drift[4]; // the drift filter's x1, x2, y1, y2
        float last, step;
    };

    // The arithmetic shared by the live block and every replay.
    static void Fill(uint32_t& noise, SpaceEchoBiquadState& drift, const SpaceEchoBiquad& f, float last, float step,
                     const float* depth, float scale, float* out, unsigned frames);
    void Replay(const Record& r, float* out);
    float Fetch(int64_t position);
    std::size_t Physical(std::size_t logical) const
    {
        const std::size_t p = mOldest + logical;
        return p >= mCapacity ? p - mCapacity : p;
    }
    const Record& At(std::size_t logical) const { return mRecords[Physical(logical)]; }
    float Load(std::size_t physical, int64_t position);
    void StoreEverySample();

    SpaceEchoBiquad mDriftFilter;
    SpaceEchoBiquadState mDrift;
    SmootherLPF mDepthReplay;
    float mDepthScale = 0.0f;
    int32_t mLineSize = 0;
    unsigned mMaxFrames = 0;

    int64_t mCount = 0; // displacements written since Reset before this call
    unsigned mFrames = 0;
    std::unique_ptr<float[]> mBlock;
    std::unique_ptr<float[]> mCache;
    std::unique_ptr<float[]> mDepthScratch;
    int64_t mCacheStart = 0, mCacheEnd = 0;
    std::size_t mCacheRecord = 0; // the cached record's slot (mCapacity: none)

    std::unique_ptr<Record[]> mRecords;
    std::size_t mCapacity = 0, mOldest = 0, mSize = 0;
    Record mPending{};

    bool mStored = false;
    TapeLoop mLine; // the fallback
};

} // namespace Quorvel::dsp
