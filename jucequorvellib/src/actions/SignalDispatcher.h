#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// A relay between named signals and the slots of several targets: it offers slots chosen by a
// mode name and forwards what they receive, by index, to every target, with an index added,
// through an AND or OR of several inputs, through a lookup table, or with the arguments dropped.
// Each target is reached through a signal of the dispatcher connected by name to the target's
// slot, so the slot may carry an argument list. "Enable" switches all sending off and on.
class SignalDispatcher : public ISmartComponentListener, public Slots, public Signals
{
public:
    // Reads a `signal_dispatcher` node; throws CException on a malformed one.
    static std::unique_ptr<SignalDispatcher> Create(const void* node, const std::string& title,
                                                    DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    SignalDispatcher(const std::string& name, const std::string& mode, unsigned int generatedSlots,
                     const std::vector<std::string>& arguments);
    ~SignalDispatcher() override;

    // A target slot registry (null: a placeholder that takes an index and receives nothing).
    void AddTarget(Slots* slots, const std::string& title, const std::string& slotSpec);
    // Checks the targets and arguments against the mode, connects the targets and registers the
    // mode's slots; throws CException when they do not fit.
    void CheckAndRecordSlots();

    void SetAlwaysEvaluate(bool always) { mAlwaysEvaluate = always; }
    const std::string& GetName() const { return mName; }
    const std::string& GetMode() const { return mMode; }
    bool IsEnabled() const { return mEnabled; }

    struct TargetSignal;

private:
    struct Target
    {
        Slots* slots = nullptr;
        std::string title;
        std::string slotSpec;
        std::unique_ptr<TargetSignal> signal;
        bool connected = false;
    };

    template <class Sig>
    void ConnectTargets();
    template <class Sig, class... Args>
    void Send(Target& target, Args&&... args);
    template <class Sig, class... Args>
    void SendToAll(Args&&... args);
    template <class Sig, class... Args>
    void SendToFirst(const std::string& slotName, Args&&... args);

    void RequireNoArguments() const;
    void RequireAtMostOneTarget() const;
    void RequireAtLeastOneTarget() const;
    void RequireExactlyOneTarget() const;
    void RequireGeneratedSlots() const;
    void RequireNoGeneratedSlots() const;
    void RequireReindexArguments() const;

    void RegisterTransfert();
    void RegisterAddIdx();
    void RegisterSignalAll();
    void RegisterCombination();
    void RegisterReindex();
    void RegisterDrop();

    // The index a Transfert slot sends to; null (after a log line) for an index without target.
    Target* TargetAt(int index);
    // The number a Reindex slot sends for `index`; false when nothing is to be sent.
    bool LookUpIndex(int index, int& number);
    // Stores input `input` and sends the combined result when it is due.
    void CombineInput(std::size_t input, int value, bool negated);

    std::string mName;
    std::string mMode;
    unsigned int mGeneratedSlots;
    bool mEnabled = true;
    std::vector<std::string> mArguments;
    std::vector<Target> mTargets;
    std::vector<std::int32_t> mInputStates;
    bool mAlwaysEvaluate = false;
    int mLastInt = 0;
    std::string mLastText;
    std::string mLastPairText;
    int mLastPairInt = 0;
    double mLastDoublePair[2] = {0.0, 0.0};
    double mLastDouble = 0.0;
    bool mHasLastValue = false;
};

} // namespace Quorvel::JuceQuorvelLib
