#pragma once

#include <string>

namespace Quorvel::WrapperLib {

class UndoSystem;

// The stand-alone host's undo and redo keys on the controller's undo system.
namespace UndoShortcuts {

// The message bar's text: the transaction's name in double quotes (cut to 147 characters and
// "..." when the quote and the name reach 151), then " Undone !" or " Redone !".
std::string Message(const std::string& transactionName, bool redo);

// Undoes (or redoes) one transaction when the system can; false when it cannot, and the key then
// goes on to the other shortcuts. The text is logged while the editor has no message bar.
bool Run(UndoSystem& system, bool redo);

} // namespace UndoShortcuts
} // namespace Quorvel::WrapperLib
