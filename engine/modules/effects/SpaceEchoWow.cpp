#include "engine/modules/effects/SpaceEchoWow.h"

#include <type_traits>

namespace Quorvel::dsp {

void SpaceEchoWow::Configure(int32_t lineSize, unsigned maxFrames, const SpaceEchoBiquad& drift,
                             const SmootherLPF& depth, float depthScale)
{
    mLineSize = lineSize > 0 ? lineSize : 0;
    mMaxFrames = maxFrames > 0 ? maxFrames : 1;
    mDriftFilter = drift;
    mDepthReplay = depth;
    mDepthScale = depthScale;
    mBlock = std::make_unique<float[]>(mMaxFrames);
    mCache = std::make_unique<float[]>(mMaxFrames);
    mDepthScratch = std::make_unique<float[]>(mMaxFrames);
    // Enough records for the line's length in calls of the longest block, plus the call being
    // made and one partly needed at the far end.
    mCapacity = static_cast<std::size_t>(mLineSize) / mMaxFrames + 3;
    static_assert(std::is_trivially_default_constructible_v<Record>, "records must stay untouched until written");
    mRecords = std::make_unique_for_overwrite<Record[]>(mCapacity);
    mLine.Resize(mLineSize);
    Reset();
}

void SpaceEchoWow::Reset()
{
    mDrift = {};
    mCount = 0;
    mFrames = 0;
    mOldest = mSize = 0;
    mCacheStart = mCacheEnd = 0;
    mCacheRecord = mCapacity;
    mStored = false;
    mLine.Reset();
}

void SpaceEchoWow::Fill(uint32_t& noise, SpaceEchoBiquadState& drift, const SpaceEchoBiquad& f, float last,
                        float step, const float* depth, float scale, float* out, unsigned frames)
{
    // The state in locals: the stores to `out` could otherwise alias it and force a reload per
    // sample.
    uint32_t n = noise;
    SpaceEchoBiquadState s = drift;
    const SpaceEchoBiquad c = f;
    for (unsigned j = 0; j < frames; ++j)
    {
        const float banks = last + static_cast<float>(j + 1) * step;
        const float u = static_cast<float>(NextNoise(n)) * 9.3132257e-10f - 2.0f;
        const float d = s.Tick(c, u);
        out[j] = (banks * 0.8f + d * 561.01245f) * depth[j] * scale;
    }
    noise = n;
    drift = s;
}

void SpaceEchoWow::Generate(uint32_t& noise, float last, float step, const DepthState& depthBefore,
                            const float* depthRamp, unsigned frames)
{
    frames = std::min(frames, mMaxFrames);
    mPending.start = mCount;
    mPending.depthCurrent = depthBefore.current;
    mPending.depthTarget = depthBefore.target;
    mPending.depthEpsilon = depthBefore.epsilon;
    mPending.noise = noise;
    mPending.frames = frames;
    mPending.drift[0] = mDrift.x1;
    mPending.drift[1] = mDrift.x2;
    mPending.drift[2] = mDrift.y1;
    mPending.drift[3] = mDrift.y2;
    mPending.last = last;
    mPending.step = step;
    Fill(noise, mDrift, mDriftFilter, last, step, depthRamp, mDepthScale, mBlock.get(), frames);
    mFrames = frames;
}

void SpaceEchoWow::Replay(const Record& r, float* out)
{
    mDepthReplay.mCurrent = r.depthCurrent;
    mDepthReplay.mTarget = r.depthTarget;
    mDepthReplay.mEpsilon = r.depthEpsilon;
    mDepthReplay.TickBlock(mDepthScratch.get(), r.frames);
    uint32_t noise = r.noise;
    SpaceEchoBiquadState drift{r.drift[0], r.drift[1], r.drift[2], r.drift[3]};
    Fill(noise, drift, mDriftFilter, r.last, r.step, mDepthScratch.get(), mDepthScale, out, r.frames);
}

float SpaceEchoWow::Load(std::size_t physical, int64_t position)
{
    const Record& r = mRecords[physical];
    Replay(r, mCache.get());
    mCacheStart = r.start;
    mCacheEnd = r.start + r.frames;
    mCacheRecord = physical;
    return mCache[static_cast<std::size_t>(position - r.start)];
}

float SpaceEchoWow::Fetch(int64_t position)
{
    const auto contains = [position](const Record& r) { return r.start <= position && position < r.start + r.frames; };
    // The record after the cached one first: a head at rest reads forward one record after another.
    if (mCacheRecord < mCapacity)
    {
        const std::size_t next = mCacheRecord + 1 == mCapacity ? 0 : mCacheRecord + 1;
        const std::size_t age = next >= mOldest ? next - mOldest : next + mCapacity - mOldest;
        if (age < mSize && contains(mRecords[next]))
            return Load(next, position);
    }
    // The last record starting at or before the position.
    std::size_t lo = 0, hi = mSize;
    while (hi - lo > 1)
    {
        const std::size_t mid = (lo + hi) / 2;
        if (At(mid).start <= position)
            lo = mid;
        else
            hi = mid;
    }
    if (mSize == 0 || !contains(At(lo)))
        return 0.0f; // outside the history: cannot happen while the records cover the line
    return Load(Physical(lo), position);
}

void SpaceEchoWow::Advance(unsigned frames)
{
    frames = std::min(frames, mFrames);
    const int64_t next = mCount + frames;
    if (mStored)
    {
        for (unsigned j = 0; j < frames; ++j)
            mLine.Write(mBlock[j]);
        mCount = next;
        return;
    }
    mPending.frames = frames;
    // Reads after this call reach back to next - mLineSize at the farthest.
    while (mSize > 0 && At(0).start + At(0).frames <= next - mLineSize)
    {
        mOldest = Physical(1);
        --mSize;
    }
    if (mSize == mCapacity)
    {
        mCount = next;
        StoreEverySample();
        return;
    }
    mRecords[Physical(mSize)] = mPending;
    ++mSize;
    mCount = next;
}

void SpaceEchoWow::StoreEverySample()
{
    // The line holds what a reader can reach: the last mLineSize displacements (mCount is
    // already past this call; its frames are in mBlock, not yet in the records).
    const int64_t first = std::max<int64_t>(0, mCount - mLineSize);
    mLine.Reset();
    for (std::size_t i = 0; i < mSize; ++i)
    {
        const Record& r = At(i);
        if (r.start + r.frames <= first)
            continue;
        Replay(r, mCache.get());
        for (unsigned j = 0; j < r.frames; ++j)
            if (r.start + j >= first)
                mLine.Write(mCache[j]);
    }
    for (unsigned j = 0; j < mPending.frames; ++j)
        if (mPending.start + j >= first)
            mLine.Write(mBlock[j]);
    mOldest = mSize = 0;
    mCacheStart = mCacheEnd = 0;
    mCacheRecord = mCapacity;
    mStored = true;
}

} // namespace Quorvel::dsp
