#pragma once

#include "support/ModuleRunner.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Quorvel::test {

// The delay of an impulse response in samples, as its first moment: for a delay line read
// through an all-pass interpolator the response sums to 1 and its first moment is the
// fractional delay itself, however long the interpolator rings.
inline double Centroid(const std::vector<float>& response, std::size_t begin, std::size_t end)
{
    double sum = 0.0, moment = 0.0;
    for (std::size_t i = begin; i < end && i < response.size(); ++i)
    {
        sum += response[i];
        moment += static_cast<double>(i - begin) * response[i];
    }
    return sum != 0.0 ? moment / sum : -1.0;
}

// A runner with only the audio inputs connected (the modulation inputs read as absent).
inline void AudioInputsOnly(ModuleRunner& runner, unsigned inputCount)
{
    for (unsigned i = 2; i < inputCount; ++i)
        runner.SetInputActive(i, false);
}

} // namespace Quorvel::test
