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
};

} // namespace Quorvel::VozarOdu
