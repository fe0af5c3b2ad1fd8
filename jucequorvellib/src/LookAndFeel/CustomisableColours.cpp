#include "jucequorvellib/src/LookAndFeel/CustomisableColours.h"

#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"

namespace Quorvel::JuceQuorvelLib {

const std::vector<std::pair<std::string, std::vector<int>>>& CustomisableColours()
{
    static const std::vector<std::pair<std::string, std::vector<int>>> table{
        {"popupmenu-bg", {juce::PopupMenu::backgroundColourId}},
        {"popupmenu-text", {juce::PopupMenu::textColourId}},
        {"popupmenu-active-bg", {juce::PopupMenu::highlightedBackgroundColourId}},
        {"popupmenu-active-text", {juce::PopupMenu::highlightedTextColourId}},
        {"popupmenu-header-color", {juce::PopupMenu::headerTextColourId}},
        {"popupmenu-separator-color", {BaseLookAndFeel::popupMenuSeparatorColourId}},
        {"scrollbar-bg", {juce::ScrollBar::backgroundColourId}},
        {"scrollbar-thumb", {juce::ScrollBar::thumbColourId}},
        {"combobox-bg", {juce::ComboBox::backgroundColourId}},
        {"combobox-text", {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId}},
    };
    return table;
}

const std::vector<int>* FindCustomisableColour(const std::string& name)
{
    for (const auto& [entry, ids] : CustomisableColours())
        if (entry == name)
            return &ids;
    return nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
