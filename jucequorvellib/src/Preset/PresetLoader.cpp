#include "jucequorvellib/src/Preset/PresetLoader.h"

#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"

namespace Quorvel::JuceQuorvelLib {

bool PresetLoader::Load(const PresetToLoadInfo& info)
{
    PresetData preset;
    if (!ReadPresetFile(info.mPath, preset, kCheckAgainstFileSystem | kPostLoadFixUp))
        return false;
    return mManager.LoadPreset(preset, info);
}

bool PresetLoader::LoadPreset(const PresetData& preset, unsigned slot, IPresetParamWrapper& wrapper, bool, int)
{
    wrapper.LoadSlotFromPreset(preset, slot, 0);
    for (const unsigned id : wrapper.GetSlotParameterIds(slot, 0))
        wrapper.LoadParameterFromPreset(preset, id, 0);
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
