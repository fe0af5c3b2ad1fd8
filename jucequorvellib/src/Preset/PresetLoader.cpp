#include "jucequorvellib/src/Preset/PresetLoader.h"

#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetLog.h"

#include <chrono>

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
    const std::string description = PresetDataToString(preset.mId);
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        PRESET_LOG_LOCATED(CLog::kError, "LoadPreset", "can not load a preset that has no bank nor preset name : ",
                           description);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    PresetData applied = preset; // the wrapper may bring the copy's versions up to date
    const bool ok = wrapper.ApplyPresetToSlot(applied, slot, 0);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    PresetLog::Plain(CLog::kDebug, "PresetLoader::LoadPreset ", description, " : ", elapsed.count(), " ms");
    return ok;
}

} // namespace Quorvel::JuceQuorvelLib
