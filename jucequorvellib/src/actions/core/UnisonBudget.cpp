#include "jucequorvellib/src/actions/core/UnisonBudget.h"

#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::optional<PolyConstraint> ConstrainPolyVoices(const std::vector<int>& sortedPolyVoices, int unisonVoices)
{
    if (sortedPolyVoices.empty() || unisonVoices <= 0)
        return std::nullopt;
    const int budget = sortedPolyVoices.back() / unisonVoices;
    const int count = static_cast<int>(sortedPolyVoices.size());
    for (int i = 0; i + 1 < count; ++i)
        if (sortedPolyVoices[static_cast<std::size_t>(i)] <= budget && budget < sortedPolyVoices[static_cast<std::size_t>(i) + 1])
            return PolyConstraint{i, sortedPolyVoices[static_cast<std::size_t>(i)]};
    return PolyConstraint{count - 1, budget};
}

std::vector<int> ParsePolyVoices(std::string_view text)
{
    std::vector<int> counts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        counts.push_back(ReadIntegerPrefix(text.substr(start, comma - start)));
        start = comma + 1;
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

float ItemValue(int item, int count)
{
    return count <= 1 ? 0.0F : static_cast<float>(item) / static_cast<float>(count - 1);
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
