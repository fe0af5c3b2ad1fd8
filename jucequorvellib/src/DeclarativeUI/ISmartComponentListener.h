#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_set>

namespace Quorvel::JuceQuorvelLib {

class SmartComponent;

// An observer of smart components (every action is one): told of mouse, keyboard, focus, size,
// visibility and life-cycle events of the components it is registered with. Both sides keep a
// plain pointer to the other; whichever is destroyed first cuts both links. All callbacks run on
// the message thread and do nothing by default.
class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name = {}) : mName(std::move(name)) {}
    virtual ~ISmartComponentListener();
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;

    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentFocusGained(SmartComponent* component);
    virtual void onSmartComponentFocusLost(SmartComponent* component);
    // Buttons: the on/off state changed.
    virtual void onSmartComponentStateChanged(SmartComponent* component);
    // Text boxes: editing cancelled with Escape.
    virtual void onSmartComponentEditCancelled(SmartComponent* component);
    // Text boxes and browser combo boxes: editing ended (Return and focus loss commit).
    virtual void onSmartComponentEditEnded(SmartComponent* component, bool committed);
    virtual void onSmartComponentReturnKey(SmartComponent* component);
    // True when the listener handled the key.
    virtual bool onSmartComponentEscapeKey(SmartComponent* component);
    virtual bool onSmartComponentArrowKey(SmartComponent* component, bool up);
    virtual void onSmartComponentResized(SmartComponent* component);
    // Kept for its place in the interface; no component raises it.
    virtual void onSmartComponentReserved(SmartComponent* component);
    virtual void onSmartComponentMoved(SmartComponent* component);
    // Asked before the visibility changes; false vetoes the change.
    virtual bool onSmartComponentVisibilityChanged(SmartComponent* component, bool visible);
    virtual void onSmartComponentLayoutChanged(SmartComponent* component, bool showing);
    virtual void onSmartComponentDestroyed(SmartComponent* component);
    // The whole GUI has been built (raised by the builder).
    virtual void onAllGUILoaded();

    const std::string& GetListenerName() const { return mName; }
    void SetListenerName(const std::string& name) { mName = name; }
    bool IsBeingDestroyed() const { return mBeingDestroyed; }
    const std::unordered_set<SmartComponent*>& GetListenedComponents() const { return mComponents; }

    std::string mName;

private:
    friend class SmartComponent;

    bool mBeingDestroyed = false;
    std::unordered_set<SmartComponent*> mComponents;
};

} // namespace Quorvel::JuceQuorvelLib
