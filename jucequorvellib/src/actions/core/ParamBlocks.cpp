#include "jucequorvellib/src/actions/core/ParamBlocks.h"

namespace Quorvel::JuceQuorvelLib::ActionLogic {

int FindContainingBlock(const std::vector<ParamBlock>& blocks, std::int64_t id, bool& overlap)
{
    overlap = false;
    int found = -1;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].Contains(id))
            continue;
        if (found >= 0) {
            overlap = true;
            return found;
        }
        found = static_cast<int>(i);
    }
    return found;
}

int CountOccurrences(std::string_view pattern, std::string_view macro)
{
    if (macro.empty())
        return 0;
    int count = 0;
    for (std::size_t at = pattern.find(macro); at != std::string_view::npos; at = pattern.find(macro, at + macro.size()))
        ++count;
    return count;
}

std::optional<std::int64_t> BlockShift(const std::vector<ParamBlock>& blocks, int block, int from, int to,
                                       std::uint32_t id)
{
    if (block < 0 || static_cast<std::size_t>(block) >= blocks.size())
        return 0;
    const std::int64_t shift = static_cast<std::int64_t>(to - from) * blocks[static_cast<std::size_t>(block)].size;
    const std::int64_t moved = static_cast<std::int64_t>(id) + shift;
    if (moved < 0 || moved >= static_cast<std::int64_t>(0xFFFFFFFFu))
        return std::nullopt;
    return shift;
}

std::optional<int> SelectedBlockIndex(int step, bool firstItemNone, int maxIndex, int current)
{
    if (firstItemNone) {
        if (step == 0)
            return std::nullopt;
        --step;
    }
    if (step == current || (maxIndex >= 0 && step > maxIndex))
        return std::nullopt;
    return step;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
