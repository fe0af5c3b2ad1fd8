#include "wrapperlib/src/VST3/NksExportMenu.h"

namespace Quorvel::WrapperLib {

juce::PopupMenu BuildNksPopupMenu(const NksMenuNode& model)
{
    juce::PopupMenu menu;
    for (const NksMenuItem& item : model.mItems)
        menu.addItem(item.mId, juce::String::fromUTF8(item.mText.c_str()), true, false);
    for (const NksMenuNode& submenu : model.mSubmenus)
        menu.addSubMenu(juce::String::fromUTF8(submenu.mName.c_str()), BuildNksPopupMenu(submenu), true);
    return menu;
}

} // namespace Quorvel::WrapperLib
