#include "engine/dsp/CombReflection.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp
{
CombReflection::CombReflection() : mLine(kMaxLength + 1, 0.0f) {}

void CombReflection::Set(float frequency, float feedback, float mix)
{
    mFrequency = frequency;
    mFeedback = feedback;
    mMix = mix;
    UpdateLength();
}

void CombReflection::SetSampleRate(float sampleRate)
{
    mSampleRate = sampleRate;
    UpdateLength();
}

void CombReflection::UpdateLength()
{
    // At least one position: a zero length would read and write outside the line.
    const double length = mFrequency > 0.0f ? std::round(static_cast<double>(mSampleRate) * (1.0 / mFrequency)) : 1.0;
    mLength = static_cast<int>(std::clamp(std::isnan(length) ? 1.0 : length, 1.0, static_cast<double>(kMaxLength)));
}

void CombReflection::Clear()
{
    std::fill(mLine.begin(), mLine.end(), 0.0f);
    mReadPosition = 0;
}

void CombReflection::Process(float* buffer, unsigned n)
{
    float* line = mLine.data();
    int position = mReadPosition;
    const float dry = 1.0f - mMix;
    for (unsigned i = 0; i < n; ++i)
    {
        if (position == 0)
            position = mLength;
        const float x = buffer[i];
        const float s = line[position];
        buffer[i] = s * mMix + x * dry;
        line[position] = s * mFeedback + x;
        --position;
    }
    mReadPosition = position;
}
} // namespace Quorvel::dsp
