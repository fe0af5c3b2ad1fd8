#pragma once

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// Modifier flags of a keyboard shortcut.
enum ShortcutModifier : int
{
    kShortcutShift = 1,
    kShortcutCtrl = 2,
    kShortcutAlt = 4,
    kShortcutCmd = 8,
};

struct ParsedShortcut
{
    int modifiers = 0;
    // The key character, lower case; 0 when none was given.
    int key = 0;
    // The first token that is neither a modifier word nor one character; empty when all were.
    std::string badToken;
};

// Reads "Ctrl+Shift+a": tokens separated by "+", each "Shift", "Ctrl", "Alt", "Cmd", "Command"
// or one character (the key). Reading stops at the first other token, which is reported, and
// the modifiers then stay 0.
ParsedShortcut ParseShortcut(std::string_view text);

// The key under which a declared shortcut is found: its last character in lower case.
std::string NormaliseShortcut(std::string_view text);

// The text a key press looks its shortcut up by: "Ctrl+", "Shift+", "Alt+" in that order, then
// the key code's low byte as a lower-case character. The command flag is never written, so a
// shortcut declared with "Cmd" never matches. Empty for a key code of 0 or below.
std::string MakeShortcutText(int modifiers, int keyCode);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
