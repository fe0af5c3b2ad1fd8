#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::JuceQuorvelLib {

// What a widget's keyboard handling asks of the accessibility layer that lists it: the keyboard
// order of its components and its shortcut table. The layer sets itself on the components it lists.
class IAccessibilityLayer
{
public:
    virtual ~IAccessibilityLayer() = default;
    // The component after (or before) `from` in the layer's order; null at the end.
    virtual juce::Component* GetNextComponent(juce::Component* from, bool forward) = 0;
    // The first component of the layer (the last one when not `forward`); null when empty.
    virtual juce::Component* GetFirstComponent(bool forward) = 0;
    // The component the shortcut table gives for the key; null when none.
    virtual juce::Component* FindShortcut(int keyCode, juce::ModifierKeys modifiers) = 0;
};

} // namespace Quorvel::JuceQuorvelLib
