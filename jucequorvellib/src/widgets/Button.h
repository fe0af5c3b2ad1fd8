#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <vector>

namespace Quorvel::JuceQuorvelLib {

// A two-state button: its on state, which the actions read and set. The widget itself (images,
// colours, clicks) builds on this.
class Button : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;

    bool GetToggleState() const { return mToggleState; }

    // Sets the on state; on a change, redraws and tells every listener
    // (onSmartComponentStateChanged), which may remove itself meanwhile.
    virtual void SetToggleState(bool on)
    {
        if (on == mToggleState)
            return;
        mToggleState = on;
        repaint();
        const std::vector<ISmartComponentListener*> listeners(GetListeners().begin(), GetListeners().end());
        for (ISmartComponentListener* listener : listeners)
            if (GetListeners().count(listener) != 0)
                listener->onSmartComponentStateChanged(this);
    }

private:
    bool mToggleState = false;
};

} // namespace Quorvel::JuceQuorvelLib
