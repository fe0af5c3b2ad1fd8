#include "jucequorvellib/src/dialogs/OkCancelDialog.h"

#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

bool Accept(QuorvelDialog&) { return true; }

std::string OrDefault(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

} // namespace

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& messageText, Callback okCallback,
                               const std::string& okText, const std::string& cancelText, bool showDontShow,
                               Callback dontShowCallback, const std::string& dontShowText)
    : QuorvelDialog(name, 600, 130, nullptr, true)
{
    QuorvelDialog::SetMessageText(messageText, 50);
    mTextFieldIndent = 20;
    AddButton(OrDefault(dontShowText, "Don't show this again"), std::move(dontShowCallback));
    AddButton(OrDefault(cancelText, "Cancel"), Accept);
    AddButton(OrDefault(okText, "Ok"), std::move(okCallback));
    GetButton(kDontShow)->setVisible(showDontShow);
}

OkCancelDialog::~OkCancelDialog() = default;

std::unique_ptr<SmartComponent> OkCancelDialog::Create(const XmlNode* node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    (void)context;
    const auto* label = node->first_attribute("label");
    auto dialog = std::make_unique<OkCancelDialog>(title, label != nullptr ? label->value() : "", Accept, "", "",
                                                   false, Accept, "");
    const auto* windowTitle = node->first_attribute("window-title");
    RequireAttribute(windowTitle, __FILE__, __LINE__, "window-title", title);
    dialog->SetWindowTitle(windowTitle->value());
    return dialog;
}

void OkCancelDialog::SetMessageText(const std::string& text, int height)
{
    (void)height;
    QuorvelDialog::SetMessageText(text, 50);
    mTextFieldIndent = 20;
}

void OkCancelDialog::ShowErrorMessage(const std::string& text, bool enableOk)
{
    if (juce::TextButton* ok = GetButton(kOk))
        ok->setEnabled(enableOk);
    QuorvelDialog::ShowErrorMessage(text, enableOk);
}

void OkCancelDialog::AddTextField(const std::string& name, const std::string& labelText,
                                  const std::string& initialText)
{
    AddTextEditor(name, labelText, initialText, 25, 32, Accept, false);
}

bool OkCancelDialog::CheckName(const std::string& text)
{
    std::string message;
    const bool valid = ValidateName(text, GetMaximumTextLength(), message);
    if (!valid)
        ShowErrorMessage(message, false);
    return valid;
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button != GetButton(kOk))
    {
        QuorvelDialog::buttonClicked(button);
        return;
    }
    CollectValues();
    for (const auto& field : Fields())
        if (!field.skipCheck && !CheckName(field.editor->getText().toStdString()))
            return;
    HandleButton(kOk);
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    if (editor.getTotalNumChars() > 0)
        GetOkButton().setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.getTotalNumChars() < 1)
        return;
    GetOkButton().setEnabled(true);
    GetOkButton().triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    (void)editor;
    GetCancelButton().triggerClick();
}

void OkCancelDialog::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox != nullptr && CheckName(comboBox->getText().toStdString()))
        GetOkButton().setEnabled(true);
}

} // namespace Quorvel::JuceQuorvelLib
