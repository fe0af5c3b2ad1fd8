#include "wrapperlib/src/Undo/PresetUndoableChange.h"

#include <stdexcept>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;
using JuceQuorvelLib::PresetDataId;

namespace {

// The load kind of a whole-state load through the browser.
constexpr int kLoadKindWholeState = 3;

std::size_t EstimateRecordBytes(const PresetDataId& record)
{
    std::size_t bytes = sizeof(PresetDataId) + record.mName.size() + record.mPackName.size();
    for (const auto& [key, value] : record.mMetadata)
        bytes += key.size() + value.size() + 64;
    return bytes;
}

} // namespace

PresetUndoableChange::PresetUndoableChange(IPresetUndoTarget& target, bool modifiedBefore, PresetData before,
                                           PresetData after, int part, const std::string& description,
                                           bool modifiedAfter)
    : mTarget(target), mModifiedBefore(modifiedBefore), mModifiedAfter(modifiedAfter), mBefore(std::move(before)),
      mAfter(std::move(after)), mPart(part), mHeldBytes(EstimateBytes(mBefore) + EstimateBytes(mAfter))
{
    if (!description.empty())
        mDescription = description;
    else if (mPart >= 1)
    {
        // Part n's record is the n-th of the slot list.
        const auto index = static_cast<std::size_t>(mPart - 1);
        const std::string name = index < mAfter.mSlotIds.size() ? mAfter.mSlotIds[index].mName : std::string();
        mDescription = "Preset Load (Part " + std::to_string(mPart) + ") : " + name;
    }
    else
        mDescription = "Preset Load : " + mAfter.mId.mName;
}

std::size_t PresetUndoableChange::EstimateBytes(const PresetData& preset)
{
    // Map nodes cost about four pointers besides their key and value.
    constexpr std::size_t kNodeOverhead = 4 * sizeof(void*);
    std::size_t bytes = EstimateRecordBytes(preset.mId);
    for (const auto& [name, value] : preset.mParameters)
        bytes += kNodeOverhead + sizeof(value) + sizeof(std::string) + name.capacity();
    for (const auto& [name, value] : preset.mData)
        bytes += kNodeOverhead + 2 * sizeof(std::string) + name.capacity() + value.capacity();
    for (const auto& record : preset.mSlotIds)
        bytes += EstimateRecordBytes(record);
    for (const auto& list : preset.mNestedSlotIds)
        for (const auto& record : list)
            bytes += EstimateRecordBytes(record);
    return bytes;
}

void PresetUndoableChange::Restore(const PresetData& state, bool modified)
{
    if (!mTarget.HasBrowserController())
        throw std::runtime_error(kNoBrowserControllerMessage);
    const std::string path = mTarget.WriteTemporaryPresetFile(state);
    if (path.empty())
        throw std::runtime_error("The preset state could not be written to a temporary file");
    const bool loaded = mTarget.LoadPresetFromPath(0, 0, path, kLoadKindWholeState, true);
    mTarget.RemoveTemporaryPresetFiles();
    if (!loaded)
        throw std::runtime_error("The preset state could not be loaded back: " + path);
    if (modified)
        mTarget.MarkModified();
}

bool PresetUndoableChange::Redo()
{
    Restore(mAfter, mModifiedAfter);
    return true;
}

bool PresetUndoableChange::Undo()
{
    Restore(mBefore, mModifiedBefore);
    return true;
}

} // namespace Quorvel::WrapperLib
