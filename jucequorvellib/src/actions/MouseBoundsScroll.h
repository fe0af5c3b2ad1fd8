#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class IMouseBoundsScrollComp;
class TimeRuler;

// Scrolls a zoomed time ruler while the user drags an envelope point past the visible edge:
// the further out the point, the faster ruler and point travel (every 33 ms), until the mouse
// button is released.
class MouseBoundsScroll : public ISmartComponentListener, public juce::Timer
{
public:
    static constexpr int kTickPeriodMs = 33;

    // Reads a `mouseboundsscroll` node; throws CException on a malformed one.
    static std::unique_ptr<MouseBoundsScroll> Create(const void* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    // Throws CException when `draggedComp` is null or reports no point drags.
    MouseBoundsScroll(const std::string& title, TimeRuler* timeRuler, SmartComponent* draggedComp);
    ~MouseBoundsScroll() override;

    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    // One tick: moves the dragged point with the content, then the ruler.
    void timerCallback() override;

    // The pixels the ruler should move now for the dragged point; 0 when nothing is dragged.
    int ComputeScrollAmount() const;
    int GetScrollAmount() const { return mScrollAmount; }

private:
    // The ruler may go with the editor before the action does.
    juce::Component::SafePointer<TimeRuler> mTimeRuler;
    IMouseBoundsScrollComp* mScrollComp = nullptr;
    SmartComponent* mDraggedComp = nullptr;
    int mScrollAmount = 0;
    bool mBusy = false;
};

} // namespace Quorvel::JuceQuorvelLib
