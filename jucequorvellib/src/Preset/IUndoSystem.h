#pragma once

// The plug-in's undo history as the editor, the controller keyboard and the preset manager see
// it: numbered transactions of recorded changes, moved backward and forward as a whole, and
// compound actions handed in as a pair of functions. Every call belongs on the message thread.

#include <functional>
#include <set>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class IUndoSystem
{
public:
    // Told after every change of the history or of the current transaction number.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnUndoSystemChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    // Records a compound action; refused (and dropped) in the same cases as any other change.
    virtual void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // 0 is the initial state, n the state after transaction n.
    virtual int GetCurrentTransactionNumber() const = 0;
    virtual int GetNumberOfTransactions() const = 0;
    virtual std::string GetTransactionName(int number) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    // True while an undo or redo walk runs (also while it waits for a change that was not ready).
    virtual bool IsUpdating() const = 0;
    virtual void Clear() = 0;
    virtual void SetCurrentTransactionNumber(unsigned number) = 0;
    // Brackets the changes of one operation into one transaction.
    virtual void BeginTransaction(const std::string& name, bool reverseUndoOrder) = 0;
    virtual void EndTransaction(bool mergeWithNext) = 0;
    virtual void SetNextTransactionName(const std::string& name) = 0;
    virtual void OpenTransaction() = 0;
    virtual void RestartMergeWindow() = 0;
    virtual bool IsTransactionOpen() const = 0;
    virtual bool HasPendingTransactionName() const = 0;
    virtual bool WillStartNewTransaction() const = 0;
    virtual void SetReverseUndoOrder(bool reverse) = 0;

    // Listeners are not owned; they are told in address order.
    void AddListener(Listener* listener)
    {
        if (listener != nullptr)
            mListeners.insert(listener);
    }
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }

protected:
    void NotifyListeners()
    {
        // A copy: a listener may remove itself while it is told.
        const std::set<Listener*> listeners = mListeners;
        for (Listener* listener : listeners)
            if (mListeners.count(listener) != 0)
                listener->OnUndoSystemChanged();
    }

private:
    std::set<Listener*> mListeners;
};

// How widgets reach the controller's undo history.
class IUndoSystemGetter
{
public:
    virtual ~IUndoSystemGetter() = default;
    virtual void AddUndoSystemListener(IUndoSystem::Listener* listener) = 0;
    virtual void RemoveUndoSystemListener(IUndoSystem::Listener* listener) = 0;
    virtual IUndoSystem& GetUndoSystem() = 0;
};

} // namespace Quorvel::JuceQuorvelLib
