#pragma once

// Factory preset files are never rewritten, so their favourite flag lives in a side file:
// <presets root>/FactoryEdit/<instrument>/<Factory or User>/<bank>/<preset>.info, where the bank
// "Vintage Factory" shares the side files of "Factory".

#include "jucequorvellib/src/Preset/PresetData.h"

#include <filesystem>

namespace Quorvel::JuceQuorvelLib {

// The side file of a preset file, or an empty path when the preset path has too few folders.
std::filesystem::path GetFactoryPresetFavoritePath(const std::filesystem::path& presetPath);

// Sets the record's flag from the side file; a missing or damaged side file changes nothing.
void ReadFactoryPresetFavorite(const std::filesystem::path& presetPath, PresetDataId& record);
// Writes the record's flag through a temporary file; false when it could not be written.
bool WriteFactoryPresetFavorite(const std::filesystem::path& presetPath, const PresetDataId& record);

} // namespace Quorvel::JuceQuorvelLib
