#include "engine/dsp/SmootherSRL.h"

namespace Quorvel::dsp {

void SmootherSRL::UpdateCoefficients()
{
    // A rate or time of 0 gives an infinite step: the next tick lands on the target.
    mStep = static_cast<float>((static_cast<double>(mRange) * mSamplesPerTick) /
                               (static_cast<double>(mSampleRate) * mTime));
}

float SmootherSRL::Tick()
{
    if (mCurrent == mTarget)
        return mCurrent;
    const float d = mTarget - mCurrent;
    if (d > mStep)
        mCurrent += mStep;
    else if (d > -mStep)
        mCurrent = mTarget;
    else
        mCurrent -= mStep;
    return mCurrent;
}

void SmootherSRL::ProcessBlock(float* output, unsigned count)
{
    if (count == 0)
        return;
    const float target = mTarget;
    if (mCurrent == target)
    {
        for (unsigned i = 0; i < count; ++i)
            output[i] = target;
        return;
    }
    const float current = mCurrent;
    const float d = target - current;
    if (d > 0.0f)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            const float moved = mStep * static_cast<float>(i + 1);
            output[i] = moved < d ? current + moved : target;
        }
    }
    else
    {
        for (unsigned i = 0; i < count; ++i)
        {
            const float moved = mStep * static_cast<float>(i + 1);
            output[i] = d < -moved ? current - moved : target;
        }
    }
    mCurrent = output[count - 1];
}

} // namespace Quorvel::dsp
