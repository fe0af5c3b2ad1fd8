#include "wrapperlib/src/Nks/NksExport.h"

namespace Quorvel::WrapperLib {

NksExport BuildNksExport(const std::vector<NksParamEntry>& performance, const ParamGroupTree& tree)
{
    NksExport result;
    std::string& text = result.mText;
    int nextId = 1;

    text += "# PERFORMANCE\n";
    NksMenuNode performanceMenu{"Performance", {}, {}};
    for (const NksParamEntry& entry : performance)
    {
        text += "--- " + std::to_string(entry.mId) + " " + entry.mName + "\n";
        performanceMenu.mItems.push_back({nextId++, entry.mName});
    }
    result.mMenu.mSubmenus.push_back(std::move(performanceMenu));

    text += "# GROUPS\n";
    for (const ParamSection& group : tree)
    {
        text += "# " + group.mName + "\n";
        NksMenuNode groupMenu{group.mName, {}, {}};
        const bool flat = group.mGroups.size() == 1;
        for (const ParamGroup& section : group.mGroups)
        {
            text += "=== " + section.mName + "\n";
            NksMenuNode sectionMenu{section.mName, {}, {}};
            for (const NksParamEntry& entry : section.mEntries)
            {
                text += "----- " + std::to_string(entry.mId) + " " + entry.mName + "\n";
                (flat ? groupMenu : sectionMenu).mItems.push_back({nextId++, entry.mName});
            }
            if (!flat)
                groupMenu.mSubmenus.push_back(std::move(sectionMenu));
        }
        result.mMenu.mSubmenus.push_back(std::move(groupMenu));
    }
    return result;
}

} // namespace Quorvel::WrapperLib
