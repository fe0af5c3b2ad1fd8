#pragma once

#include "engine/dsp/SmootherLPF.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::VozarOduEngine {

// A slot's "Wet" knob on its way to the mix controls it drives: a one-pole glide of 50 ms,
// stepped once per block (the mixes smooth per sample themselves), so a knob turn or an
// automation step reaches them without a zipper, and they are written only while it moves.
class SlotWetGlide
{
public:
    static constexpr float kSeconds = 0.05f;

    SlotWetGlide()
    {
        mSmoother.mTime = kSeconds;
        mSmoother.mSamplesPerTick = 1;
        mSmoother.mSampleRate = 0.0;
        mSmoother.mEpsilon = 1e-12;
        mSmoother.JumpTo(0.0f);
    }

    // A knob value from outside its travel (or not a number) would carry into the mixes and
    // stay there.
    static float Clamp(float wet) { return std::isfinite(wet) ? std::clamp(wet, 0.0f, 1.0f) : 0.0f; }

    // One step spans the largest block.
    void SetSampleRate(unsigned maxBlockSize, float sampleRate)
    {
        mSmoother.mSamplesPerTick = std::max(maxBlockSize, 1u);
        mSmoother.mSampleRate = static_cast<double>(sampleRate);
        mSmoother.UpdateCoefficients();
    }

    void SetTarget(float wet)
    {
        if (static_cast<double>(wet) != mSmoother.mTarget)
            mSmoother.SetTarget(wet);
    }
    void JumpTo(float wet) { mSmoother.JumpTo(wet); }
    bool IsMoving() const { return mSmoother.mCurrent != mSmoother.mTarget; }
    // One block's step; true when the value moved, so the mixes need it.
    bool Step()
    {
        if (!IsMoving())
            return false;
        mSmoother.Tick();
        return true;
    }

    float Current() const { return static_cast<float>(mSmoother.mCurrent); }
    double CurrentExact() const { return mSmoother.mCurrent; }
    double Target() const { return mSmoother.mTarget; }

private:
    dsp::SmootherLPF mSmoother;
};

} // namespace Quorvel::VozarOduEngine
