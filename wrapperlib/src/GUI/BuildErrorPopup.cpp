#include "wrapperlib/src/GUI/BuildErrorPopup.h"

#include "jucequorvellib/src/dialogs/MessagePopup.h"

namespace Quorvel::WrapperLib {

bool SetUpBuildErrorPopup(JuceQuorvelLib::SmartComponent& component,
                          const JuceQuorvelLib::DeclarativeUI::BuildErrorAlert& error)
{
    auto* popup = dynamic_cast<JuceQuorvelLib::MessagePopup*>(&component);
    if (popup == nullptr)
        return false;
    popup->Reset(JuceQuorvelLib::IMessagePopup::kError);
    popup->SetMessage(error.message);
    popup->SetButton(0, "Ok", [] { return true; }, true, true);
    popup->SetButton(
        1, "Reinstall",
        [reinstall = error.reinstall] {
            if (reinstall)
                reinstall();
            return true;
        },
        true, true);
    return true;
}

} // namespace Quorvel::WrapperLib
