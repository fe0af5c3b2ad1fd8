#pragma once

#include <cmath>
#include <cstdint>

namespace Quorvel::WrapperLib {

// The last guard between the engines and the host: samples up to +8 dB pass unchanged, louder
// ones bend on a parabola (slope 1 at +8 dB, slope 0 at its top) into a hard ceiling of +12 dB.
struct SafetyClip
{
    static constexpr float kKnee = 2.5118864f;    // +8 dB
    static constexpr float kTop = 5.4502573f;     // where the parabola flattens
    static constexpr float kCeiling = 3.9810717f; // +12 dB
    static constexpr float kSquare = -0.17016234f;
    static constexpr float kLinear = 1.854857f;
    static constexpr float kOffset = -1.0736517f;

    static float Sample(float x)
    {
        const float magnitude = std::fabs(x);
        if (!(magnitude > kKnee))
            return x;
        const float sign = x < 0.0f ? -1.0f : 1.0f;
        if (magnitude >= kTop)
            return kCeiling * sign;
        return kSquare * sign * x * x + kLinear * x + kOffset * sign;
    }

    // Four samples at a time: a group below the knee is left untouched.
    static void Block(float* samples, std::uint32_t count)
    {
        std::uint32_t i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const float peak = std::fmax(std::fmax(std::fabs(samples[i]), std::fabs(samples[i + 1])),
                                         std::fmax(std::fabs(samples[i + 2]), std::fabs(samples[i + 3])));
            if (peak > kKnee)
                for (std::uint32_t k = i; k < i + 4; ++k)
                    samples[k] = Sample(samples[k]);
        }
        for (; i < count; ++i)
            samples[i] = Sample(samples[i]);
    }
};

} // namespace Quorvel::WrapperLib
