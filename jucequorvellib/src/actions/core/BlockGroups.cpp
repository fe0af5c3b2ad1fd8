#include "jucequorvellib/src/actions/core/BlockGroups.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::optional<BlockAddress> AddressBlocks(const std::vector<BlockGroup>& groups, int index)
{
    if (index < 0 || groups.empty())
        return std::nullopt;
    if (groups.size() >= 2) {
        if (static_cast<std::size_t>(index) >= groups.size())
            return std::nullopt;
        return BlockAddress{&groups[static_cast<std::size_t>(index)], 0};
    }
    return BlockAddress{&groups.front(), index};
}

int TouchedCount(const ModifierBlock& block, int blockSize)
{
    return blockSize >= 0 ? blockSize : static_cast<int>(block.size);
}

std::vector<std::uint32_t> ModifierParamIds(const std::vector<BlockGroup>& groups, int maxBlock, int blockSize)
{
    std::vector<std::uint32_t> ids;
    if (groups.size() >= 2) {
        for (const BlockGroup& group : groups)
            for (const ModifierBlock& block : group)
                for (int i = 0; i < TouchedCount(block, blockSize); ++i)
                    ids.push_back(block.first + static_cast<std::uint32_t>(i));
    } else if (groups.size() == 1) {
        for (const ModifierBlock& block : groups.front())
            for (int k = 0; k < maxBlock; ++k)
                for (int i = 0; i < TouchedCount(block, blockSize); ++i)
                    ids.push_back(block.first + static_cast<std::uint32_t>(k) * block.size + static_cast<std::uint32_t>(i));
    }
    return ids;
}

bool IsIgnored(const std::vector<std::uint32_t>& sortedIgnore, std::uint32_t firstBlockId)
{
    return std::binary_search(sortedIgnore.begin(), sortedIgnore.end(), firstBlockId);
}

std::vector<BlockPair> PairBlocks(const BlockAddress& left, const BlockAddress& right, int blockSize)
{
    std::vector<BlockPair> pairs;
    const std::size_t patterns = std::min(left.group->size(), right.group->size());
    for (std::size_t p = 0; p < patterns; ++p) {
        const ModifierBlock& l = (*left.group)[p];
        const ModifierBlock& r = (*right.group)[p];
        const int count = TouchedCount(l, blockSize);
        for (int i = 0; i < count; ++i) {
            const auto offset = static_cast<std::uint32_t>(i);
            pairs.push_back({l.first + static_cast<std::uint32_t>(left.position) * l.size + offset,
                             r.first + static_cast<std::uint32_t>(right.position) * r.size + offset, l.first + offset, p});
        }
    }
    return pairs;
}

std::vector<BlockPair> AddressedIds(const BlockAddress& address, int blockSize)
{
    return PairBlocks(address, address, blockSize);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
