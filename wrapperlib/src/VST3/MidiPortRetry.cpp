#include "wrapperlib/src/VST3/MidiPortRetry.h"

#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/PopupsHelper.h"

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::IMessagePopup;
using JuceQuorvelLib::MessagePopup;

MessagePopup* FindEditorMessagePopup(juce::Component& root)
{
    for (int i = 0; i < root.getNumChildComponents(); ++i)
    {
        juce::Component* child = root.getChildComponent(i);
        if (child->getName() == JuceQuorvelLib::PopupsHelper::kMessagePopupTitle)
            if (auto* popup = dynamic_cast<MessagePopup*>(child))
                return popup;
        if (MessagePopup* found = FindEditorMessagePopup(*child))
            return found;
    }
    return nullptr;
}

void ShowMidiPortRetryPopup(MessagePopup& popup, const std::string& text, std::function<void()> retry)
{
    popup.Reset(IMessagePopup::kError);
    if (auto* title = popup.GetTitlePart())
        title->SetText("Information");
    popup.SetMessage(text);
    popup.SetButton(1, "Cancel", [] { return true; }, true, true);
    popup.SetButton(0, "Retry",
                    [retry = std::move(retry)] {
                        if (retry)
                            retry();
                        return true;
                    },
                    true, true);
    popup.OpenComponent();
}

} // namespace Quorvel::WrapperLib
