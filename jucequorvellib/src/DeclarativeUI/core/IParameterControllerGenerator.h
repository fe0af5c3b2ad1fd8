#pragma once

#include <cstdint>
#include <memory>

namespace Quorvel::JuceQuorvelLib {
class IPresetManager;
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class IParameterController;
class IViewControlled;

// Makes and rebinds the controllers of a parameter binding: the plug-in's UI builder for widgets,
// the actions' own generator for bindings without a widget.
class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;

    // A new controller of `id` for `binding`, owned by the caller; `widget` may be null.
    virtual std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* widget,
                                                                            IViewControlled* binding) = 0;
    // Moves `controller` (null: nothing) to parameter `id`.
    virtual void UpdateParameterController(IParameterController* controller, std::uint32_t id) = 0;
    // The preset manager of the generator's owner (whether a preset is being applied, the undo
    // system); null when there is none.
    virtual IPresetManager* GetPresetManager() const { return nullptr; }
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
