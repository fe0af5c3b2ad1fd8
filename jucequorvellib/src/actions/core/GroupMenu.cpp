#include "jucequorvellib/src/actions/core/GroupMenu.h"

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::vector<GroupMenuItem> BuildGroupMenuItems(const std::set<int>& usedGroups, int voiceCount, std::string_view prefix)
{
    std::vector<GroupMenuItem> items;
    for (const int group : usedGroups)
        items.push_back({group + 1, std::string(prefix) + std::to_string(group + 1), false});
    if (static_cast<int>(usedGroups.size()) < voiceCount)
        items.push_back({NewGroupItemId(voiceCount), "Create New group", true});
    return items;
}

int FirstFreeGroup(const std::set<int>& usedGroups, int voiceCount)
{
    for (int group = 0; group < voiceCount; ++group)
        if (usedGroups.count(group) == 0)
            return group;
    return -1;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
