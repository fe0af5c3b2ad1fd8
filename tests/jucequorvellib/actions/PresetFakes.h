#pragma once

// A preset manager and an undo system that record what the actions ask of them.
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {

class RecordingUndoSystem final : public IUndoSystem
{
public:
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override
    {
        calls.push_back("change " + name);
        lastRedo = std::move(redo);
        lastUndo = std::move(undo);
    }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool on) override
    {
        enabled = on;
        calls.push_back(on ? "recording on" : "recording off");
    }
    int GetCurrentTransactionNumber() const override { return 0; }
    int GetNumberOfTransactions() const override { return 0; }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override { calls.push_back("undo"); }
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsUpdating() const override { return updating; }
    void Clear() override {}
    void SetCurrentTransactionNumber(unsigned) override {}
    void BeginTransaction(const std::string& name, bool reverseUndoOrder) override
    {
        calls.push_back("begin " + name + (reverseUndoOrder ? " reversed" : ""));
    }
    void EndTransaction(bool mergeWithNext) override { calls.push_back(mergeWithNext ? "end merged" : "end"); }
    void SetNextTransactionName(const std::string& name) override { calls.push_back("next " + name); }
    void OpenTransaction() override {}
    void RestartMergeWindow() override {}
    bool IsTransactionOpen() const override { return transactionOpen; }
    bool HasPendingTransactionName() const override { return false; }
    bool WillStartNewTransaction() const override { return false; }
    void SetReverseUndoOrder(bool reverse) override { calls.push_back(reverse ? "reverse order" : "recorded order"); }

    // Runs a recorded function as the history does, while it walks.
    bool Apply(const std::function<bool()>& change)
    {
        updating = true;
        const bool done = change();
        updating = false;
        return done;
    }

    std::vector<std::string> calls;
    std::function<bool()> lastRedo;
    std::function<bool()> lastUndo;
    bool enabled = true;
    bool updating = false;
    bool transactionOpen = false;
};

class FakePresetManager final : public IPresetManager
{
public:
    bool IsControllerPresetLoading() const override { return loading; }
    IUndoSystem* GetUndoSystem() const override { return undo; }

    bool loading = false;
    IUndoSystem* undo = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib::test
