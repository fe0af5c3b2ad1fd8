#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// The button base of the composed buttons, as far as popups and dialogs use it: a smart component
// whose text is its label, that tells its listeners of clicks (the smart component's mouse
// handling) and keeps a toggle state, flipped by each click when it is a toggle button.
class IButton : public SmartComponent
{
public:
    explicit IButton(const std::string& name, bool toggleable = false);

    bool GetToggleState() const { return mToggleState; }
    // Tells the listeners of a change.
    void SetToggleState(bool on);
    bool IsToggleable() const { return mToggleable; }
    void SetToggleable(bool toggleable) { mToggleable = toggleable; }

    void mouseUp(const juce::MouseEvent& event) override;

private:
    bool mToggleable;
    bool mToggleState = false;
};

} // namespace Quorvel::JuceQuorvelLib
