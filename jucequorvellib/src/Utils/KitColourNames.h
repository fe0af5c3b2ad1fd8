#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The GUI kit's named colours (black, red, cornflowerblue...) without the kit: the name is
// trimmed and compared without regard to ASCII case, as the kit does. Kept free of JUCE so the
// colour syntax of the GUI description parses headless and in tools.
std::optional<std::uint32_t> FindKitColourForName(std::string_view name);

// Every name of the table (for the test that holds it against the kit).
std::vector<std::string_view> KitColourNames();

} // namespace Quorvel::JuceQuorvelLib
