#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace Quorvel::bench
{

// The input the convolution benchmarks feed: `length` samples of uniform noise in [-0.5, 0.5),
// the same in every program and run.
inline std::vector<float> UniformNoise(std::size_t length)
{
    std::vector<float> noise(length);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (float& x : noise)
        x = uniform(random);
    return noise;
}

} // namespace Quorvel::bench
