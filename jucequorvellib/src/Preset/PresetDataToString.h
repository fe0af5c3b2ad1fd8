#pragma once

#include <string>

namespace Quorvel::JuceQuorvelLib {

class PresetDataId;

// One-line description of a preset record for log messages.
std::string PresetDataToString(const PresetDataId& id);

} // namespace Quorvel::JuceQuorvelLib
