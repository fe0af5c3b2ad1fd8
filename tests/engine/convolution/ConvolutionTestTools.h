#pragma once

#include "engine/dsp/AlignedAllocator.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Quorvel::test
{

// A decaying noise impulse response, the shape of a room's tail.
inline simd::aligned_vector<float> NoiseImpulse(std::size_t length, unsigned seed, double decaySeconds = 0.3,
                                                double rate = 48000.0)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    simd::aligned_vector<float> ir(length);
    for (std::size_t i = 0; i < length; ++i)
        ir[i] = noise(random) * static_cast<float>(std::exp(-static_cast<double>(i) / (decaySeconds * rate)));
    return ir;
}

// y = x * h in double precision, over the length of y; only the non-zero samples of x cost.
inline std::vector<double> DirectConvolution(const std::vector<float>& x, const simd::aligned_vector<float>& h,
                                             std::size_t length)
{
    std::vector<double> y(length, 0.0);
    for (std::size_t n = 0; n < x.size() && n < length; ++n)
    {
        if (x[n] == 0.0f)
            continue;
        const std::size_t count = std::min(h.size(), length - n);
        for (std::size_t k = 0; k < count; ++k)
            y[n + k] += static_cast<double>(x[n]) * h[k];
    }
    return y;
}

// Error energy relative to the reference's, in dB.
inline double RelativeErrorDb(const std::vector<float>& actual, const std::vector<double>& expected)
{
    double error = 0.0, reference = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const double d = (i < actual.size() ? actual[i] : 0.0) - expected[i];
        error += d * d;
        reference += expected[i] * expected[i];
    }
    if (reference == 0.0)
        return error == 0.0 ? -400.0 : 400.0;
    return 10.0 * std::log10(std::max(error, 1e-300) / reference);
}

} // namespace Quorvel::test
