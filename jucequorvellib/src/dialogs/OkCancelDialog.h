#pragma once

#include "jucequorvellib/src/dialogs/QuorvelDialog.h"

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// A dialog with a fixed button bar ("Don't show this again", "Cancel", "Ok", whose indices are
// the results) whose fields must pass the name rule before "Ok" can close it: a failed check
// shows its message in bold red and disables "Ok" until the next non-empty edit.
class OkCancelDialog : public QuorvelDialog
{
public:
    enum Result : int
    {
        kDontShow = 0,
        kCancel = 1,
        kOk = 2,
    };

    OkCancelDialog(const std::string& name, const std::string& messageText, Callback okCallback,
                   const std::string& okText = {}, const std::string& cancelText = {}, bool showDontShow = false,
                   Callback dontShowCallback = {}, const std::string& dontShowText = {});
    ~OkCancelDialog() override;

    // The creator of the "okcanceldialog" tag.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    // Always 50 pixels high; the fields are indented by 20.
    void SetMessageText(const std::string& text, int height = -1) override;
    // Enables "Ok" as the flag says, then the error text.
    void ShowErrorMessage(const std::string& text, bool enableOk) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;

    // A field of 25 pixels, at most 32 characters, subject to the name check.
    void AddTextField(const std::string& name, const std::string& labelText, const std::string& initialText);
    // The name rule with the dialog's maximum length; a failure is shown.
    bool CheckName(const std::string& text);

    juce::TextButton& GetOkButton() { return *GetButton(kOk); }
    juce::TextButton& GetCancelButton() { return *GetButton(kCancel); }
};

} // namespace Quorvel::JuceQuorvelLib
