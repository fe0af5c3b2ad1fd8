#pragma once

// Loads a preset file into a preset manager: read, apply to the live parameters, make current.
// The plug-in's loader derives from it and moves the work to its own thread.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

class IPresetManager;
class IPresetParamWrapper;

class PresetLoader
{
public:
    struct PresetToLoadInfo
    {
        std::string mPath;
        unsigned mSlot = 0;
        int mOption = 0;
    };

    explicit PresetLoader(IPresetManager& manager) : mManager(manager) {}
    virtual ~PresetLoader() = default;

    // Reads the file (with the post-load fix-up) and hands it to the manager's LoadPreset. False,
    // with the current preset unchanged, when the file cannot be read or the load is refused.
    virtual bool Load(const PresetToLoadInfo& info);

    // Applies the preset's values to the live parameters of the slot.
    virtual bool LoadPreset(const PresetData& preset, unsigned slot, IPresetParamWrapper& wrapper, bool loadingMode,
                            int option);

protected:
    IPresetManager& mManager;
};

} // namespace Quorvel::JuceQuorvelLib
