#pragma once

#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

namespace Quorvel::WrapperLib {

// Makes the GUI's message popup show a build error (the root view's popup set-up): the error
// kind with its "Error" title, the message, "Ok" and "Reinstall", both closing the popup; the
// second runs the reinstall action first. False, changing nothing, for a component that is no
// message popup.
bool SetUpBuildErrorPopup(JuceQuorvelLib::SmartComponent& popup,
                          const JuceQuorvelLib::DeclarativeUI::BuildErrorAlert& error);

} // namespace Quorvel::WrapperLib
