#include "jucequorvellib/src/dialogs/PopupsHelper.h"

#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/ProgressBarPopup.h"
#include "jucequorvellib/src/dialogs/TextInputPopup.h"

namespace Quorvel::JuceQuorvelLib {

PopupsHelper::~PopupsHelper() = default;

void PopupsHelper::InitPopups(DeclarativeUI::SShared& context)
{
    mMessagePopup = dynamic_cast<MessagePopup*>(context.FindComponent(kMessagePopupTitle));
    mTextInputPopup = dynamic_cast<TextInputPopup*>(context.FindComponent(kTextInputPopupTitle));
    mProgressPopup = dynamic_cast<ProgressBarPopup*>(context.FindComponent(kProgressPopupTitle));
}

void PopupsHelper::OpenMessagePopup(const std::string& title, const std::string& message, bool wait)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::kInfo);
    if (SmartComponent* titlePart = mMessagePopup->GetTitlePart())
        titlePart->SetText(title);
    mMessagePopup->SetMessage(message);
    const auto close = [] { return true; };
    if (wait)
        mMessagePopup->SetButton(0, "Please wait", close, false, true);
    else
        mMessagePopup->SetButton(0, "Ok", close, true, true);
    mMessagePopup->OpenComponent();
}

} // namespace Quorvel::JuceQuorvelLib
