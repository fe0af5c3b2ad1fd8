#pragma once

namespace Quorvel::WrapperLib {

// The controller's side of parameter binding: current host values and per-slot tables that the
// slot manager reads when it binds a slot to an engine instance. Implemented by the controller
// and borrowed by the slot manager, never owned.
class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;
};

} // namespace Quorvel::WrapperLib
