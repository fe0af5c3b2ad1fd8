#include "jucequorvellib/src/Preset/InstrumentSuccessors.h"

namespace Quorvel::JuceQuorvelLib {

const std::map<int, int> kInstrumentSuccessors = {
    {1, 60}, {3, 94}, {4, 72}, {6, 68}, {7, 58}, {8, 103}, {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73},
};

// Presets stored under a product's former display name are moved to its current one; every
// current name is a display name of a registry row.
const std::map<std::string, std::string> kInstrumentNameChanges = {
    {"Dunmore Delay", "Glasshelm Delay"},
    {"Pedal Yard Rack", "Pedalyard"},
    {"Veilwood Choir", "Veilwood Voices"},
};

} // namespace Quorvel::JuceQuorvelLib
