#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

// A single-line text box, as far as popups use it: it shows its text like any smart component
// and edits it in an inner editor while in edit mode. Return ends editing (the typed text is
// committed) and is then told to the listeners; Escape is told to them too. The inner editor's
// input restrictions limit what can be typed.
class TextBox : public SmartComponent, private juce::TextEditor::Listener
{
public:
    explicit TextBox(const std::string& name);
    ~TextBox() override;

    // Replaces the displayed and the edited text.
    void SetText(std::string_view text) override;
    // The text as typed so far while editing, else the displayed text.
    std::string GetCurrentText() const;

    // On: the editor shows and takes the keyboard focus. Off: editing ends and commits the text.
    void SetEditMode(bool on);
    bool IsInEditMode() const { return mEditing; }
    // At most `maximumLength` characters (0: no limit), only from `allowedCharacters` (empty: any).
    void SetInputRestrictions(int maximumLength, std::string_view allowedCharacters);
    bool IsEditable() const { return mEditable; }
    void SetEditable(bool editable) { mEditable = editable; }
    // Caret after the last character, nothing selected.
    void MoveCaretToEnd();

    juce::TextEditor& GetEditor() { return mEditor; }
    void resized() override;

private:
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    juce::TextEditor mEditor;
    bool mEditing = false;
    bool mEditable = true;
};

} // namespace Quorvel::JuceQuorvelLib
