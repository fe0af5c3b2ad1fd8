#include "jucequorvellib/src/dialogs/ProgressBarPopup.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/widgets/IStatusBar.h"

namespace Quorvel::JuceQuorvelLib {

ProgressBarPopup::ProgressBarPopup(const std::string& title) : ATopLevelComponent(title, kDarkeningParent)
{
    mAutoResize = true;
}

ProgressBarPopup::~ProgressBarPopup() = default;

std::unique_ptr<SmartComponent> ProgressBarPopup::Create(const XmlNode* node, const std::string& title,
                                                        BuildContext& context)
{
    auto popup = std::make_unique<ProgressBarPopup>(title);
    popup->ReadPositionAttributes(node, title, context);
    return popup;
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    LoadChildren();
    mProgressBar = dynamic_cast<IStatusBar*>(FindChild(getName().toStdString() + " ProgressBar", true));
    if (mProgressBar == nullptr)
        QUORVEL_THROW("Missing mandatory ProgressBar in ProgressBarPopup");
    // The cancel action closes the popup itself.
    SetButton(0, "Cancel", [this] { return Cancel(); }, true, false);
}

bool ProgressBarPopup::Cancel()
{
    mCancelled = true;
    if (mCancelCallback)
        mCancelCallback();
    CloseComponent();
    return true;
}

void ProgressBarPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    OnButtonClicked(component);
}

} // namespace Quorvel::JuceQuorvelLib
