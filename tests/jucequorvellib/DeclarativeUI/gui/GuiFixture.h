#pragma once

// Helpers of the smart-component tests: mouse events from the desktop's main mouse source,
// signal recorders, and components painted into images.
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {

// A mouse event at a local position of the component, from the main mouse source.
inline juce::MouseEvent MouseAt(juce::Component& component, float x = 1.f, float y = 1.f)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &component, &component, juce::Time::getCurrentTime(), {x, y},
                            juce::Time::getCurrentTime(), 1, false);
}

// Records the emissions of named signals, in order, as "Name" or "Name(argument)".
class SignalLog
{
public:
    void Watch(SmartComponent& component, const std::string& name)
    {
        SignalInfo info;
        if (!component.GetSignal(name, info))
        {
            mEvents.push_back("<no signal " + name + ">");
            return;
        }
        if (auto* s = component.FindSignal<void()>(name))
            s->connect([this, name] { mEvents.push_back(name); });
        else if (auto* s = component.FindSignal<void(int)>(name))
            s->connect([this, name](int v) { mEvents.push_back(name + "(" + std::to_string(v) + ")"); });
        else if (auto* s = component.FindSignal<void(const std::string&)>(name))
            s->connect([this, name](const std::string& v) { mEvents.push_back(name + "(" + v + ")"); });
    }
    const std::vector<std::string>& Events() const { return mEvents; }
    void Clear() { mEvents.clear(); }

private:
    std::vector<std::string> mEvents;
};

// The component's tree painted as JUCE paints it into an image of its size.
inline juce::Image PaintToImage(juce::Component& component, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = component.getLocalBounds();
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setOrigin(-area.getX(), -area.getY());
    g.reduceClipRegion(area);
    component.paintEntireComponent(g, false);
    return image;
}

// A slot of the component called by name (registered on demand).
template <class Sig, class... Args>
bool CallSlot(SmartComponent& component, const std::string& name, Args&&... args)
{
    SignalInfo info;
    if (!component.GetSlot(name, info))
        return false;
    const auto* slot = component.FindSlot<Sig>(name);
    if (slot == nullptr)
        return false;
    (*slot)(std::forward<Args>(args)...);
    return true;
}

} // namespace Quorvel::JuceQuorvelLib::test
