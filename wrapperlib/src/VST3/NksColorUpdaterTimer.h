#pragma once

#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_events/juce_events.h>

namespace Steinberg {
class FUnknown;
}

namespace Quorvel::WrapperLib {

// Half a second after an editor was created in an NKS host, sends the key colours the host shows
// on its keyboard once (all parameters). The controller's editor state owns at most one; a later
// editor replaces it with a new one that fires again. Message thread only.
class BaseController::NKSColorUpdaterTimer final : public juce::Timer
{
public:
    static constexpr int kIntervalMs = 500;

    explicit NKSColorUpdaterTimer(BaseController& owner) : mOwner(owner) {}
    ~NKSColorUpdaterTimer() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        mOwner.UpdateLightGuide(-1);
    }

private:
    BaseController& mOwner;
};

// Whether the host context answers the NKS host interface (asked once, at initialize).
bool HostOffersNksInterface(Steinberg::FUnknown* context);

} // namespace Quorvel::WrapperLib
