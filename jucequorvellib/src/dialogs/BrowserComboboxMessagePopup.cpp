#include "jucequorvellib/src/dialogs/BrowserComboboxMessagePopup.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"
#include "jucequorvellib/src/dialogs/BrowserCombobox.h"
#include "jucequorvellib/src/widgets/IButton.h"
#include "jucequorvellib/src/widgets/TextBox.h"

namespace Quorvel::JuceQuorvelLib {

BrowserComboboxMessagePopup::BrowserComboboxMessagePopup(const std::string& title)
    : ATopLevelComponent(title, kCloseOnEscape | kDarkeningParent | kCenterOnOpening)
{
    mAutoResize = true;
}

BrowserComboboxMessagePopup::~BrowserComboboxMessagePopup()
{
    stopTimer();
    if (mCombobox != nullptr)
    {
        mCombobox->RemoveListener(this);
        if (TextBox* field = mCombobox->GetTextField())
            field->RemoveListener(this);
    }
}

std::unique_ptr<SmartComponent> BrowserComboboxMessagePopup::Create(const XmlNode* node, const std::string& title,
                                                                   BuildContext& context)
{
    auto popup = std::make_unique<BrowserComboboxMessagePopup>(title);
    popup->ReadPositionAttributes(node, title, context);
    return popup;
}

std::string BrowserComboboxMessagePopup::GetChosenName() const
{
    if (mCombobox != nullptr)
        if (const TextBox* field = mCombobox->GetTextField())
            if (std::string typed = field->GetCurrentText(); !typed.empty())
                return typed;
    return mDefaultName;
}

void BrowserComboboxMessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    LoadChildren();
    mCombobox = dynamic_cast<BrowserCombobox*>(FindChild(kComboboxName, true));
    if (mCombobox == nullptr)
        QUORVEL_THROW("Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup");
    SetButton(0, "Ok",
              [this] {
                  Confirm();
                  return true;
              },
              true, true);
    SetButton(1, "Cancel", [] { return true; }, true, true);
    mCombobox->AddListener(this);
    TextBox* field = mCombobox->GetTextField();
    if (field != nullptr)
        field->AddListener(this);
    if (mButtons[0].button != nullptr)
        mButtons[0].button->AddListener(this);
    if (field != nullptr)
        field->SetInputRestrictions(kMaximumNameLength, kValidNameCharacters);
}

void BrowserComboboxMessagePopup::Confirm()
{
    if (!mOkCallback)
        return;
    // The callback may set another one: it runs from a copy.
    const OkCallback callback = mOkCallback;
    callback(GetChosenName());
}

void BrowserComboboxMessagePopup::onSmartComponentReturnKey(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const juce::String name = component->getName();
    const TextBox* field = mCombobox != nullptr ? mCombobox->GetTextField() : nullptr;
    if (name != getName() && (field == nullptr || name != field->getName()))
        return;
    Confirm();
    CloseComponent();
}

bool BrowserComboboxMessagePopup::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        onSmartComponentReturnKey(this);
        return true;
    }
    return ATopLevelComponent::keyPressed(key);
}

void BrowserComboboxMessagePopup::OpenComponent()
{
    ATopLevelComponent::OpenComponent();
    if (mCombobox != nullptr)
        startTimer(kEditDelayMs);
}

void BrowserComboboxMessagePopup::timerCallback()
{
    stopTimer();
    if (mCombobox != nullptr)
        if (TextBox* field = mCombobox->GetTextField())
            field->SetEditMode(true);
    // A child that holds the focus (the field in edit mode) keeps it.
    if (!hasKeyboardFocus(true))
        grabKeyboardFocus();
}

void BrowserComboboxMessagePopup::CloseComponent()
{
    stopTimer();
    ATopLevelComponent::CloseComponent();
}

void BrowserComboboxMessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (component == nullptr)
        return;
    if (component == mButtons[0].button || component == mButtons[1].button)
        OnButtonClicked(component);
}

} // namespace Quorvel::JuceQuorvelLib
