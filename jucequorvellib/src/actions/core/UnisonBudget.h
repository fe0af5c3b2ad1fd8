#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// What unison leaves of the voice budget: the largest poly voice count of the list that fits
// (last entry / unison voices) and its item; the budget itself at the last item when no pair of
// the list brackets it.
struct PolyConstraint
{
    int item = 0;
    int allowed = 0;

    bool operator==(const PolyConstraint&) const = default;
};

// Nothing for an empty list or a unison voice count of 0 or less (no budget to divide).
std::optional<PolyConstraint> ConstrainPolyVoices(const std::vector<int>& sortedPolyVoices, int unisonVoices);

// The comma-separated counts of a poly voices list, sorted (a piece that is no number reads 0).
std::vector<int> ParsePolyVoices(std::string_view text);

// The normalized value of item `item` among `count` items (0 for a single item).
float ItemValue(int item, int count);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
