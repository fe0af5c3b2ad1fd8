#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// One entry of the menu that moves a voice into a group.
struct GroupMenuItem
{
    int id = 0;
    std::string text;
    bool separatorBefore = false;

    bool operator==(const GroupMenuItem&) const = default;
};

// The id of "Create New group" among `voiceCount` voices.
inline constexpr int NewGroupItemId(int voiceCount) { return voiceCount + 1; }

// The used groups, ascending, as prefix + (group + 1) with id group + 1; then, while a group is
// free, a separator and "Create New group".
std::vector<GroupMenuItem> BuildGroupMenuItems(const std::set<int>& usedGroups, int voiceCount, std::string_view prefix);

// The lowest group index not in use below `voiceCount`; -1 when every group is taken.
int FirstFreeGroup(const std::set<int>& usedGroups, int voiceCount);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
