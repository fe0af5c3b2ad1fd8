#pragma once

#include <array>
#include <cstdint>

namespace Quorvel::JuceQuorvelLib {

// The largest blur radius: the size of the multiplier and shift tables less one.
constexpr int kStackBlurMaxRadius = 254;

// The Stack Blur tables: multiplier[r] / 2^shift[r] is just above 1 / (r + 1)^2, so that a
// triangle-weighted sum of 8-bit values scales back into 8 bits with one multiply and one shift.
struct StackBlurTables
{
    std::array<std::uint16_t, kStackBlurMaxRadius + 1> multiplier{};
    std::array<std::uint8_t, kStackBlurMaxRadius + 1> shift{};
};
const StackBlurTables& GetStackBlurTables();

// The radius a shadow blurs with: 1 blurs like 2 (radius 1 is visibly too sharp), the tables cap it.
int ClampStackBlurRadius(int radius);

// Blurs a one-channel 8-bit image in place, rows first and then columns. Each value becomes the
// sum of its 2r + 1 neighbours weighted r + 1 - |distance|, scaled by the tables; neighbours
// beyond an edge repeat the edge value. The radius is clamped first (ClampStackBlurRadius), and
// the cost per pixel does not depend on it. `stride` is the distance in bytes between rows.
void StackBlurSingleChannel(std::uint8_t* pixels, int width, int height, int stride, int radius);

} // namespace Quorvel::JuceQuorvelLib
