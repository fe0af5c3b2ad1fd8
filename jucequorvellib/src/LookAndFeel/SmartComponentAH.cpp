#include "jucequorvellib/src/LookAndFeel/SmartComponentAH.h"

namespace Quorvel::JuceQuorvelLib {

SmartComponentAH::SmartComponentAH(juce::Component& component, juce::AccessibilityRole role)
    : juce::AccessibilityHandler(component, role,
                                 juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                                        [this] { Press(); })),
      mComponent(&component)
{
}

void SmartComponentAH::Press()
{
    if (mComponent != nullptr)
        mComponent->keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys(), 0));
}

} // namespace Quorvel::JuceQuorvelLib
