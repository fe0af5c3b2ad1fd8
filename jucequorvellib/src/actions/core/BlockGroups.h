#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One block pattern of a modifier: block 0 starts at `first`, block k one `size` per k later.
// The ignore lists hold ids of block 0, sorted ascending.
struct ModifierBlock
{
    std::uint32_t first = 0;
    std::uint32_t size = 0;
    std::vector<std::uint32_t> copyIgnore;
    std::vector<std::uint32_t> swapIgnore;

    bool operator==(const ModifierBlock&) const = default;
};

// One block of every pattern, taken together by the slots.
using BlockGroup = std::vector<ModifierBlock>;

// What a slot index addresses: a group and the block position in it.
struct BlockAddress
{
    const BlockGroup* group = nullptr;
    int position = 0;
};

// Index `index` among the groups: with several groups, group `index` at position 0 (nothing when
// there is no such group); otherwise the only group at position `index`.
std::optional<BlockAddress> AddressBlocks(const std::vector<BlockGroup>& groups, int index);

// How many parameters of `block` the slots touch: `blockSize` when set (0 or more), else all.
int TouchedCount(const ModifierBlock& block, int blockSize);

// The binding's ids: every touched parameter of every group, or of every position below
// `maxBlock` of the only group.
std::vector<std::uint32_t> ModifierParamIds(const std::vector<BlockGroup>& groups, int maxBlock, int blockSize);

bool IsIgnored(const std::vector<std::uint32_t>& sortedIgnore, std::uint32_t firstBlockId);

// One parameter of a paste or swap: its id in the left (source) block, in the right
// (destination) block, and the id it has in block 0 of the left pattern.
struct BlockPair
{
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t firstBlockId = 0;
    std::size_t pattern = 0;

    bool operator==(const BlockPair&) const = default;
};

// The pairs of a paste or swap between two addresses, pattern after pattern; patterns that only
// one group has are left out.
std::vector<BlockPair> PairBlocks(const BlockAddress& left, const BlockAddress& right, int blockSize);

// The ids of one address, with the id each has in block 0 of its pattern.
std::vector<BlockPair> AddressedIds(const BlockAddress& address, int blockSize);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
