#pragma once

// Preset-load undo over the preset manager: states are captured from the live parameters and
// replayed as temporary preset files that the preset browser loads. Each instance keeps its
// temporary files in a folder of its own, so removing them never touches another instance's.

#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Undo/PresetUndoableChange.h"

#include <filesystem>
#include <string>

namespace Quorvel::WrapperLib {

// The preset browser's load of a preset file (the browser controller implements it).
class IPresetPathLoader
{
public:
    virtual ~IPresetPathLoader() = default;
    virtual bool LoadPresetFromPath(int first, int second, const std::string& path, int loadKind, bool flag) = 0;
};

class PresetManagerUndoTarget final : public IPresetUndoTarget
{
public:
    // `tempRoot`: where the instances' folders live; empty = the presets folder's "tmp/undo".
    PresetManagerUndoTarget(JuceQuorvelLib::IPresetManager& manager, IPresetPathLoader* loader,
                            std::filesystem::path tempRoot = {});
    ~PresetManagerUndoTarget() override;
    PresetManagerUndoTarget(const PresetManagerUndoTarget&) = delete;
    PresetManagerUndoTarget& operator=(const PresetManagerUndoTarget&) = delete;

    void SetLoader(IPresetPathLoader* loader) { mLoader = loader; }

    bool HasBrowserController() const override { return mLoader != nullptr; }
    JuceQuorvelLib::PresetData CapturePresetFromParameters() override;
    const JuceQuorvelLib::PresetData& GetCurrentPreset() const override { return mManager.GetCurrentPreset(); }
    bool IsCurrentPresetModified() const override { return mManager.IsCurrentPresetModified(); }
    void MarkModified() override { mManager.MarkEditedPart(0); }
    std::string WriteTemporaryPresetFile(const JuceQuorvelLib::PresetData& preset) override;
    void RemoveTemporaryPresetFiles() override;
    bool LoadPresetFromPath(int first, int second, const std::string& path, int loadKind, bool flag) override;

    const std::filesystem::path& GetTemporaryFolder() const { return mFolder; }

private:
    JuceQuorvelLib::IPresetManager& mManager;
    IPresetPathLoader* mLoader;
    std::filesystem::path mFolder;
    unsigned mFileCounter = 0;
};

} // namespace Quorvel::WrapperLib
