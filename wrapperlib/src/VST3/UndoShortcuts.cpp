#include "wrapperlib/src/VST3/UndoShortcuts.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Undo/UndoSystem.h"

namespace Quorvel::WrapperLib::UndoShortcuts {

std::string Message(const std::string& transactionName, bool redo)
{
    std::string text = "\"" + transactionName;
    if (text.size() >= 151)
        text = text.substr(0, 147) + "...";
    return text + "\"" + (redo ? " Redone !" : " Undone !");
}

bool Run(UndoSystem& system, bool redo)
{
    if (redo ? !system.CanRedo() : !system.CanUndo())
        return false;
    const int current = system.GetCurrentTransactionNumber();
    // Transaction numbers count from 1: the one undone is the current one, the one redone the next.
    const std::string name = system.GetTransactionName(redo ? current + 1 : current);
    CLog::Instance()->Log("gui", CLog::kInfo, Message(name, redo));
    if (redo)
        system.Redo();
    else
        system.Undo();
    return true;
}

} // namespace Quorvel::WrapperLib::UndoShortcuts
