#include "engine/dsp/SmootherInterpLPF.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

void SmootherInterpLPF::UpdateCoefficients()
{
    SmootherLPF::UpdateCoefficients();
    mInvRampLength = 1.0 / static_cast<double>(std::max(mRampLength, 1u));
}

void SmootherInterpLPF::SetTarget(float value)
{
    const double x = value;
    if (x == mRampPosition)
        return;
    mTarget = x;
    mRampCounter = 0;
    mRampIncrement = (x - mRampPosition) * mInvRampLength;
    mEpsilon = EpsilonFor(x);
}

void SmootherInterpLPF::JumpTo(float value)
{
    mTarget = mCurrent = mRampPosition = value;
    mRampCounter = RampEnd();
    mRampIncrement = 0.0;
}

void SmootherInterpLPF::SetCurrentAndTarget(float current, float target)
{
    const double c = current;
    const double t = target;
    if (c != t)
    {
        mEpsilon = EpsilonFor(t);
        mRampCounter = 0;
        mRampIncrement = (t - c) * mInvRampLength;
        mTarget = t;
    }
    else
    {
        mRampCounter = RampEnd();
        mRampIncrement = 0.0;
        mTarget = c;
    }
    mCurrent = mRampPosition = c;
}

float SmootherInterpLPF::Tick()
{
    if (mRampCounter < RampEnd())
    {
        ++mRampCounter;
        mRampPosition += mRampIncrement;
    }
    else
    {
        mRampPosition = mTarget;
    }
    StepToward(mRampPosition);
    return static_cast<float>(mCurrent);
}

void SmootherInterpLPF::SettleBlock(float* output, unsigned count, double goal)
{
    // Sample k is goal + (y0 - goal) a^k; the tick rule settles once a step would be below
    // epsilon, that is once the deviation is below epsilon * a / (1 - a).
    const double threshold = mEpsilon * mA * mInvOneMinusA;
    double deviation = mCurrent - goal;
    for (unsigned k = 0; k < count; ++k)
    {
        deviation *= mA;
        if (std::fabs(deviation) < threshold)
            deviation = 0.0;
        output[k] = static_cast<float>(goal + deviation);
    }
    mCurrent = goal + deviation;
}

void SmootherInterpLPF::ProcessBlock(float* output, unsigned count)
{
    if (count == 0)
        return;
    const unsigned rampEnd = RampEnd();
    if (mCurrent == mTarget && (mRampCounter >= rampEnd || mRampPosition == mTarget))
    {
        std::fill(output, output + count, static_cast<float>(mTarget));
        mRampPosition = mTarget;
        return;
    }

    unsigned done = 0;
    if (mRampCounter < rampEnd)
    {
        // The ramp moves for (rampEnd - counter) more ticks and lands on the target at the tick
        // after; a block shorter than that leaves the ramp running into the next block.
        const unsigned rampTicks = rampEnd - mRampCounter + 1;
        const unsigned m = std::min(count, rampTicks);
        const double r0 = mRampPosition;
        const double inc = mRampIncrement;
        const double lag = mA * inc * mInvOneMinusA;
        const double threshold = mEpsilon * mA * mInvOneMinusA;
        double decay = mCurrent - r0 + lag; // (y0 - r0 + L) a^k
        double y = mCurrent;
        for (unsigned k = 1; k <= m; ++k)
        {
            decay *= mA;
            double deviation = decay - lag;
            if (std::fabs(deviation) < threshold)
                deviation = 0.0;
            const double ramp = (k == rampTicks) ? mTarget : r0 + static_cast<double>(k) * inc;
            y = ramp + deviation;
            output[k - 1] = static_cast<float>(y);
        }
        mCurrent = y;
        if (m == rampTicks)
        {
            mRampCounter = rampEnd;
            mRampPosition = mTarget;
        }
        else
        {
            mRampCounter += m;
            mRampPosition = r0 + static_cast<double>(m) * inc;
        }
        done = m;
    }
    if (done < count)
    {
        mRampPosition = mTarget;
        SettleBlock(output + done, count - done, mTarget);
    }
}

} // namespace Quorvel::dsp
