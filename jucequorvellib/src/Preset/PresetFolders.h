#pragma once

// Where presets live on disk outside any manager: the presets folder, its temporary folder, the
// default-preset file, and the hidden-mode marker files of the sound-design tools.

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <filesystem>
#include <string>

namespace Quorvel::JuceQuorvelLib {

inline constexpr const char* kSoundDesignMarkerName = "sounddesignmode.txt";
inline constexpr const char* kValidatorMarkerName = "validatormode.txt";

// <resources parent>/preset when it exists (data/preset in a working copy), else
// <program data>/Quorvel/Presets when that exists, else the first, created.
std::string GetPresetsFolder();

// Deletes <presets folder>/tmp with everything in it. False when there was nothing to delete;
// throws std::filesystem::filesystem_error when the folder cannot be examined or removed.
bool RemoveTmpFolder();

struct ToolModes
{
    bool mSoundDesignMode = false;
    bool mFactoryEditing = false;
    bool mValidatorMode = false;
};

// The marker folder: <program data>/Quorvel.
std::filesystem::path GetToolModeMarkerFolder();
// A sound-design marker turns sound-design mode on, and factory editing unless its first
// character is '0'; validator mode counts only without it.
ToolModes ReadToolModeMarkers(const std::filesystem::path& markerFolder);
ToolModes ReadToolModeMarkers();
// Rewrites the sound-design marker with "1" or "0" (atomically); false when it cannot be written.
bool WriteFactoryEditingMarker(const std::filesystem::path& markerFolder, bool enabled);

// <resources parent>/tmp/defaultpreset.pref. Products of the effects category keep one file per
// instance, named after it (separators in the name are replaced, so it stays in that folder).
std::string GetDefaultPresetPath(const std::string& instanceName, int productCategory = kHarloweCategory);

} // namespace Quorvel::JuceQuorvelLib
