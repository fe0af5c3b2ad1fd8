#pragma once

#include "wrapperlib/src/VST3/BaseController.h"

namespace Quorvel::VozarOdu {

// The product's plug-in object: the controller base with the effects rack's own UI builder.
// Everything else (initialization, state, parameters, processing, views, MIDI) is the base's.
class VozarOduController : public WrapperLib::BaseController
{
public:
    VozarOduController() = default;
    ~VozarOduController() override = default;

    // The rack's builder always goes into the first slot's record and builds the controller's
    // own root component, whatever slot and component the caller names; it still records the
    // slot it was asked for.
    void CreateUIBuilder(int slot, const std::string& name, WrapperLib::DovivViewComp* view) override;
};

} // namespace Quorvel::VozarOdu
