#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// The on/off state that every button kind shares. The state change notice goes to the
// component's listeners; the button widgets add their images, colours and state signal through
// ToggleStateChanged.
class ButtonBase : public SmartComponent
{
public:
    explicit ButtonBase(const std::string& name) : SmartComponent(name) {}

    bool GetToggleState() const { return mToggleState; }

    void SetToggleState(bool on)
    {
        if (on == mToggleState)
            return;
        mToggleState = on;
        ToggleStateChanged();
        ForEachListener([this](ISmartComponentListener& listener) { listener.onSmartComponentStateChanged(this); });
    }

protected:
    // The button's own reaction to a new state (images, colours, its state signal).
    virtual void ToggleStateChanged() {}

private:
    bool mToggleState = false;
};

} // namespace Quorvel::JuceQuorvelLib
