#pragma once

#include <cmath>

namespace Quorvel::dsp {

// The host tempo to hand an inner LFO: a host that reports none (0, negative, not a number,
// infinite) would freeze, reverse or poison a tempo-synced phase for good, so the last usable
// tempo stands in for it. `last` starts at a plausible tempo and follows every usable one.
inline float UsableTempo(float tempo, float& last)
{
    if (std::isfinite(tempo) && tempo > 0.0f)
        last = tempo;
    return last;
}

} // namespace Quorvel::dsp
