#pragma once

#include "platform/sfz/SfzDescription.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::sfz {

// Voice filter: a trapezoidal state-variable filter, stable under fast cutoff modulation.
// One instance filters one channel.
class SfzVoiceFilter
{
public:
    void Reset() { mS1 = mS2 = 0.0f; }

    // Cutoff in Hz, resonance in dB (0 dB: Butterworth damping).
    void Configure(FilterType type, float cutoff, float resonanceDb, float sampleRate)
    {
        mType = type;
        const float fc = std::clamp(cutoff, 10.0f, 0.45f * sampleRate);
        mG = std::tan(float(M_PI) * fc / sampleRate);
        const float q = 0.70710678f * std::pow(10.0f, std::clamp(resonanceDb, 0.0f, 40.0f) / 20.0f);
        mK = 1.0f / q;
        mA1 = 1.0f / (1.0f + mG * (mG + mK));
        mA2 = mG * mA1;
        mA3 = mG * mA2;
        mOnePole = mG / (1.0f + mG);
    }

    float Process(float x)
    {
        switch (mType)
        {
        case FilterType::Lowpass1:
        case FilterType::Highpass1:
        {
            const float v = (x - mS1) * mOnePole;
            const float lp = v + mS1;
            mS1 = lp + v;
            return mType == FilterType::Lowpass1 ? lp : x - lp;
        }
        case FilterType::None:
            return x;
        default:
            break;
        }
        const float v3 = x - mS2;
        const float v1 = mA1 * mS1 + mA2 * v3;
        const float v2 = mS2 + mA2 * mS1 + mA3 * v3;
        mS1 = 2.0f * v1 - mS1;
        mS2 = 2.0f * v2 - mS2;
        switch (mType)
        {
        case FilterType::Lowpass2:
            return v2;
        case FilterType::Highpass2:
            return x - mK * v1 - v2;
        case FilterType::Bandpass2:
            return v1;
        default:
            return x - mK * v1;
        }
    }

private:
    FilterType mType = FilterType::None;
    float mG = 0, mK = 1, mA1 = 0, mA2 = 0, mA3 = 0, mOnePole = 0;
    float mS1 = 0, mS2 = 0;
};

// Peaking EQ band (the usual biquad cookbook form), transposed direct form II.
class SfzEqBand
{
public:
    void Reset() { mZ1 = mZ2 = 0.0f; }

    void Configure(float frequency, float bandwidthOctaves, float gainDb, float sampleRate)
    {
        const float f = std::clamp(frequency, 10.0f, 0.45f * sampleRate);
        const float a = std::pow(10.0f, std::clamp(gainDb, -96.0f, 24.0f) / 40.0f);
        const float w0 = 2.0f * float(M_PI) * f / sampleRate;
        const float s = std::sin(w0);
        const float bw = std::clamp(bandwidthOctaves, 0.01f, 4.0f);
        const float alpha = s * std::sinh(0.34657359f * bw * w0 / s);
        const float a0 = 1.0f + alpha / a;
        mB0 = (1.0f + alpha * a) / a0;
        mB1 = -2.0f * std::cos(w0) / a0;
        mB2 = (1.0f - alpha * a) / a0;
        mA1 = mB1;
        mA2 = (1.0f - alpha / a) / a0;
    }

    float Process(float x)
    {
        const float y = mB0 * x + mZ1;
        mZ1 = mB1 * x - mA1 * y + mZ2;
        mZ2 = mB2 * x - mA2 * y;
        return y;
    }

private:
    float mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
    float mZ1 = 0, mZ2 = 0;
};

} // namespace Quorvel::sfz
