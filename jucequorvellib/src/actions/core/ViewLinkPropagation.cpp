#include "jucequorvellib/src/actions/core/ViewLinkPropagation.h"

#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>
#include <numeric>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

void PropagateLinkedChange(SyncMode mode, const std::vector<LinkedParam>& params, int changed,
                           std::vector<LinkWrite>& writes)
{
    if (changed < 0 || static_cast<std::size_t>(changed) >= params.size() || !params[static_cast<std::size_t>(changed)].displayed)
        return;
    const LinkedParam& source = params[static_cast<std::size_t>(changed)];
    for (std::size_t n = 0; n < params.size(); ++n) {
        const int i = static_cast<int>(n);
        const LinkedParam& other = params[n];
        switch (mode) {
        case SyncMode::Notified:
            if (i != changed && other.displayed && other.value != source.value)
                writes.push_back({i, source.value});
            break;
        case SyncMode::Increasing:
            if ((i > changed && !(other.value >= source.value)) || (i < changed && other.value > source.value))
                writes.push_back({i, source.value});
            break;
        case SyncMode::DiscreteIncreasing: {
            const float target =
                other.items > 0 ? std::clamp(static_cast<float>(source.step) / static_cast<float>(other.items), 0.0F, 1.0F)
                                : 0.0F;
            if ((i > changed && other.step < source.step) || (i < changed && other.step > source.step))
                writes.push_back({i, target});
            break;
        }
        }
    }
}

std::vector<int> AffinityOrder(LinkAffinity affinity, const std::vector<float>& values)
{
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    if (affinity == LinkAffinity::Min)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
    else if (affinity == LinkAffinity::Max)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
    return order;
}

bool ParseResetPositions(std::string_view text, std::size_t size, std::vector<std::uint8_t>& flags)
{
    flags.assign(size, 0);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const int position = ReadIntegerPrefix(text.substr(start, end - start));
        if (position < 0 || static_cast<std::size_t>(position) >= size)
            return false;
        flags[static_cast<std::size_t>(position)] = 1;
        start = end + 1;
    }
    return true;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
