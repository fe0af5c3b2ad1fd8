// The controller's late hooks: the offer to retry the controller keyboard's MIDI port and the
// missing-files notice, both waiting for an editor when none is open, the port's state, and the
// unsupported-sample-rate notice.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/PopupsHelper.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"

namespace Quorvel::WrapperLib {

void BaseController::TryOpenMidiPort(const std::string& portName)
{
    if (mMidiPortOpener->OpenPort(portName))
        return;
    OfferMidiPortRetry(portName);
}

void BaseController::OfferMidiPortRetry(const std::string& portName)
{
    DovivViewComp* root = GetViewComp();
    if (mPlugView == nullptr || root == nullptr)
    {
        AddDeferredEditorTask([portName](BaseController& controller) { controller.OfferMidiPortRetry(portName); });
        return;
    }
    JuceQuorvelLib::MessagePopup* popup = FindEditorMessagePopup(*root);
    if (popup == nullptr)
        return;
    const std::string text = mHostName == DovivBaseView::kStandaloneHostName
                                 ? "Couldn't open port " + mMidiPortOpener->GetCurrentPortName() + "."
                                 : mMidiPortOpener->DescribeOpenFailure(portName);
    // The retry comes 200 ms after the popup closed; a controller gone by then is left alone.
    ShowMidiPortRetryPopup(*popup, text, [controller = GetWeakRef(), portName] {
        CallControllerAfterDelay(kMidiPortRetryDelayMs, controller,
                                 [portName](BaseController& owner) { owner.TryOpenMidiPort(portName); });
    });
}

void BaseController::DisplayMissingFilePopup()
{
    AddDeferredEditorTask([](BaseController& controller) {
        controller.GetPresetBrowserController().DisplayMissingFilePopup();
    });
}

void BaseController::SetMidiPortState(std::int32_t state)
{
    GetPresetBrowserController().SetMidiPortState(state);
    if (state < 0 || state > 2)
        return;
    if (const auto id = GetReservedParamId(ReservedKey::kMidiControllerLock, 0u))
    {
        ParamValue value(state == 2 ? 1.0f : 0.0f);
        SetParamValue(kSourceController, *id, value);
    }
}

void BaseController::ShowUnsupportedSampleRatePopup(float minRate, float maxRate)
{
    DovivViewComp* root = GetViewComp();
    if (root == nullptr)
        return;
    JuceQuorvelLib::MessagePopup* popup = FindEditorMessagePopup(*root);
    if (popup == nullptr)
    {
        // Logged, not thrown: this runs from the message loop, where nothing may escape.
        CLog::Instance()->Log("gui", CLog::kError, "Mandatory component ",
                              JuceQuorvelLib::PopupsHelper::kMessagePopupTitle, " not found");
        return;
    }
    const auto whole = [](float rate) { return std::to_string(static_cast<long long>(rate)); };
    popup->Reset(JuceQuorvelLib::IMessagePopup::kError);
    if (auto* title = popup->GetTitlePart())
        title->SetText(ControllerConstants::kUnsupportedSampleRateTitle);
    popup->SetMessage("This sample rate is not supported. Please select a sample rate between " + whole(minRate) +
                      " Hz and " + whole(maxRate) + " Hz.");
    popup->SetButton(0, "Ok",
                     [controller = GetWeakRef(), minRate, maxRate] {
                         controller.Run([&](BaseController& owner) {
                             owner.AcknowledgeUnsupportedSampleRate(minRate, maxRate);
                         });
                         return true;
                     },
                     true, true);
    popup->OpenComponent();
}

void BaseController::AcknowledgeUnsupportedSampleRate(float minRate, float maxRate)
{
    if (mHostName != DovivBaseView::kStandaloneHostName || GetViewComp() == nullptr)
        return;
    const auto lowest = static_cast<std::int32_t>(minRate);
    const auto highest = static_cast<std::int32_t>(maxRate);
    NotifyOrStore(17, &lowest, sizeof(lowest));
    NotifyOrStore(18, &highest, sizeof(highest));
    if (auto* view = dynamic_cast<DovivBaseView*>(mPlugView))
        view->NotifyHostKind0();
}

} // namespace Quorvel::WrapperLib
