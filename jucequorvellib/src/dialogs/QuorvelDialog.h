#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class SShared;
}

// The base of the editor's dialogs: a description, a column of labelled text fields and a bar of
// buttons, shown in a desktop window of its own (TempDialog) that exists only while the dialog is
// open. While open, a transparent panel may cover (and darken) the component the dialog was
// declared in.
//
// The plug-in runs inside the host's event loop, so no dialog runs a nested loop: a modal dialog
// enters the window's modal state and reports its result (the index of the button that closed it,
// -1 for CloseComponent and the window's close button, 0 when the window was hidden otherwise)
// to a callback once the modal state ends; values are collected before the callback runs.
// Message thread only.
class QuorvelDialog : public SmartComponent,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener
{
public:
    using Callback = std::function<bool(QuorvelDialog&)>;
    using ResultCallback = std::function<void(int)>;

    static constexpr Argb kModalBackground = 0xFF27272D;
    static constexpr int kDefaultButtonWidth = 80;

    // The dialog's window; it exists while the dialog is open.
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(QuorvelDialog& owner, juce::Colour background);
        float getDesktopScaleFactor() const override { return 1.0f; }
        void paint(juce::Graphics& g) override;
        void closeButtonPressed() override;

    private:
        QuorvelDialog& mOwner;
    };

    // Tells a non-modal dialog to take its hidden window down once the notification is over.
    class CloseNonModalMessage : public juce::Message
    {
    };

    QuorvelDialog(const std::string& name, int width, int height, juce::Component* centreAround, bool alwaysOnTop);
    ~QuorvelDialog() override;

    // The creator of the "dialog" tag.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    // -1: the dialog's height less the vertical margin and the button bar.
    virtual void SetMessageText(const std::string& text, int height = -1);
    // The text in bold red; the base ignores the flag.
    virtual void ShowErrorMessage(const std::string& text, bool flag);
    void AddButton(const std::string& text, Callback callback);
    void AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                       int height, int maximumLength, Callback callback, bool skipCheck);

    // Modal: RunModal without a result callback. Non-modal: shows the window.
    void OpenComponent() override;
    // Modal: ends the modal state with -1. Non-modal: hides the window (taken down later).
    void CloseComponent() override;
    // Opens the dialog modally; `onResult` runs when the modal state ends, after the values are
    // collected and the window is gone.
    void RunModal(ResultCallback onResult = {});
    void CollectValues();
    // The value of a field as collected; logs an error and gives "" for an unknown name.
    std::string GetAttributeValue(const std::string& name) const;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void visibilityChanged() override;

    void buttonClicked(juce::Button* button) override;
    virtual void OnTextEditorEvent(juce::TextEditor& editor);
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;

    bool IsModal() const { return mModal; }
    void SetModal(bool modal) { mModal = modal; }
    bool IsOpen() const { return mWindow != nullptr; }
    TempDialog* GetWindow() const { return mWindow.get(); }
    const std::string& GetWindowTitle() const { return mWindowTitle; }
    void SetWindowTitle(const std::string& title) { mWindowTitle = title; }
    juce::Label& GetDescriptionLabel() { return mDescription; }
    juce::TextButton* GetButton(std::size_t index) const;
    std::size_t GetButtonCount() const { return mButtons.size(); }
    juce::TextEditor* GetTextField(std::size_t index) const;
    std::size_t GetTextFieldCount() const { return mFields.size(); }
    int GetMaximumTextLength() const { return mMaximumTextLength; }
    void SetTextFieldIndent(int indent) { mTextFieldIndent = indent; }
    SmartComponent& GetTransparentPanel() { return *mPanel; }
    boost::signals2::signal<void()>& GetCloseSignal() { return mCloseSignal; }

protected:
    struct Button
    {
        std::unique_ptr<juce::TextButton> button;
        Callback callback;
    };
    struct Field
    {
        std::unique_ptr<juce::TextEditor> editor;
        Callback callback;
        bool skipCheck = false;
        std::unique_ptr<juce::Label> label;
    };

    // The base's button handling: the callback, then the end of the modal state with the index.
    void HandleButton(std::size_t index);
    std::vector<Button>& Buttons() { return mButtons; }
    std::vector<Field>& Fields() { return mFields; }

    int mHorizontalMargin = 10;
    int mButtonGap = 20;
    int mTextFieldIndent = 100;
    int mVerticalMargin = 5;
    int mButtonBarHeight = 32;
    int mMaximumTextLength = 128;

private:
    void SetUpWindow(juce::Colour background);
    void TakeWindowDown();
    void FocusFirstField();

    bool mModal = true;
    std::string mWindowTitle;
    std::vector<Button> mButtons;
    juce::Label mDescription{"DialogDescription"};
    std::vector<Field> mFields;
    juce::Component* mCentreAround;
    std::map<std::string, std::string> mValues;
    std::unique_ptr<TempDialog> mWindow;
    SmartComponent* mPanelHost = nullptr;
    std::unique_ptr<SmartComponent> mPanel;
    bool mAlwaysOnTop;
    boost::signals2::signal<void()> mCloseSignal;
    ResultCallback mOnResult;
};

} // namespace Quorvel::JuceQuorvelLib
