#include "jucequorvellib/src/actions/core/ShortcutText.h"

#include <cctype>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

namespace {

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

ParsedShortcut ParseShortcut(std::string_view text)
{
    ParsedShortcut result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        const std::string_view token = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        if (token == "Shift")
            result.modifiers |= kShortcutShift;
        else if (token == "Ctrl")
            result.modifiers |= kShortcutCtrl;
        else if (token == "Alt")
            result.modifiers |= kShortcutAlt;
        else if (token == "Cmd" || token == "Command")
            result.modifiers |= kShortcutCmd;
        else if (token.size() == 1)
            result.key = Lower(token.front());
        else {
            result.badToken = std::string(token);
            result.modifiers = 0;
            return result;
        }
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    return result;
}

std::string NormaliseShortcut(std::string_view text)
{
    std::string key(text);
    if (!key.empty())
        key.back() = Lower(key.back());
    return key;
}

std::string MakeShortcutText(int modifiers, int keyCode)
{
    if (keyCode <= 0)
        return {};
    std::string text;
    if ((modifiers & kShortcutCtrl) != 0)
        text += "Ctrl+";
    if ((modifiers & kShortcutShift) != 0)
        text += "Shift+";
    if ((modifiers & kShortcutAlt) != 0)
        text += "Alt+";
    text += Lower(static_cast<char>(keyCode & 0xFF));
    return text;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
