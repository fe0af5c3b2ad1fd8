#include "jucequorvellib/src/actions/core/ModulationBlocks.h"

#include "basictools/StringUtils.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::optional<ModulationPair> ModulationBlocks::PairOf(std::int64_t firstId, std::int64_t id) const
{
    if (firstId < 0 || mSources == 0 || id < firstId)
        return std::nullopt;
    const auto offset = static_cast<std::uint64_t>(id - firstId);
    if (offset >= static_cast<std::uint64_t>(mDestinations) * mSources)
        return std::nullopt;
    return ModulationPair{static_cast<std::size_t>(offset / mSources), static_cast<std::size_t>(offset % mSources)};
}

std::int64_t ModulationBlocks::IdOf(std::int64_t firstId, ModulationPair pair) const
{
    return firstId + static_cast<std::int64_t>(pair.destination * mSources + pair.source);
}

std::int64_t SelectedIndexOfStep(int step)
{
    return step <= 0 ? -1 : static_cast<std::int64_t>(step) - 1;
}

std::vector<std::int32_t> ParseGroupList(std::string_view text)
{
    std::vector<std::string_view> pieces;
    SplitStringView(text, pieces, ",", false);
    std::vector<std::int32_t> groups;
    groups.reserve(pieces.size());
    for (std::string_view piece : pieces)
        groups.push_back(ReadIntegerPrefix(piece));
    return groups;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
