#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::sfz {

// Delay-attack-hold-decay-sustain-release envelope, one value per frame. The attack is linear;
// decay and release fall exponentially, reaching -80 dB of their span at the stage's time.
class SfzEnvelope
{
public:
    struct Times
    {
        float delay = 0, start = 0, attack = 0, hold = 0, decay = 0, sustain = 1, release = 0;
    };

    // Level below which the release counts as finished.
    static constexpr float kSilence = 1.0e-4f;
    // Shortest release, so that cutting a note never clicks.
    static constexpr float kMinRelease = 0.002f;

    void Start(const Times& t, float sampleRate)
    {
        mSampleRate = sampleRate;
        mSustain = std::clamp(t.sustain, 0.0f, 1.0f);
        mRelease = std::max(t.release, kMinRelease);
        mDelayFrames = Frames(t.delay);
        mAttackFrames = Frames(t.attack);
        mHoldFrames = Frames(t.hold);
        mDecayCoeff = Coefficient(t.decay);
        mLevel = std::clamp(t.start, 0.0f, 1.0f);
        mAttackStep = mAttackFrames > 0 ? (1.0f - mLevel) / float(mAttackFrames) : 0.0f;
        mStage = mDelayFrames > 0 ? Stage::Delay : Stage::Attack;
        mCounter = mStage == Stage::Delay ? mDelayFrames : mAttackFrames;
        if (mStage == Stage::Delay)
            mLevel = 0.0f, mStartLevel = std::clamp(t.start, 0.0f, 1.0f);
        else
            mStartLevel = mLevel;
    }

    // Starts the release from the current level; `seconds` < 0 keeps the region's time.
    void Release(float seconds = -1.0f)
    {
        if (mStage == Stage::Done || mStage == Stage::Release)
        {
            if (seconds >= 0.0f && mStage == Stage::Release)
                mReleaseCoeff = std::min(mReleaseCoeff, Coefficient(std::max(seconds, kMinRelease)));
            return;
        }
        mStage = Stage::Release;
        mDistance = mLevel;
        mReleaseCoeff = Coefficient(seconds >= 0.0f ? std::max(seconds, kMinRelease) : mRelease);
    }

    float ReleaseTime() const { return mRelease; }
    bool IsReleased() const { return mStage == Stage::Release || mStage == Stage::Done; }
    bool IsDone() const { return mStage == Stage::Done; }
    // Holding a level that only a release can move.
    bool IsAtRest() const { return mStage == Stage::Sustain || mStage == Stage::Done; }
    float Level() const { return mLevel; }

    // Moves on `frames` frames (at least one) and returns the last value Render would have
    // given: a held level costs nothing.
    float Advance(int frames)
    {
        if (mStage == Stage::Sustain)
            return mLevel;
        constexpr int kChunk = 32; // rendered into the stack, a chunk at a time
        float scratch[kChunk];
        float last = 0.0f;
        for (int done = 0; done < frames; done += kChunk)
        {
            const int n = std::min(kChunk, frames - done);
            Render(scratch, n);
            last = scratch[n - 1];
        }
        return last;
    }

    // Fills `out` with `frames` envelope values.
    void Render(float* out, int frames)
    {
        int i = 0;
        while (i < frames)
        {
            switch (mStage)
            {
            case Stage::Delay:
                while (i < frames && mCounter > 0)
                    out[i++] = 0.0f, --mCounter;
                if (mCounter == 0)
                {
                    mStage = Stage::Attack;
                    mCounter = mAttackFrames;
                    mLevel = mStartLevel;
                }
                break;
            case Stage::Attack:
                while (i < frames && mCounter > 0)
                {
                    mLevel += mAttackStep;
                    out[i++] = mLevel;
                    --mCounter;
                }
                if (mCounter == 0)
                {
                    mLevel = 1.0f;
                    mStage = Stage::Hold;
                    mCounter = mHoldFrames;
                }
                break;
            case Stage::Hold:
                while (i < frames && mCounter > 0)
                    out[i++] = mLevel, --mCounter;
                if (mCounter == 0)
                    mStage = Stage::Decay, mDistance = double(mLevel) - double(mSustain);
                break;
            case Stage::Decay:
            {
                // The distance to the sustain level falls by the coefficient each frame. It is
                // held in double: a float recursion over thousands of frames drifts by its
                // roundings (-84 dB over a few seconds). Eight frames at a time, while the last
                // of them stays above the end: the per-frame recursion waits on itself.
                double distance = mDistance;
                const float sustain = mSustain;
                const double coefficient = mDecayCoeff;
                const float end = kSilence * (1.0f - sustain + kSilence);
                if (frames - i > 1)
                {
                    const PowerTable& p = Powers(mDecayCoeff);
                    while (frames - i >= kGroup && float(distance * p.stride) > end)
                    {
                        const Group values = sustain + float(distance) * p.floats;
                        std::memcpy(out + i, &values, sizeof values);
                        i += kGroup;
                        distance *= p.stride;
                    }
                    // A shorter rest (the last 4 frames of a 12-frame control period) takes the
                    // first of the same powers rather than the per-frame recursion.
                    const int rest = frames - i;
                    if (rest > 1 && rest < kGroup && float(distance * p.exact[rest - 1]) > end)
                    {
                        const Group values = sustain + float(distance) * p.floats;
                        std::memcpy(out + i, &values, sizeof(float) * std::size_t(rest));
                        i += rest;
                        distance *= p.exact[rest - 1];
                    }
                }
                float level = sustain + float(distance);
                while (i < frames)
                {
                    distance *= coefficient;
                    level = sustain + float(distance);
                    out[i++] = level;
                    if (level - sustain <= end)
                    {
                        // A decay to silence ends the note (a looped sample would otherwise
                        // hold its voice, inaudible, for as long as the key stays down).
                        level = sustain;
                        mStage = sustain > 0.0f ? Stage::Sustain : Stage::Done;
                        break;
                    }
                }
                mDistance = distance;
                mLevel = level;
                break;
            }
            case Stage::Sustain:
                std::fill(out + i, out + frames, mLevel);
                i = frames;
                break;
            case Stage::Release:
            {
                // As the decay, the distance being the level itself.
                double level = mDistance;
                const double coefficient = mReleaseCoeff;
                if (frames - i > 1)
                {
                    const PowerTable& p = Powers(mReleaseCoeff);
                    while (frames - i >= kGroup && float(level * p.stride) >= kSilence)
                    {
                        const Group values = float(level) * p.floats;
                        std::memcpy(out + i, &values, sizeof values);
                        i += kGroup;
                        level *= p.stride;
                    }
                    const int rest = frames - i;
                    if (rest > 1 && rest < kGroup && float(level * p.exact[rest - 1]) >= kSilence)
                    {
                        const Group values = float(level) * p.floats;
                        std::memcpy(out + i, &values, sizeof(float) * std::size_t(rest));
                        i += rest;
                        level *= p.exact[rest - 1];
                    }
                }
                while (i < frames)
                {
                    level *= coefficient;
                    out[i++] = float(level);
                    if (float(level) < kSilence)
                    {
                        mStage = Stage::Done;
                        break;
                    }
                }
                mDistance = level;
                mLevel = float(level);
                break;
            }
            case Stage::Done:
                std::fill(out + i, out + frames, 0.0f);
                i = frames;
                mLevel = 0.0f;
                break;
            }
        }
    }

private:
    enum class Stage
    {
        Delay,
        Attack,
        Hold,
        Decay,
        Sustain,
        Release,
        Done
    };

    // Frames of a decay or release computed side by side (GCC vectors: two SSE registers on
    // the baseline path).
    static constexpr int kGroup = 8;
    using Group = float __attribute__((vector_size(kGroup * sizeof(float))));

    // coefficient^1 .. coefficient^8, in double and as floats, for the stage's coefficient:
    // kept between calls, as a stage runs for thousands of control periods with one coefficient.
    struct PowerTable
    {
        float coefficient = -1.0f;
        double exact[kGroup] = {};
        double stride = 0.0; // exact[kGroup - 1]
        Group floats = {};
    };

    const PowerTable& Powers(float coefficient)
    {
        if (mPowers.coefficient != coefficient)
        {
            mPowers.coefficient = coefficient;
            double power = coefficient;
            for (int k = 0; k < kGroup; ++k)
            {
                mPowers.exact[k] = power;
                mPowers.floats[k] = float(power);
                power *= coefficient;
            }
            mPowers.stride = mPowers.exact[kGroup - 1];
        }
        return mPowers;
    }

    int Frames(float seconds) const { return static_cast<int>(std::clamp(seconds, 0.0f, 100.0f) * mSampleRate); }

    float Coefficient(float seconds) const
    {
        const float frames = std::max(1.0f, seconds * mSampleRate);
        return std::exp(std::log(kSilence) / frames);
    }

    Stage mStage = Stage::Done;
    float mSampleRate = 48000.0f;
    float mLevel = 0.0f;
    double mDistance = 0.0; // the decay's distance to the sustain level; the release's level
    float mStartLevel = 0.0f;
    float mSustain = 1.0f;
    float mRelease = kMinRelease;
    float mAttackStep = 0.0f;
    float mDecayCoeff = 0.0f;
    float mReleaseCoeff = 0.0f;
    int mDelayFrames = 0, mAttackFrames = 0, mHoldFrames = 0;
    int mCounter = 0;
    PowerTable mPowers;
};

} // namespace Quorvel::sfz
