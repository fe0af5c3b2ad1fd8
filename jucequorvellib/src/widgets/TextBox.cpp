#include "jucequorvellib/src/widgets/TextBox.h"

namespace Quorvel::JuceQuorvelLib {

TextBox::TextBox(const std::string& name) : SmartComponent(name)
{
    mEditor.setMultiLine(false);
    mEditor.setReturnKeyStartsNewLine(false);
    mEditor.addListener(this);
    addChildComponent(mEditor);
}

TextBox::~TextBox() { mEditor.removeListener(this); }

void TextBox::SetText(std::string_view text)
{
    mEditor.setText(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), false);
    SmartComponent::SetText(text);
}

std::string TextBox::GetCurrentText() const
{
    return mEditing ? mEditor.getText().toStdString() : GetText();
}

void TextBox::SetEditMode(bool on)
{
    if (on == mEditing)
        return;
    if (on)
    {
        if (!mEditable || !isEnabled())
            return;
        mEditing = true;
        mEditor.setBounds(getLocalBounds());
        mEditor.setVisible(true);
        mEditor.grabKeyboardFocus();
        return;
    }
    mEditing = false;
    const std::string typed = mEditor.getText().toStdString();
    mEditor.setVisible(false);
    SmartComponent::SetText(typed);
}

void TextBox::SetInputRestrictions(int maximumLength, std::string_view allowedCharacters)
{
    mEditor.setInputRestrictions(
        maximumLength, juce::String::fromUTF8(allowedCharacters.data(), static_cast<int>(allowedCharacters.size())));
}

void TextBox::MoveCaretToEnd()
{
    mEditor.moveCaretToEnd(false);
    mEditor.repaint();
}

void TextBox::resized()
{
    SmartComponent::resized();
    mEditor.setBounds(getLocalBounds());
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    SetEditMode(false);
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentReturnKey(this); });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentEscapeKey(this); });
}

} // namespace Quorvel::JuceQuorvelLib
