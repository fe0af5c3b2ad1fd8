#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One cell of the modulation matrix.
struct ModulationPair
{
    std::size_t destination = 0;
    std::size_t source = 0;

    bool operator==(const ModulationPair&) const = default;
};

// The blocks of the modulation matrix hold one parameter per (destination, source) pair,
// destination-major from the block's first id.
class ModulationBlocks
{
public:
    ModulationBlocks(std::size_t destinations, std::size_t sources) : mDestinations(destinations), mSources(sources) {}

    // The pair of `id` in the block starting at `firstId`; none without a block (firstId < 0),
    // without sources, or for an id outside the block.
    std::optional<ModulationPair> PairOf(std::int64_t firstId, std::int64_t id) const;
    // The id of the pair in the block starting at `firstId`.
    std::int64_t IdOf(std::int64_t firstId, ModulationPair pair) const;

    std::size_t Destinations() const { return mDestinations; }
    std::size_t Sources() const { return mSources; }

private:
    std::size_t mDestinations;
    std::size_t mSources;
};

// The current source or destination a selector's step stands for: step 0 is none (-1).
std::int64_t SelectedIndexOfStep(int step);

// The group numbers of an `only-assign-to-groups` list ("1,3"); pieces that are no number read 0.
std::vector<std::int32_t> ParseGroupList(std::string_view text);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
