#pragma once

#include <algorithm>
#include <cstdint>

namespace Quorvel::dsp {

// True when every sample of the block is exactly zero: what the modules that sleep through
// silence test before skipping their work.
inline bool IsAllZero(const float* samples, uint32_t frames)
{
    return std::all_of(samples, samples + frames, [](float v) { return v == 0.0f; });
}

} // namespace Quorvel::dsp
