#pragma once

// A recorded preset load: the whole state before the load and the whole state after it. Undo and
// redo bring one of them back through the preset browser's file load, as a preset of its own.

#include "jucequorvellib/src/Preset/PresetData.h"
#include "wrapperlib/src/Undo/UndoableChange.h"

#include <string>

namespace Quorvel::WrapperLib {

// What preset-load undo needs of the preset manager and its browser.
class IPresetUndoTarget
{
public:
    virtual ~IPresetUndoTarget() = default;
    // False while no preset browser controller exists: then no preset load can be replayed.
    virtual bool HasBrowserController() const = 0;
    // The current preset filled with the current parameter values.
    virtual JuceQuorvelLib::PresetData CapturePresetFromParameters() = 0;
    virtual const JuceQuorvelLib::PresetData& GetCurrentPreset() const = 0;
    virtual bool IsCurrentPresetModified() const = 0;
    virtual void MarkModified() = 0;
    // Writes the state as a preset file in this instance's own temporary folder; its path, or
    // empty when it could not be written.
    virtual std::string WriteTemporaryPresetFile(const JuceQuorvelLib::PresetData& preset) = 0;
    // Removes this instance's temporary folder, never another instance's.
    virtual void RemoveTemporaryPresetFiles() = 0;
    // The browser controller's load of a preset file as the current preset.
    virtual bool LoadPresetFromPath(int first, int second, const std::string& path, int loadKind, bool flag) = 0;
};

inline constexpr const char* kNoBrowserControllerMessage = "The preset Browser Controller hasn't been created yet";

class PresetUndoableChange final : public UndoableChange
{
public:
    // `description` replaces the default one when not empty.
    PresetUndoableChange(IPresetUndoTarget& target, bool modifiedBefore, JuceQuorvelLib::PresetData before,
                         JuceQuorvelLib::PresetData after, int part, const std::string& description = {},
                         bool modifiedAfter = false);

    // Throw std::runtime_error without a browser controller, and when the state cannot be
    // written or loaded.
    bool Redo() override;
    bool Undo() override;
    bool IsPresetChange() const override { return true; }
    std::size_t GetHeldBytes() const override { return mHeldBytes; }

    const JuceQuorvelLib::PresetData& GetBefore() const { return mBefore; }
    const JuceQuorvelLib::PresetData& GetAfter() const { return mAfter; }

    static std::size_t EstimateBytes(const JuceQuorvelLib::PresetData& preset);

private:
    void Restore(const JuceQuorvelLib::PresetData& state, bool modified);

    IPresetUndoTarget& mTarget;
    bool mModifiedBefore;
    bool mModifiedAfter;
    JuceQuorvelLib::PresetData mBefore;
    JuceQuorvelLib::PresetData mAfter;
    int mPart;
    std::size_t mHeldBytes;
};

} // namespace Quorvel::WrapperLib
