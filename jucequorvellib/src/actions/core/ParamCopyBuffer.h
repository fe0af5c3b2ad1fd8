#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The copies of items (runs of S parameters) that a copier holds: float values, or data blocks
// of at most kMaxDataBytes each. A copy appends one parameter at a time; pasting never changes it.
class ParamCopyBuffer
{
public:
    static constexpr std::size_t kMaxDataBytes = 1280;

    // Room for `items` items of `itemSize` parameters.
    ParamCopyBuffer(int items, int itemSize, bool isData);

    void Clear() { mCount = 0; }
    // False when the buffer is full or the block is longer than kMaxDataBytes.
    bool AppendValue(float value);
    bool AppendData(std::span<const std::uint8_t> bytes);

    int Count() const { return mCount; }
    // Complete items held.
    int Items() const { return mItemSize > 0 ? mCount / mItemSize : 0; }
    bool IsData() const { return mIsData; }
    float Value(int entry) const { return mValues[static_cast<std::size_t>(entry)]; }
    std::span<const std::uint8_t> Data(int entry) const
    {
        const auto& slot = mData[static_cast<std::size_t>(entry)];
        return {slot.bytes.data(), slot.length};
    }

private:
    struct DataSlot
    {
        std::vector<std::uint8_t> bytes;
        std::size_t length = 0;
    };

    int mItemSize;
    bool mIsData;
    int mCount = 0;
    std::vector<float> mValues;
    std::vector<DataSlot> mData;
};

// One item written by a paste: the destination item and the buffer item it takes.
struct PasteStep
{
    int item = 0;
    int source = 0;

    bool operator==(const PasteStep&) const = default;
};

// Where a paste of `bufferItems` items goes among `items` items: from `start` on, one buffer
// item each, not past the last item; or, pasting into the selected items, buffer item 0 into
// every item whose selector is set.
std::vector<PasteStep> PlanPaste(int items, int bufferItems, int start, bool intoSelected,
                                 const std::vector<bool>& selected);

// The undo step's name: its first '@' replaced by the item number.
std::string PasteTransactionName(std::string_view pattern, int itemNumber);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
