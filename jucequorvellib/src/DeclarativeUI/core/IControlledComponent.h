#pragma once

#include <string>

namespace Quorvel {
class IRegisterSignalSlotListener;
class Signals;
class Slots;
} // namespace Quorvel

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// What a parameter binding needs of its widget, without the widget's GUI toolkit: the name its
// messages quote, the registries its named signals and slots go into, and the delegate slot
// through which the widget asks the binding for names it does not know itself.
class IControlledComponent
{
public:
    virtual ~IControlledComponent() = default;

    virtual std::string GetComponentName() const = 0;
    virtual Signals& GetSignalRegistry() = 0;
    virtual Slots& GetSlotRegistry() = 0;
    // The binding stores itself here when it is made and clears it when it goes.
    virtual void SetRegistrationListener(IRegisterSignalSlotListener* listener) = 0;
    // The widget itself, handed to the controller generator (null outside a GUI).
    virtual SmartComponent* GetSmartComponent() = 0;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
