#include "jucequorvellib/src/dialogs/DialogComponents.h"

#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/dialogs/BrowserComboboxMessagePopup.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/OkCancelDialog.h"
#include "jucequorvellib/src/dialogs/ProgressBarPopup.h"
#include "jucequorvellib/src/dialogs/SampleMissingPopup.h"
#include "jucequorvellib/src/dialogs/TextInputPopup.h"

#include <mutex>

namespace Quorvel::JuceQuorvelLib {

void RegisterDialogComponents()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using DeclarativeUI::ComponentRequest;
        auto& factory = DeclarativeUI::ComponentFactory::Instance();
        factory.Register("message-popup", [](ComponentRequest& r) {
            return MessagePopup::Create(r.node, r.title, r.context);
        });
        factory.Register("progressbar-popup", [](ComponentRequest& r) {
            return ProgressBarPopup::Create(r.node, r.title, r.context);
        });
        factory.Register("text-input-popup", [](ComponentRequest& r) {
            return TextInputPopup::Create(r.node, r.title, r.context);
        });
        factory.Register("sample-missing-popup", [](ComponentRequest& r) {
            return SampleMissingPopup::Create(r.node, r.title, r.context);
        });
        factory.Register("combobox-popup", [](ComponentRequest& r) {
            return BrowserComboboxMessagePopup::Create(r.node, r.title, r.context);
        });
        factory.Register("dialog", [](ComponentRequest& r) { return QuorvelDialog::Create(r.node, r.title, r.context); });
        factory.Register("okcanceldialog", [](ComponentRequest& r) {
            return OkCancelDialog::Create(r.node, r.title, r.context);
        });
    });
}

} // namespace Quorvel::JuceQuorvelLib
