#pragma once

#include "engine/dsp/Smoother.h"

namespace Quorvel::dsp {

// One-pole low-pass smoother: within `time` seconds it covers about 99.3 % (1 - e^-5) of a step,
// and it settles exactly on the target once the remaining move is below epsilon.
class SmootherLPF : public Smoother<double>
{
public:
    float Tick() override;
    void SetTarget(float value) override;
    void UpdateCoefficients() override;
    // At its target: ticking moves nothing.
    bool IsAtRest() const { return mCurrent == mTarget; }
    // The glide of `frames` per-sample ticks in closed form: frame j is T + (V - T) a^j, snapped
    // to T once the remaining distance is below the threshold scaled to the per-step form. Leaves
    // the smoother at the last frame's value.
    void WriteRamp(float* ramp, unsigned frames);
    // `frames` successive Ticks of this class into `ramp`, the same values to the bit, without a
    // call per sample; a smoother at rest fills its target. Not for a subclass that ticks
    // another way (SmootherInterpLPF).
    void TickBlock(float* ramp, unsigned frames)
    {
        if (IsAtRest())
        {
            const auto value = static_cast<float>(mTarget);
            for (unsigned j = 0; j < frames; ++j)
                ramp[j] = value;
            return;
        }
        const double goal = mTarget;
        for (unsigned j = 0; j < frames; ++j)
        {
            StepToward(goal);
            ramp[j] = static_cast<float>(mCurrent);
        }
    }

    double mTime = 0.01;           // seconds to come within e^-5 of a step
    unsigned mSamplesPerTick = 1;  // block size when ticked per block, 1 when ticked per sample
    double mSampleRate = 0.0;
    double mCoefficient = 1.0;     // 1 - a (derived)
    double mInvOneMinusA = 1.0;    // 1 / (1 - a) (derived)
    double mA4 = 0.0;              // a^4 (derived)
    double mEpsilon = 1e-20;       // settling threshold
    double mA = 0.0;               // per-tick decay a (derived)

protected:
    static double EpsilonFor(double target);
    // One low-pass step toward `goal`.
    void StepToward(double goal)
    {
        const double c = (goal - mCurrent) * mCoefficient;
        if (c < mEpsilon && c > -mEpsilon)
            mCurrent = goal;
        else
            mCurrent += c;
    }
};

} // namespace Quorvel::dsp
