#pragma once

#include <array>

namespace Quorvel::VozarOduEngine {

// The rack's tempo-synced note values in whole notes (a whole note lasts 240 / BPM seconds),
// ascending: straight, triplet and dotted values from 1/32 to 8. The tempo-synced effects of the
// pedal slots step over it; it is read-only and shared by every rack.
inline constexpr std::array<float, 25> kTempoSyncTable = {
    1.0f / 32.0f, 1.0f / 24.0f, 3.0f / 64.0f, 1.0f / 16.0f, 1.0f / 12.0f, 3.0f / 32.0f, 1.0f / 8.0f,
    1.0f / 6.0f,  3.0f / 16.0f, 1.0f / 4.0f,  1.0f / 3.0f,  3.0f / 8.0f,  1.0f / 2.0f,  2.0f / 3.0f,
    3.0f / 4.0f,  1.0f,         4.0f / 3.0f,  3.0f / 2.0f,  2.0f,         8.0f / 3.0f,  3.0f,
    4.0f,         16.0f / 3.0f, 6.0f,         8.0f};

} // namespace Quorvel::VozarOduEngine
