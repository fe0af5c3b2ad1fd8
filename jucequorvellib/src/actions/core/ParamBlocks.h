#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One kind of block of repeated parameters: the id of the first parameter of the block written
// in the description, and the distance in ids from one block to the next.
struct ParamBlock
{
    std::int64_t start = 0;
    std::int64_t size = 0;

    bool Contains(std::int64_t id) const { return id >= start && id < start + size; }
    bool operator==(const ParamBlock&) const = default;
};

// The block containing `id` among `blocks` (-1: none); `overlap` is set when a second one does.
int FindContainingBlock(const std::vector<ParamBlock>& blocks, std::int64_t id, bool& overlap);

// How often `macro` occurs in `pattern`.
int CountOccurrences(std::string_view pattern, std::string_view macro);

// The id shift of an entry in block `block` when the selection moves from `from` to `to`
// (0 for an entry outside the blocks); nothing when the new id would leave the id range or be
// the "no parameter" id.
std::optional<std::int64_t> BlockShift(const std::vector<ParamBlock>& blocks, int block, int from, int to,
                                       std::uint32_t id);

// The block index a selector step stands for: step - 1 when step 0 means none (nothing for
// step 0), else the step; nothing when it is past `maxIndex` (-1: no limit) or is `current`.
std::optional<int> SelectedBlockIndex(int step, bool firstItemNone, int maxIndex, int current);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
