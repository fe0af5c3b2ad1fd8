#include "jucequorvellib/src/Preset/InstrumentSuccessors.h"

namespace Quorvel::JuceQuorvelLib {

const std::map<int, int> kInstrumentSuccessors = {
    {1, 60}, {3, 94}, {4, 72}, {6, 68}, {7, 58}, {8, 103}, {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73},
};

// The renamed products are other products of the maker, whose names this plug-in does not carry.
const std::map<std::string, std::string> kInstrumentNameChanges = {};

} // namespace Quorvel::JuceQuorvelLib
