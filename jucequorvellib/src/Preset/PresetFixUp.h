#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

namespace Quorvel::JuceQuorvelLib {

// Parameter values closer than this compare equal: what a write and read-back may change.
inline constexpr float kPresetValueTolerance = 1e-5f;

// Equal main records, parameter values within the tolerance, equal data, part records and part
// lists. The first differing parameter value is logged (a's value first).
bool ArePresetsEqual(const PresetData& a, const PresetData& b);

} // namespace Quorvel::JuceQuorvelLib
