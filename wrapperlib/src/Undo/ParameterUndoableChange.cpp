#include "wrapperlib/src/Undo/ParameterUndoableChange.h"

#include <algorithm>
#include <cstdio>

namespace Quorvel::WrapperLib {

ParameterUndoableChange::ParameterUndoableChange(std::uint32_t id, ParamValue oldValue, ParamValue newValue,
                                                 IUndoParamTarget& target)
    : mId(id), mOldValue(std::move(oldValue)), mNewValue(std::move(newValue)), mTarget(target)
{
    BuildDescription();
}

void ParameterUndoableChange::Apply(const ParamValue& value)
{
    mTarget.BeginEdit(IUndoParamTarget::kUndoSource, mId);
    mTarget.SetParamValue(IUndoParamTarget::kUndoSource, mId, value);
    mTarget.EndEdit(IUndoParamTarget::kUndoSource, mId);
    mTarget.MarkPresetModified();
}

bool ParameterUndoableChange::Redo()
{
    Apply(mNewValue);
    return true;
}

bool ParameterUndoableChange::Undo()
{
    Apply(mOldValue);
    return true;
}

bool ParameterUndoableChange::TryMerge(const UndoableChange& newer)
{
    const auto* other = dynamic_cast<const ParameterUndoableChange*>(&newer);
    if (other == nullptr || other->mId != mId)
        return false;
    mNewValue = other->mNewValue;
    BuildDescription();
    return true;
}

std::size_t ParameterUndoableChange::GetHeldBytes() const
{
    return static_cast<std::size_t>(mOldValue.GetHeapCapacity() + mNewValue.GetHeapCapacity());
}

std::string ParameterUndoableChange::ValueText(const ParamValue& value) const
{
    // A data block reads as 0 here, without the float read's complaint in the log.
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    const ParamDescriptor* descriptor = mTarget.FindParamDescriptor(mId);
    if (descriptor != nullptr && descriptor->mItemList != nullptr && !descriptor->mItemList->mItems.empty())
    {
        const auto& items = descriptor->mItemList->mItems;
        const int n = static_cast<int>(items.size());
        const int index = std::clamp(static_cast<int>(v * static_cast<float>(n)), 0, n - 1);
        return items[static_cast<std::size_t>(index)];
    }
    if (!IsInternalParamId(mId))
    {
        std::string text = mTarget.GetParamValueText(mId, v);
        if (descriptor != nullptr && !descriptor->mUnit.empty())
            text += " " + descriptor->mUnit;
        return text;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.6f", static_cast<double>(v));
    return buffer;
}

void ParameterUndoableChange::BuildDescription()
{
    const std::string name = mTarget.GetParamName(mId);
    if (!mOldValue.IsFloat())
        mDescription = name + " modified";
    else
        mDescription = name + " : " + ValueText(mOldValue) + " > " + ValueText(mNewValue);
}

} // namespace Quorvel::WrapperLib
