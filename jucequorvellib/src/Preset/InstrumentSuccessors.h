#pragma once

#include <map>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// Instrument id -> id of the generation that superseded it. One step only: never follow it
// transitively (16 -> 28 although 28 was itself superseded by 73).
extern const std::map<int, int> kInstrumentSuccessors;
// Former display name -> current display name of renamed products.
extern const std::map<std::string, std::string> kInstrumentNameChanges;

} // namespace Quorvel::JuceQuorvelLib
