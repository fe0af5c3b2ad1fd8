#include "jucequorvellib/src/actions/core/ParamCopyBuffer.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

ParamCopyBuffer::ParamCopyBuffer(int items, int itemSize, bool isData) : mItemSize(itemSize), mIsData(isData)
{
    const auto capacity = static_cast<std::size_t>(std::max(0, items) * std::max(0, itemSize));
    if (isData)
        mData.assign(capacity, DataSlot{std::vector<std::uint8_t>(kMaxDataBytes, 0), 0});
    else
        mValues.assign(capacity, 0.0F);
}

bool ParamCopyBuffer::AppendValue(float value)
{
    if (mIsData || static_cast<std::size_t>(mCount) >= mValues.size())
        return false;
    mValues[static_cast<std::size_t>(mCount++)] = value;
    return true;
}

bool ParamCopyBuffer::AppendData(std::span<const std::uint8_t> bytes)
{
    if (!mIsData || static_cast<std::size_t>(mCount) >= mData.size() || bytes.size() > kMaxDataBytes)
        return false;
    DataSlot& slot = mData[static_cast<std::size_t>(mCount++)];
    std::copy(bytes.begin(), bytes.end(), slot.bytes.begin());
    slot.length = bytes.size();
    return true;
}

std::vector<PasteStep> PlanPaste(int items, int bufferItems, int start, bool intoSelected,
                                 const std::vector<bool>& selected)
{
    std::vector<PasteStep> steps;
    // Nothing copied: nothing to take, even for the selected items.
    if (intoSelected && bufferItems < 1)
        return steps;
    for (int item = 0; item < items; ++item) {
        if (intoSelected) {
            if (static_cast<std::size_t>(item) < selected.size() && selected[static_cast<std::size_t>(item)])
                steps.push_back({item, 0});
            continue;
        }
        if (item < start)
            continue;
        if (item >= start + bufferItems)
            break;
        steps.push_back({item, item - start});
    }
    return steps;
}

std::string PasteTransactionName(std::string_view pattern, int itemNumber)
{
    std::string name(pattern);
    if (const auto at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, std::to_string(itemNumber));
    return name;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
