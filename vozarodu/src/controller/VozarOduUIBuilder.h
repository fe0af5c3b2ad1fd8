#pragma once

#include "wrapperlib/src/GUI/DovivUIBuilder.h"

namespace Quorvel::VozarOdu {

// The effects rack's UI builder: the plug-in's builder, to which the rack's own widgets (effect
// swapper, drop areas, limiter meter) come as the widgets are built.
class VozarOduUIBuilder : public WrapperLib::DovivUIBuilder
{
public:
    using DovivUIBuilder::DovivUIBuilder;
};

} // namespace Quorvel::VozarOdu
