#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::JuceQuorvelLib {

// The accessibility handler of the editor's widgets: an assistive "press" becomes a Return key
// press on the widget, so it does what the keyboard's Return does (a click when the widget
// clicks on Return, otherwise its listeners are told). It offers no value, text, table or cell
// interface: assistive tools read the widget's title, description and help. Widget families pass
// their own role (button, editable text, ignored).
class SmartComponentAH : public juce::AccessibilityHandler
{
public:
    SmartComponentAH(juce::Component& component, juce::AccessibilityRole role);

    // Gives the widget a Return key press through its own key handling.
    virtual void Press();

private:
    juce::Component* mComponent;
};

} // namespace Quorvel::JuceQuorvelLib
