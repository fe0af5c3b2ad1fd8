#pragma once

// Single and multi presets. A multi preset of the multi-slot host (ids 1, 50, 60) keeps the
// parameters of part n under the prefix "_Slotn_" in both maps, the part's own record at
// mSlotIds[n-1] and that part's own parts at mNestedSlotIds[n-1]. These functions move presets
// between the two forms in memory; a refused call logs why and leaves the record unchanged.

#include "jucequorvellib/src/Preset/PresetData.h"

#include "basictools/VersionNumber.h"

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Data entries whose name (after the slot prefix) starts with this hold a little-endian int32 in
// their first four bytes; part 2 stores it 20 higher than the single preset does.
inline constexpr const char* kHardwareMappedPrefix = "__HW_Mapped__";
inline constexpr int32_t kSecondSlotHardwareOffset = 20;

// The instrument ids that host multi presets.
bool IsMultiSlotHost(uint32_t instrumentId);
// A real two-part multi: mode multi, host id 60 or 1, both part instruments set.
bool IsCompleteTwoPartMulti(const PresetDataId& record);

bool ConvertPresetToPlexaroSlot(PresetData& preset, unsigned slot, int mode);
bool RemoveSlot(PresetData& preset, unsigned slot);
bool ConvertPlexaroSlotToPluginSingle(PresetData& preset, unsigned slot, bool keepHostName);
void ConvertPresetChildXToChildY(PresetData& preset, int sourcePart, int destinationPart);
bool ReplacePlexaroSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot);

unsigned GetSlotInstrumentId(const PresetData& preset, unsigned slot);
std::vector<unsigned> GetPresetInstrumentIds(const PresetData& preset);
std::string GetSlotInstrumentVersion(const PresetData& preset, unsigned slot);
VersionNumber GetSlotInstrumentVersionNumber(const PresetData& preset, int slot);
void FillSlotInstrumentInfo(PresetData& preset);
bool SetPlexaroDefaultFxSelectors(PresetData& preset);
bool UpdateVariationIndexFromParameter(PresetData& preset, int slot);
bool IsVariationIndexConsistent(const PresetData& preset, int slot);

// Files of class versions below 3 carry no part lists: give every part record one.
void EnsureSlotListsCoverSlots(PresetData& preset);

// Little-endian int32 stored in the first four bytes of a data entry; false when it is shorter.
bool ReadDataInt32(const std::string& value, int32_t& number);
std::string EncodeDataInt32(int32_t number);

} // namespace Quorvel::JuceQuorvelLib
