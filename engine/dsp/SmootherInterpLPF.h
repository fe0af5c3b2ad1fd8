#pragma once

#include "engine/dsp/SmootherLPF.h"

namespace Quorvel::dsp {

// Ramps a new target linearly over `mRampLength` ticks (the module's block length) and low-pass
// filters the ramp, so that gains change without zipper noise and without a corner at the start.
class SmootherInterpLPF : public SmootherLPF
{
public:
    float Tick() override;
    void SetTarget(float value) override;
    void JumpTo(float value) override;
    void SetCurrentAndTarget(float current, float target) override;
    void UpdateCoefficients() override;

    // Writes `count` successive ticks (output 16-byte aligned) in closed form.
    void ProcessBlock(float* output, unsigned count);
    // Resting at `value` with no ramp under way.
    bool IsSettledAt(double value) const { return IsAtRest() && mTarget == value && mRampPosition == 0.0; }

    unsigned mRampLength = 1;
    double mInvRampLength = 1.0;
    unsigned mRampCounter = 0;
    double mRampIncrement = 0.0;
    double mRampPosition = 0.0;

private:
    unsigned RampEnd() const { return mRampLength > 0 ? mRampLength - 1 : 0; }
    // Samples [0, count) toward a fixed goal from the current value, in closed form.
    void SettleBlock(float* output, unsigned count, double goal);
};

} // namespace Quorvel::dsp
