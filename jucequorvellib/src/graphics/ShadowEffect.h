#pragma once

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Quorvel {
class BasicShared;
}

namespace Quorvel::JuceQuorvelLib {

class ComponentFXOwner;

// The parameters of one shadow as the GUI description gives them: lengths in logical pixels,
// multiplied by the component's render scale when drawn.
struct ShadowEffect
{
    bool enabled = false;
    juce::Colour colour;
    float radius = 0.f;
    juce::Point<int> offset;
    bool inner = false;

    // Reads prefix + "shadow" (absent: off), "shadow-color", "shadow-radius" and "shadow-offset"
    // ("x,y", each an expression; absent ones keep the record's values). A malformed offset
    // throws CException.
    static void ReadFromXml(ShadowEffect& record, const rapidxml::xml_node<char>* node,
                            const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                            const std::string& prefix);
};

using DropShadowEffect = ShadowEffect;
using InnerShadowEffect = ShadowEffect;

// One colour attribute with its "hover-" and "disable-" variants, chosen by the owner's state.
struct StateColour
{
    juce::Colour normal;
    juce::Colour hover;
    bool hasHover = false;
    juce::Colour disabled;
    bool hasDisabled = false;
    const juce::Component* owner = nullptr;

    // The disabled colour for a disabled owner, else the hover colour for a hovered one, else normal.
    juce::Colour GetCurrent() const;
};

void ReadStateColourAttribute(StateColour& record, const std::string& name, const rapidxml::xml_node<char>* node,
                              const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                              const juce::Component* owner);

} // namespace Quorvel::JuceQuorvelLib
