#pragma once

// The NKS export's popup menu, built from its model.

#include "wrapperlib/src/Nks/NksExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::WrapperLib {

// Every item enabled and unticked, with the model's ids.
juce::PopupMenu BuildNksPopupMenu(const NksMenuNode& model);

} // namespace Quorvel::WrapperLib
