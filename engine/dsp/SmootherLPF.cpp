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

} // namespace Quorvel::dsp
