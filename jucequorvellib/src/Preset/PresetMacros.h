#pragma once

// Cleaning of a preset record: macro entries of one part or of the whole preset, macro names,
// reserved state entries and the taxonomy fields. All work on one record in memory.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

inline constexpr unsigned kMacroCount = 4;
inline constexpr unsigned kMacroDestinationCount = 36;
inline constexpr unsigned kMacroEnvelopePointCount = 32;
inline constexpr unsigned kMappingEntryCount = 20;

// Part prefix of part `part` of the record's instrument: empty for part 0 and for single-part
// instruments.
std::string GetMacroPartPrefix(const PresetData& preset, int part);
// The part of a host preset that holds its single instrument (0 for everything else).
int GetMacroNamePart(const PresetData& preset);

bool ErasePresetEntries(PresetData& preset, const std::vector<std::string>& parameterNames,
                        const std::vector<std::string>& dataNames);
// macroIndex counts from 0.
bool RemoveMacrosParameters(PresetData& preset, int part, bool keepAssigned, unsigned macroIndex, bool onlyThisMacro);
bool ResetMacroNames(PresetData& preset, unsigned macroIndex, bool onlyThisMacro);
bool ReformatMacroNames(PresetData& preset);
bool RemoveReservedStateEntries(PresetData& preset);
bool PruneCharacteristics(PresetDataId& record);
bool SetTypeFromSubtype(PresetDataId& record);

} // namespace Quorvel::JuceQuorvelLib
