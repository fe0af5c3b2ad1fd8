#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The named colours a `lookandfeel` element may set on a look and feel, and the JUCE colour ids
// each one drives.
const std::vector<std::pair<std::string, std::vector<int>>>& CustomisableColours();
// The colour ids of a name, or null when the name drives none.
const std::vector<int>* FindCustomisableColour(const std::string& name);

} // namespace Quorvel::JuceQuorvelLib
