#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Quorvel::JuceQuorvelLib {

// Turns the per-component enter and exit events of a component and all its descendants into one
// notification when the mouse enters the group and one when it leaves it. Moving from one member
// to another gives an exit and an enter that the asynchronous update merges into nothing.
class MouseEnterGroup
{
public:
    // The watched component must outlive the group.
    explicit MouseEnterGroup(juce::Component& watched);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    // The latest enter event, relative to the watched component.
    virtual void OnGroupMouseEnter(const juce::MouseEvent& event) { (void)event; }
    // The latest exit event, relative to the watched component.
    virtual void OnGroupMouseExit(const juce::MouseEvent& event) { (void)event; }

    bool IsMouseInGroup() const { return mLastNotified; }

private:
    class Helper : public juce::MouseListener, public juce::AsyncUpdater
    {
    public:
        explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
        void mouseEnter(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        void handleAsyncUpdate() override;

    private:
        MouseEnterGroup& mGroup;
    };

    void Record(const juce::MouseEvent& event, bool entered);

    juce::Component::SafePointer<juce::Component> mWatched;
    Helper mHelper;
    bool mLastNotified = false;
    bool mCurrent = false;
    std::optional<juce::MouseEvent> mLastEvent;
};

} // namespace Quorvel::JuceQuorvelLib
