#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/widgets/IButton.h"
#include "jucequorvellib/src/widgets/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::test {

// Delivers the messages, timers and window events of the next `ms` milliseconds on this thread.
inline void PumpMessages(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

using JuceQuorvelLib::IButton;
using JuceQuorvelLib::SmartComponent;

// Adds a named child as the builder does: remembered by the parent and shown inside it.
template <class Child>
Child& AddPart(SmartComponent& parent, std::unique_ptr<Child> child, juce::Rectangle<int> bounds)
{
    Child& added = *child;
    added.setBounds(bounds);
    parent.addAndMakeVisible(added);
    parent.AddNamedChild(std::move(child));
    return added;
}

// The parts every message popup declares under its title, in a 400 x 200 popup whose message
// part is 40 pixels high (so its fixed height is 160), with `buttons` button places.
inline void AddMessagePopupParts(SmartComponent& popup, int buttons = 3)
{
    const std::string title = popup.getName().toStdString();
    popup.setSize(400, 200);
    AddPart(popup, std::make_unique<SmartComponent>(title + " Title"), {20, 10, 300, 30});
    AddPart(popup, std::make_unique<SmartComponent>(title + " Title Icon"), {330, 10, 30, 30});
    AddPart(popup, std::make_unique<SmartComponent>(title + " Separator"), {20, 45, 360, 2});
    AddPart(popup, std::make_unique<SmartComponent>(title + " Message"), {20, 60, 360, 40});
    for (int i = 1; i <= buttons; ++i)
        AddPart(popup, std::make_unique<IButton>(title + " Buttons " + std::to_string(i)),
                {20 + (i - 1) * 120, 150, 100, 30});
}

// A click on a component as the mouse makes it (down and up inside it).
inline void Click(juce::Component& component)
{
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {}, 0.f, 0.f,
                                 0.f, 0.f, 0.f, &component, &component, juce::Time::getCurrentTime(), {2.0f, 2.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    component.mouseDown(event);
    component.mouseUp(event);
}

} // namespace Quorvel::test
