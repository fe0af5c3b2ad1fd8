#pragma once

#include <array>

namespace Quorvel::dsp {

// One cycle of the instrument's tremolo wave, 2048 samples, read by both tremolo LFOs: an
// asymmetric, nearly cosine-shaped wave whose maximum 1.0 sits at sample 41 and minimum
// -0.9959981 at sample 1082. The last sample repeats the first, so the cycle spans 2047 steps.
// Built on first use (thread-safe) and kept for the life of the library.
const std::array<float, 2048>& TremoloWaveform();

} // namespace Quorvel::dsp
