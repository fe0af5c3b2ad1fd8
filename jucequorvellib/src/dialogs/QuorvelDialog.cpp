#include "jucequorvellib/src/dialogs/QuorvelDialog.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

namespace {

// Leading digits, 0 otherwise.
int LeadingInteger(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

} // namespace

// ---- The window ---------------------------------------------------------------------------------

QuorvelDialog::TempDialog::TempDialog(QuorvelDialog& owner, juce::Colour background)
    : juce::DialogWindow({}, background, true, true, 1.0f), mOwner(owner)
{
    setLookAndFeel(ALookAndFeel::Instance());
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
}

void QuorvelDialog::TempDialog::paint(juce::Graphics& g)
{
    juce::ResizableWindow::paint(g);
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, getWidth(), getTitleBarHeight(), 6,
                                                std::max(1, getWidth() - 12), nullptr, true);
}

void QuorvelDialog::TempDialog::closeButtonPressed() { mOwner.CloseComponent(); }

// ---- The dialog ---------------------------------------------------------------------------------

QuorvelDialog::QuorvelDialog(const std::string& name, int width, int height, juce::Component* centreAround,
                             bool alwaysOnTop)
    : SmartComponent(name), mWindowTitle(name), mCentreAround(centreAround), mAlwaysOnTop(alwaysOnTop)
{
    addAndMakeVisible(mDescription);
    mPanel = std::make_unique<SmartComponent>(name + "_TransparentPanel");
    mPanel->setVisible(false);
    RegisterSignal("ButtonClosePressed", e_void_void, &mCloseSignal);
    setSize(width, height);
    // Shown only in its own window, never inside the editor that declares it.
    setVisible(false);
}

QuorvelDialog::~QuorvelDialog()
{
    for (auto& b : mButtons)
        b.button->removeListener(this);
    for (auto& f : mFields)
        f.editor->removeListener(this);
    if (mPanel != nullptr && mPanel->getParentComponent() != nullptr)
        mPanel->getParentComponent()->removeChildComponent(mPanel.get());
    if (mWindow != nullptr)
    {
        mWindow->removeComponentListener(this);
        mWindow->clearContentComponent();
        mWindow->removeFromDesktop();
        mWindow.reset();
    }
}

std::unique_ptr<SmartComponent> QuorvelDialog::Create(const XmlNode* node, const std::string& title,
                                                      DeclarativeUI::SShared& context)
{
    const auto* windowTitle = node->first_attribute("window-title");
    RequireAttribute(windowTitle, __FILE__, __LINE__, "window-title", title);
    auto dialog = std::make_unique<QuorvelDialog>(title, 0, 0, context.mRootComponent, !context.mStandalone);
    dialog->mWindowTitle = windowTitle->value();
    if (const auto* a = node->first_attribute("padding-w"))
        dialog->mTextFieldIndent = LeadingInteger(a->value());
    if (const auto* a = node->first_attribute("edit-length"))
        dialog->mMaximumTextLength = LeadingInteger(a->value());
    const std::string nodeName(node->name(), node->name_size());
    if (const auto* a = node->first_attribute("darkening-parent"))
    {
        const bool darken = ResolveBoolAttribute(a->value(), nodeName, "darkening-parent", context.mDoubleConstants);
        dialog->mPanel->SetBackgroundColour(juce::Colour(darken ? 0x80000000u : 0x00FFFFFFu));
    }
    if (const auto* a = node->first_attribute("modal"))
        dialog->mModal = ResolveBoolAttribute(a->value(), nodeName, "modal", context.mDoubleConstants);
    return dialog;
}

void QuorvelDialog::SetMessageText(const std::string& text, int height)
{
    mDescription.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    if (height == -1)
        height = getHeight() - mVerticalMargin - mButtonBarHeight;
    if (text.empty())
        mDescription.setSize(0, 0);
    else
        mDescription.setBounds(mHorizontalMargin, mVerticalMargin, getWidth() - 2 * mHorizontalMargin, height);
    UpdateLayout();
}

void QuorvelDialog::ShowErrorMessage(const std::string& text, bool flag)
{
    (void)flag;
    SetMessageText(text, 30);
    mDescription.setFont(mDescription.getFont().boldened());
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    mDescription.setVisible(true);
}

void QuorvelDialog::AddButton(const std::string& text, Callback callback)
{
    auto button = std::make_unique<juce::TextButton>(juce::String::fromUTF8(text.c_str()));
    button->setName(juce::String::fromUTF8(text.c_str()));
    button->addListener(this);
    addAndMakeVisible(*button);
    mButtons.push_back({std::move(button), std::move(callback)});
    UpdateLayout();
}

void QuorvelDialog::AddTextEditor(const std::string& name, const std::string& labelText,
                                  const std::string& initialText, int height, int maximumLength, Callback callback,
                                  bool skipCheck)
{
    auto editor = std::make_unique<juce::TextEditor>(juce::String::fromUTF8(name.c_str()));
    addAndMakeVisible(*editor);
    editor->setWantsKeyboardFocus(true);
    mMaximumTextLength = maximumLength;
    editor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maximumLength, {}), true);
    editor->addListener(this);
    // The field's callback runs for the initial text too: the field is listed first.
    juce::TextEditor& added = *editor;
    Field field;
    field.editor = std::move(editor);
    field.callback = std::move(callback);
    field.skipCheck = skipCheck;
    mFields.push_back(std::move(field));
    added.setText(juce::String::fromUTF8(initialText.c_str()), true);
    added.setSize(getWidth() - 2 * mTextFieldIndent, height);
    added.setSelectAllWhenFocused(true);
    auto label = std::make_unique<juce::Label>(juce::String::fromUTF8(labelText.c_str()),
                                               juce::String::fromUTF8(labelText.c_str()));
    label->attachToComponent(&added, true);
    label->setVisible(true);
    addAndMakeVisible(*label);
    mFields.back().label = std::move(label);
    UpdateLayout();
}

juce::TextButton* QuorvelDialog::GetButton(std::size_t index) const
{
    return index < mButtons.size() ? mButtons[index].button.get() : nullptr;
}

juce::TextEditor* QuorvelDialog::GetTextField(std::size_t index) const
{
    return index < mFields.size() ? mFields[index].editor.get() : nullptr;
}

void QuorvelDialog::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int width = getWidth();
    const int height = getHeight();
    const int n = static_cast<int>(mButtons.size());
    if (n > 0)
    {
        int buttonWidth = kDefaultButtonWidth;
        if ((mButtonGap + kDefaultButtonWidth) * n > width)
            buttonWidth = width / n - mButtonGap;
        for (int i = 1; i <= n; ++i)
            mButtons[static_cast<std::size_t>(i - 1)].button->setBounds(
                width - (n + 1 - i) * (buttonWidth + mButtonGap), height - mButtonBarHeight + mVerticalMargin,
                buttonWidth, mButtonBarHeight - 2 * mVerticalMargin);
    }
    int y = mVerticalMargin + mDescription.getBottom();
    for (auto& field : mFields)
    {
        const int fieldHeight = field.editor->getHeight();
        field.editor->setBounds(mTextFieldIndent, y, width - 2 * mTextFieldIndent, fieldHeight);
        y += mVerticalMargin + fieldHeight;
    }
    if (getParentComponent() != nullptr)
        setCentreRelative(0.5f, 0.5f);
}

void QuorvelDialog::UpdateAfterChildrenLoading()
{
    mPanelHost = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mPanelHost == nullptr)
        QUORVEL_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
    mPanelHost->addChildComponent(*mPanel);
    mPanel->toFront(false);
}

void QuorvelDialog::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    RepaintPaintingBounds();
}

void QuorvelDialog::SetUpWindow(juce::Colour background)
{
    if (mPanelHost != nullptr)
    {
        mPanel->setSize(mPanelHost->getWidth(), mPanelHost->getHeight());
        mPanel->setVisible(true);
        mPanel->toFront(false);
    }
    if (mWindow != nullptr)
        TakeWindowDown();
    mWindow = std::make_unique<TempDialog>(*this, background);
    if (mAlwaysOnTop)
        mWindow->setAlwaysOnTop(true);
    mWindow->addComponentListener(this);
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(juce::String::fromUTF8(mWindowTitle.c_str()));
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addToDesktop();
}

void QuorvelDialog::TakeWindowDown()
{
    if (mWindow == nullptr)
        return;
    // The window goes first, so its visibility notifications reach nobody any more.
    auto window = std::move(mWindow);
    window->removeComponentListener(this);
    window->removeFromDesktop();
    window->clearContentComponent();
    mPanel->setVisible(false);
    setVisible(false);
    window.reset();
}

void QuorvelDialog::FocusFirstField()
{
    if (!mFields.empty())
        grabKeyboardFocus();
}

void QuorvelDialog::OpenComponent()
{
    if (mModal)
    {
        RunModal();
        return;
    }
    SetUpWindow(juce::Colour(AColour::Instance()->GetColour("window-bg")));
    setVisible(true);
    mWindow->setVisible(true);
    mWindow->toFront(true);
    mWindow->setAlwaysOnTop(true);
    if (HasBuiltInSignal(BuiltInSignal::IsVisible))
        EmitVoid(BuiltInSignal::IsVisible);
    FocusFirstField();
}

void QuorvelDialog::RunModal(ResultCallback onResult)
{
    SetUpWindow(juce::Colour(kModalBackground));
    mOnResult = std::move(onResult);
    setVisible(true);
    juce::Component::SafePointer<QuorvelDialog> self(this);
    mWindow->enterModalState(true, juce::ModalCallbackFunction::create([self](int result) {
                                 QuorvelDialog* dialog = self.getComponent();
                                 if (dialog == nullptr)
                                     return;
                                 dialog->CollectValues();
                                 dialog->TakeWindowDown();
                                 if (dialog->HasBuiltInSignal(BuiltInSignal::IsNotVisible))
                                     dialog->EmitVoid(BuiltInSignal::IsNotVisible);
                                 if (auto onResultCallback = std::move(dialog->mOnResult))
                                     onResultCallback(result);
                             }),
                             false);
    if (HasBuiltInSignal(BuiltInSignal::IsVisible))
        EmitVoid(BuiltInSignal::IsVisible);
    FocusFirstField();
}

void QuorvelDialog::CloseComponent()
{
    mCloseSignal();
    setVisible(false);
    if (mModal)
    {
        if (mWindow != nullptr)
            mWindow->exitModalState(-1);
        return;
    }
    if (mWindow != nullptr)
        mWindow->setVisible(false);
}

void QuorvelDialog::CollectValues()
{
    for (const auto& field : mFields)
        mValues[field.editor->getName().toStdString()] = field.editor->getText().toStdString();
}

std::string QuorvelDialog::GetAttributeValue(const std::string& name) const
{
    const auto found = mValues.find(name);
    if (found != mValues.end())
        return found->second;
    CLog::Instance()->Log("gui", CLog::kError, "Attribute " + name + " not found for dialog " + getName().toStdString());
    return {};
}

void QuorvelDialog::HandleButton(std::size_t index)
{
    if (index >= mButtons.size())
        return;
    // The callback may add buttons: it runs from a copy.
    const Callback callback = mButtons[index].callback;
    if (callback && callback(*this))
        if (juce::Component* window = getParentComponent(); window != nullptr && window->isCurrentlyModal(false))
            window->exitModalState(static_cast<int>(index));
}

void QuorvelDialog::buttonClicked(juce::Button* button)
{
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button.get() == button)
        {
            HandleButton(i);
            return;
        }
}

void QuorvelDialog::OnTextEditorEvent(juce::TextEditor& editor)
{
    for (std::size_t i = 0; i < mFields.size(); ++i)
        if (mFields[i].editor.get() == &editor && mFields[i].callback)
        {
            const Callback callback = mFields[i].callback;
            callback(*this);
        }
}

void QuorvelDialog::textEditorTextChanged(juce::TextEditor& editor) { OnTextEditorEvent(editor); }
void QuorvelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor) { OnTextEditorEvent(editor); }
void QuorvelDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor) { OnTextEditorEvent(editor); }

void QuorvelDialog::componentVisibilityChanged(juce::Component& component)
{
    if (mModal || &component != mWindow.get() || mWindow->isVisible())
        return;
    CollectValues();
    // Never inside the window's own notification: the window goes when the message arrives.
    postMessage(new CloseNonModalMessage());
}

void QuorvelDialog::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const CloseNonModalMessage*>(&message) == nullptr || mWindow == nullptr)
        return;
    TakeWindowDown();
    if (HasBuiltInSignal(BuiltInSignal::IsNotVisible))
        EmitVoid(BuiltInSignal::IsNotVisible);
}

void QuorvelDialog::comboBoxChanged(juce::ComboBox* comboBox) { (void)comboBox; }

} // namespace Quorvel::JuceQuorvelLib
