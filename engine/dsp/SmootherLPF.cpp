#include "engine/dsp/SmootherLPF.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

double SmootherLPF::EpsilonFor(double target)
{
    return std::max(std::fabs(target) * 1e-12, 1e-20);
}

void SmootherLPF::UpdateCoefficients()
{
    // e^(-5 * samples per tick / (time * rate)); a time or rate of 0 gives a = 0 (jump).
    mA = std::exp(static_cast<double>(mSamplesPerTick) / (mTime * -0.2 * mSampleRate));
    mCoefficient = 1.0 - mA;
    mInvOneMinusA = 1.0 / mCoefficient;
    mA4 = mA * mA * mA * mA;
}

void SmootherLPF::SetTarget(float value)
{
    const double x = value;
    if (x != mTarget)
    {
        mTarget = x;
        mEpsilon = EpsilonFor(x);
    }
}

float SmootherLPF::Tick()
{
    StepToward(mTarget);
    return static_cast<float>(mCurrent);
}

void SmootherLPF::WriteRamp(float* ramp, unsigned frames)
{
    const double target = mTarget;
    if (mCurrent == target)
    {
        std::fill(ramp, ramp + frames, static_cast<float>(target));
        return;
    }
    const double p = mA;
    const double d = mCurrent - target;
    const double snap = p < 1.0 ? mEpsilon * p / (1.0 - p) : 0.0;
    double pj = 1.0;
    double value = target;
    for (unsigned j = 0; j < frames; ++j)
    {
        pj *= p;
        const double offset = d * pj;
        value = std::fabs(offset) < snap ? target : target + offset;
        ramp[j] = static_cast<float>(value);
    }
    mCurrent = value;
}

} // namespace Quorvel::dsp
