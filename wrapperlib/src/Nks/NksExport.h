#pragma once

// The authors' plain-text description of the NKS pages (the performance page, then the groups
// with their sections) and the popup menu that shows the same structure.

#include "wrapperlib/src/Nks/ParamGroupTree.h"

#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

struct NksMenuItem
{
    int mId = 0;
    std::string mText;
};

// A menu or submenu: its items, then its submenus, in the order they were added.
struct NksMenuNode
{
    std::string mName;
    std::vector<NksMenuItem> mItems;
    std::vector<NksMenuNode> mSubmenus;
};

struct NksExport
{
    std::string mText;
    NksMenuNode mMenu;
};

inline constexpr const char* kNksExportSuffix = "_NKS2.txt";

// Menu ids count from 1 across the whole menu: performance entries first, then the groups'
// parameters in file order. A group with one section holds its parameters directly.
NksExport BuildNksExport(const std::vector<NksParamEntry>& performance, const ParamGroupTree& tree);

} // namespace Quorvel::WrapperLib
