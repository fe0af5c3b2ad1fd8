#include "jucequorvellib/src/dialogs/TextInputPopup.h"

#include "basictools/CException.h"
#include "basictools/StringUtils.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"
#include "jucequorvellib/src/widgets/TextBox.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

// Blank, tab, line feed, vertical tab, form feed and carriage return (never a byte of a
// multi-byte character).
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

} // namespace

TextInputPopup::TextInputPopup(const std::string& title) : ATopLevelComponent(title, kDarkeningParent)
{
    mAutoResize = true;
}

TextInputPopup::~TextInputPopup()
{
    stopTimer();
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
}

std::unique_ptr<SmartComponent> TextInputPopup::Create(const XmlNode* node, const std::string& title,
                                                      BuildContext& context)
{
    auto popup = std::make_unique<TextInputPopup>(title);
    popup->ReadPositionAttributes(node, title, context);
    return popup;
}

void TextInputPopup::Configure(OkCallback callback, std::string_view initialText, std::string_view title,
                               std::string_view titleIcon, int maximumLength)
{
    if (mTitlePart != nullptr)
    {
        mTitlePart->SetText(title);
        if (mTitleIconPart != nullptr)
            mTitleIconPart->SetText(titleIcon);
    }
    if (mTextBox != nullptr)
    {
        mTextBox->SetText(initialText);
        mTextBox->SetInputRestrictions(maximumLength, kValidNameCharacters);
    }
    mOkCallback = std::move(callback);
    if (mCancelCallback)
        SetCancelCallback({});
}

void TextInputPopup::SetCancelCallback(std::function<void()> callback)
{
    mCancelCallback = std::move(callback);
    SetButton(1, "Cancel",
              [this] {
                  if (mCancelCallback)
                      mCancelCallback();
                  return true;
              },
              true, true);
}

void TextInputPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    LoadChildren();
    mTextBox = dynamic_cast<TextBox*>(FindChild(kTextEntryName, true));
    if (mTextBox == nullptr)
        QUORVEL_THROW("Missing mandatory TextBox in TextInputPopup");
    SetButton(0, "Ok", [this] { return OkAction(); }, true, true);
    SetButton(1, "Cancel", [] { return true; }, true, true);
    mTextBox->AddListener(this);
}

bool TextInputPopup::OkAction()
{
    if (!mOkCallback)
        return true;
    // The callback may configure the popup again: it runs from a copy.
    const OkCallback callback = mOkCallback;
    return callback(Trim(mTextBox->GetCurrentText(), kWhiteSpace));
}

void TextInputPopup::onSmartComponentReturnKey(SmartComponent* component)
{
    if (component == nullptr || component != mTextBox)
        return;
    bool accepted = true;
    if (mOkCallback)
    {
        const OkCallback callback = mOkCallback;
        accepted = callback(mTextBox->GetCurrentText());
    }
    if (accepted)
        CloseComponent();
}

bool TextInputPopup::onSmartComponentEscapeKey(SmartComponent* component)
{
    (void)component;
    CloseComponent();
    return true;
}

void TextInputPopup::OpenComponent()
{
    ATopLevelComponent::OpenComponent();
    if (mTextBox != nullptr)
        startTimer(kEditDelayMs);
}

void TextInputPopup::timerCallback()
{
    stopTimer();
    if (mTextBox == nullptr)
        return;
    mTextBox->SetEditMode(true);
    if (mTextBox->IsEditable() && mTextBox->isEnabled())
        mTextBox->MoveCaretToEnd();
}

void TextInputPopup::CloseComponent()
{
    stopTimer();
    ATopLevelComponent::CloseComponent();
    if (mTextBox != nullptr)
        mTextBox->SetEditMode(false);
}

void TextInputPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (component != nullptr && component == mTextBox)
        return;
    OnButtonClicked(component);
}

} // namespace Quorvel::JuceQuorvelLib
