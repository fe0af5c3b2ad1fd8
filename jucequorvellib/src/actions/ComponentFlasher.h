#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/FlashSequence.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class SmartComponent;

// The timing and colour of a flasher.
struct ComponentFlasherAttributes
{
    juce::Colour flashColour{0xffffffff};
    ActionLogic::FlashSequence sequence;
    std::uint32_t refreshRate = 20;
    bool refreshColourOnFlash = true;
};

// Makes components flash: one colour attribute of each is tinted towards a flash colour and back
// (fade in, hold, fade out) by a message-thread timer. Each component gets its own colour back at
// the end, when the flash is cut short, or when a new flash starts; one whose colour somebody else
// changes during a flash drops out of it.
class ComponentFlasher : public ISmartComponentListener, public Slots, public juce::Timer, public ComponentFlasherAttributes
{
public:
    struct Entry
    {
        std::string attribute;
        juce::Colour flashColour;
        float alpha = 1.0F;
        juce::Colour baseColour;
        juce::Colour currentColour;
        bool active = false;
    };

    // Reads a `component-flasher` node; throws CException on a malformed one.
    static std::unique_ptr<ComponentFlasher> Create(const void* node, const std::string& title,
                                                    DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes);
    ~ComponentFlasher() override;

    // Adds or replaces the component's entry; a colour of 0x00ffffff stands for the flasher's own.
    void AddComponent(SmartComponent* component, const std::string& attribute, juce::Colour colour);
    void FlashComponents();
    void FlashComponent(SmartComponent* component);
    void FinishFlash();

    void timerCallback() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    const std::map<SmartComponent*, Entry>& GetEntries() const { return mEntries; }
    // The timer period in milliseconds.
    int GetPeriod() const;

private:
    static juce::Colour ReadColour(const SmartComponent& component, const std::string& attribute);
    static void SetComponentColour(const std::string& attribute, SmartComponent& component, juce::Colour colour);
    juce::Colour MixOf(const Entry& entry) const;
    void RestoreActive();

    std::map<SmartComponent*, Entry> mEntries;
};

} // namespace Quorvel::JuceQuorvelLib
