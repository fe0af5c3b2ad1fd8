#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Passes the mouse gestures of one component (the mask) on to other components (the targets) as
// if they had received them: right-button or Control gestures to the right-click targets,
// left-button gestures to the left-button targets. It also watches its targets, so a destroyed
// target is never called.
class MouseDispatcher : public ISmartComponentListener
{
public:
    enum EventType : int
    {
        kRightClick = 0,
        kLeftButton = 1,
    };

    struct Target
    {
        SmartComponent* mComponent = nullptr;
        int mEventType = kLeftButton;
    };

    // Reads a `mouse_dispatcher` node; throws CException on a malformed one.
    static std::unique_ptr<MouseDispatcher> Create(const void* node, const std::string& title,
                                                   DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    MouseDispatcher(const std::string& title, SmartComponent* mask);
    ~MouseDispatcher() override;

    void AddTarget(SmartComponent* component, int eventType);

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    SmartComponent* GetMask() const { return mMaskComponent; }
    const std::vector<Target>& GetTargets() const { return mTargets; }

private:
    enum class Gesture
    {
        Down,
        Up,
        Drag,
    };
    void Dispatch(SmartComponent* source, const juce::MouseEvent& event, Gesture gesture);
    void Forward(Target target, const juce::MouseEvent& event, Gesture gesture);

    SmartComponent* mMaskComponent;
    std::vector<Target> mTargets;
    // A target that forwards back to the mask would otherwise recurse without end.
    bool mDispatching = false;
};

} // namespace Quorvel::JuceQuorvelLib
