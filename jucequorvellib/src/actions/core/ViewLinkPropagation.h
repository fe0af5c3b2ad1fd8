#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// How view-linked parameters follow one that changed: all take its value; values never decrease
// along the list; step indices never decrease along the list.
enum class SyncMode : int
{
    Notified = 0,
    Increasing = 1,
    DiscreteIncreasing = 2,
};

// One linked parameter as the propagation sees it.
struct LinkedParam
{
    float value = 0.0F;
    int step = 0;
    int items = 0;
    bool displayed = true;
};

struct LinkWrite
{
    int index = 0;
    float value = 0.0F;

    bool operator==(const LinkWrite&) const = default;
};

// The writes that keep the list in step after entry `changed` moved (appended to `writes`).
void PropagateLinkedChange(SyncMode mode, const std::vector<LinkedParam>& params, int changed,
                           std::vector<LinkWrite>& writes);

// What the parameters do when the link switches.
enum class LinkAffinity : int
{
    Min = 0,
    Max = 1,
    Reset = 2,
    None = 3,
};

// The order in which the entries are replayed: by value ascending (min) or descending (max),
// equal values in list order; list order otherwise.
std::vector<int> AffinityOrder(LinkAffinity affinity, const std::vector<float>& values);

// The ";"-separated positions of `text` as flags over `size` entries (a piece reads as a decimal
// prefix, an empty one as 0); false when a position is not below `size`.
bool ParseResetPositions(std::string_view text, std::size_t size, std::vector<std::uint8_t>& flags);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
