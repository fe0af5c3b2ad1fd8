#include "jucequorvellib/src/widgets/IButton.h"

namespace Quorvel::JuceQuorvelLib {

IButton::IButton(const std::string& name, bool toggleable) : SmartComponent(name), mToggleable(toggleable)
{
    setWantsKeyboardFocus(true);
}

void IButton::SetToggleState(bool on)
{
    if (on == mToggleState)
        return;
    mToggleState = on;
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentStateChanged(this); });
    repaint();
}

void IButton::mouseUp(const juce::MouseEvent& event)
{
    // The state changes before the click is told, so that a listener reads the new state.
    if (mToggleable && !IsDisabledInHierarchy() && getLocalBounds().contains(event.getPosition()))
        SetToggleState(!mToggleState);
    SmartComponent::mouseUp(event);
}

} // namespace Quorvel::JuceQuorvelLib
