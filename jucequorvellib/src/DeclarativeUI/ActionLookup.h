#pragma once

#include <string>

namespace Quorvel {
class Slots;
}

namespace Quorvel::JuceQuorvelLib {

class ISmartComponentListener;
class SmartComponent;

// What an action's creation asks of its builder beyond the description language: the built
// components and the actions already created, by name, and the GUI's root component. The
// builder's shared context answers.
class IActionLookup
{
public:
    virtual ~IActionLookup() = default;

    // The built component `name`; null when no component bears the name.
    virtual SmartComponent* FindComponent(const std::string& name) = 0;
    // The slot registry of the built component `name` (the component itself by default); null
    // when no component bears the name.
    virtual Slots* FindComponentSlots(const std::string& name);
    // Whether an action is registered under `name`; `slots` receives its slot registry, null
    // when the action offers none.
    virtual bool FindActionSlots(const std::string& name, Slots*& slots) = 0;
    // The action registered under `name`; null when none.
    virtual ISmartComponentListener* FindAction(const std::string& name) const = 0;
    // The component of the whole GUI; null before it exists.
    virtual SmartComponent* GetRootComponent() const = 0;
};

} // namespace Quorvel::JuceQuorvelLib
