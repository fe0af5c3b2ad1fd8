#pragma once

// The undo history of one plug-in instance: numbered transactions of recorded changes, and the
// walk that moves the plug-in's state backward or forward to any of them.
//
// - Changes that arrive less than 120 ms apart, or while an edit gesture is open, merge into one
//   transaction; one parameter keeps one change per transaction, from its first old value to its
//   last new value.
// - What the history itself causes is never recorded: nothing while a walk runs, nothing for
//   120 ms after each step of a walk (the echoes of the applied values), nothing for 3 s after
//   Clear.
// - A preset load is a whole-state snapshot: a walk across one applies that snapshot and skips
//   everything it overrides.
// - The history is capped by the number of transactions and by the bytes its changes hold (the
//   preset snapshots); the oldest transactions go first.
//
// No locks: every call belongs on the message thread. Time comes from the injected monotonic
// clock and a walk that has to wait resumes through the injected poster, so both are testable.

#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "wrapperlib/src/Undo/UndoableChange.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// The caps of the history.
struct UndoLimits
{
    std::size_t mMaxTransactions = 1000;
    std::size_t mMaxHeldBytes = 64u * 1024u * 1024u;
    // How often a change that is not ready is asked again before the walk gives up.
    int mMaxNotReadyRetries = 200;
};

class UndoSystem final : public JuceQuorvelLib::IUndoSystem
{
public:
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    // Runs a call later on the message thread (never at once); false when it cannot.
    using Poster = std::function<bool(std::function<void()>)>;

    static constexpr std::int64_t kMergeWindowNs = 120'000'000;
    static constexpr std::int64_t kClearQuietNs = 3'000'000'000;

    using Limits = UndoLimits;

    struct Transaction
    {
        std::vector<std::unique_ptr<UndoableChange>> mChanges;
        int mAppliedCount = 0;
        std::string mName;
        bool mReverseUndoOrder = true;

        std::size_t GetHeldBytes() const;
        // Merges into a stored change of the same target (newest first) or appends. True when a
        // stored change became a no-op and was removed.
        bool Add(std::unique_ptr<UndoableChange> change);
    };

    static std::int64_t SteadyClockNs();

    explicit UndoSystem(Clock clock = SteadyClockNs, Poster poster = {}, Limits limits = {});
    ~UndoSystem() override;
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    // ---- IUndoSystem ------------------------------------------------------------------------
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int GetCurrentTransactionNumber() const override { return mCurrent; }
    int GetNumberOfTransactions() const override { return static_cast<int>(mTransactions.size()); }
    std::string GetTransactionName(int number) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrent > 0; }
    void Redo() override;
    bool CanRedo() const override { return mCurrent < GetNumberOfTransactions(); }
    bool IsUpdating() const override { return mUpdating; }
    void Clear() override;
    void SetCurrentTransactionNumber(unsigned number) override;
    void BeginTransaction(const std::string& name, bool reverseUndoOrder) override;
    void EndTransaction(bool mergeWithNext) override;
    void SetNextTransactionName(const std::string& name) override;
    void OpenTransaction() override { mTransactionOpen = true; }
    void RestartMergeWindow() override { mLastChangeTime = Now(); }
    bool IsTransactionOpen() const override { return mTransactionOpen; }
    bool HasPendingTransactionName() const override;
    bool WillStartNewTransaction() const override;
    void SetReverseUndoOrder(bool reverse) override;

    // ---- Recording ----------------------------------------------------------------------------
    // Records the change (appended, or absorbed by a stored change of the same target); false
    // when it is refused, and the change is then simply dropped.
    bool AddChange(std::unique_ptr<UndoableChange> change);
    void BeginGesture(std::uint32_t id);
    void EndGesture(std::uint32_t id);
    void RemoveEmptyTransactions();
    // The walk towards the target number; resumes itself through the poster when a change is
    // not ready.
    void UpdateCurrentTransactionNumber();

    // ---- Inspection -------------------------------------------------------------------------------
    const Transaction& GetTransaction(int number) const { return *mTransactions.at(static_cast<std::size_t>(number - 1)); }
    std::size_t GetHeldBytes() const { return mHeldBytes; }
    const Limits& GetLimits() const { return mLimits; }
    bool IsGestureOpen() const { return !mOpenGestures.empty(); }
    bool HasOpenGesture(std::uint32_t id) const { return mOpenGestures.count(id) != 0; }

private:
    std::int64_t Now() const { return mClock(); }
    bool IsWithin(std::int64_t since, std::int64_t window, std::int64_t now) const;
    bool RefusesChangeNow(std::int64_t now) const;
    // The walk's steps; false when a change was not ready (the walk then pauses).
    bool RunUndoWalk(int target);
    bool RunRedoWalk(int target);
    bool Pause();
    void FinishWalk();
    void AbortWalk(const char* why);
    void EnforceLimits();
    void RecountHeldBytes();
    void PostResume();
    void ResumeWalk(std::uint64_t generation);

    Clock mClock;
    Poster mPoster;
    Limits mLimits;

    int mCurrent = 0;
    int mTarget = 0;
    std::deque<std::unique_ptr<Transaction>> mTransactions;
    bool mUpdating = false;
    bool mTransactionOpen = false;
    bool mNextReverseUndoOrder = true;
    bool mForceNewTransaction = false;
    bool mEnabled = true;
    std::string mNextTransactionName;
    std::set<std::uint32_t> mOpenGestures;
    bool mNewGestureStarted = false;
    std::int64_t mLastChangeTime = 0;
    std::int64_t mLastStepTime = 0;
    std::int64_t mClearTime = 0;
    std::string mPendingName;
    bool mPendingNameSet = false;
    std::int64_t mPendingNameTime = 0;

    std::size_t mHeldBytes = 0;
    int mNotReadyRetries = 0;
    // A walk skips what preset snapshots override once, when it starts, not on each resumption.
    bool mWalkSkipDone = false;
    std::uint64_t mWalkGeneration = 0;
    // Only an addition that removed a change can leave an empty transaction behind.
    bool mMayHaveEmptyTransaction = false;
    // Posted resumptions check it: a system gone before they run makes them a no-op.
    std::shared_ptr<UndoSystem*> mAlive;
};

} // namespace Quorvel::WrapperLib
