#include "jucequorvellib/src/actions/core/DataBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::uint8_t NormalizedToByte(float value)
{
    if (!(value > 0.0F))
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0F) * 255.0F));
}

namespace {

// Whether a block of `size` bytes at `position` lies inside `total` bytes (negative sizes never do).
bool Fits(std::size_t position, std::int32_t size, std::size_t total)
{
    return size >= 0 && position <= total && static_cast<std::size_t>(size) <= total - position;
}

} // namespace

bool SplitDataBlocks(std::span<const std::uint8_t> source, std::span<const DataBlock> blocks,
                     IDataBlockTargets& targets)
{
    std::size_t position = 0;
    for (const DataBlock& block : blocks) {
        if (!Fits(position, block.size, source.size()))
            return false;
        const auto bytes = source.subspan(position, static_cast<std::size_t>(block.size));
        position += bytes.size();
        if (block.paramId == kSkippedBlock)
            continue;
        if (bytes.size() == 4) {
            float value = 0.0F;
            std::memcpy(&value, bytes.data(), sizeof value);
            if (block.checkValue != 0 && targets.GetValue(block.paramId) == value)
                continue;
            targets.WriteValue(block.paramId, value, false);
        } else if (bytes.size() == 1) {
            targets.WriteValue(block.paramId, static_cast<float>(bytes[0]) * kByteToNormalized, true);
        } else {
            targets.WriteData(block.paramId, bytes);
        }
    }
    return true;
}

bool BuildDataFromBlocks(std::span<const DataBlock> blocks, IDataBlockTargets& targets, std::span<std::uint8_t> out)
{
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::size_t position = 0;
    for (const DataBlock& block : blocks) {
        if (!Fits(position, block.size, out.size()))
            return false;
        auto bytes = out.subspan(position, static_cast<std::size_t>(block.size));
        position += bytes.size();
        if (block.paramId == kSkippedBlock)
            continue;
        if (bytes.size() == 4) {
            const float value = targets.GetValue(block.paramId);
            std::memcpy(bytes.data(), &value, sizeof value);
        } else if (bytes.size() == 1) {
            // The inverse of the split's b / 255, so that a round trip keeps the byte.
            bytes[0] = NormalizedToByte(targets.GetValue(block.paramId));
        } else {
            const auto data = targets.GetData(block.paramId);
            std::copy_n(data.begin(), std::min(data.size(), bytes.size()), bytes.begin());
        }
    }
    return true;
}

std::optional<float> ForwardCopyValue(const ForwardCopyState& state)
{
    if (state.targetDiscrete) {
        const int current = state.targetItemIndex;
        if (state.ifDestEquals != -1.0F && state.ifDestEquals != static_cast<float>(current))
            return std::nullopt;
        const int count = std::max(state.targetItemCount, 1);
        // In double, so that no offset can overflow the index before it is kept within the items.
        const double wanted = static_cast<double>(state.sourceItemIndex) + std::trunc(static_cast<double>(state.destOffset));
        const int index = static_cast<int>(std::clamp(std::isnan(wanted) ? 0.0 : wanted, 0.0, static_cast<double>(count - 1)));
        if (index == current)
            return std::nullopt;
        return count == 1 ? 0.0F : static_cast<float>(index) / static_cast<float>(count - 1);
    }
    if (state.ifDestEquals != -1.0F && state.ifDestEquals != state.targetValue)
        return std::nullopt;
    if (state.sourceValue == state.targetValue)
        return std::nullopt;
    return state.sourceValue;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
