#pragma once

#include "engine/dsp/AlignedFloatVector.h"

#include <cstddef>
#include <vector>

namespace Quorvel::dsp
{
// The amplifier's spring-tank impulse response: 144,000 mono samples at 44,100 Hz (3.27 s).
// Rendered once, on first use, from a model of two springs (dispersive all-pass chains inside
// feedback loops: chirped echoes and the characteristic drip) and kept read-only for the life of
// the library. Deterministic: the same samples on every run. Built off the audio thread (the
// reverb's impulse build asks for it); thread-safe through the static's one-time guard.
const std::vector<float>& SpringTankImpulse();

// The impulse as a convolution reverb's build turns it into an engine running at `ratio` times
// kSpringImpulseRate: converted to that rate and scaled by 1 / ratio, sample for sample what the
// build itself would make. Made once per ratio for the whole process (the first caller pays for
// the converter, some 10 MB of filter tables for a moment) and kept read-only, so that every
// amplifier of every instance hands its tank the same samples without converting them again.
const dsp::AlignedFloatVector& SpringTankImpulseAt(double ratio);

inline constexpr std::size_t kSpringImpulseLength = 144000;
inline constexpr float kSpringImpulseRate = 44100.0f;
} // namespace Quorvel::dsp
