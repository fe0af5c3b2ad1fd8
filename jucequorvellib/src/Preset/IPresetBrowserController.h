#pragma once

// What the preset manager asks of the preset browser: a narrow view of the browser controller,
// which owns the preset database.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;

    // Visible presets of the record's name, instrument and bank (and, when factoryTest is set,
    // of its factory flag).
    virtual int CountPresetsNamed(const PresetDataId& record, bool factoryTest) const = 0;
    // The file of a preset of that name (any instrument, any bank); empty when there is none.
    virtual std::string GetPresetPathFromName(const std::string& name) const = 0;
    virtual bool PackExists(const std::string& pack) const = 0;
    // The file of the preset the record names; empty when there is none.
    virtual std::string GetPresetPath(const PresetDataId& record) const = 0;
    virtual void UpdateSmartFilledControllers(bool refresh) = 0;
    virtual void OnPresetSaved(const PresetData& preset, const std::string& path) = 0;
    virtual void RefreshPresetList(bool option) = 0;

    // Told before a preset is saved and after one was loaded; nothing by default.
    virtual void OnPresetAboutToBeSaved(const PresetData& /*preset*/) {}
    virtual void OnPresetLoaded(const PresetData& /*preset*/) {}
    // The preset database file; its folder keeps the temporary presets. Empty when there is none.
    virtual std::string GetDatabasePath() const { return {}; }
    // The file of the entry the current playlist has selected (where a playlist preset is saved);
    // empty when no valid entry is selected.
    virtual std::string GetSelectedPlaylistEntryPath() const { return {}; }
};

} // namespace Quorvel::JuceQuorvelLib
