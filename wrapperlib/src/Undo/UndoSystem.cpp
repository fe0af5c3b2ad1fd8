#include "wrapperlib/src/Undo/UndoSystem.h"

#include "basictools/CLog.h"

#include <chrono>
#include <exception>
#include <limits>

namespace Quorvel::WrapperLib {

namespace {

void LogUndo(int level, const std::string& text)
{
    CLog::Instance()->Log("internal", level, "[UndoSystem] ", text);
}

} // namespace

std::size_t UndoSystem::Transaction::GetHeldBytes() const
{
    std::size_t bytes = 0;
    for (const auto& change : mChanges)
        bytes += change->GetHeldBytes();
    return bytes;
}

bool UndoSystem::Transaction::Add(std::unique_ptr<UndoableChange> change)
{
    bool removed = false;
    bool absorbed = false;
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
    {
        if (!(*it)->TryMerge(*change))
            continue;
        absorbed = true;
        if ((*it)->IsNoOp())
        {
            mChanges.erase(std::next(it).base());
            removed = true;
        }
        break;
    }
    if (!absorbed)
        mChanges.push_back(std::move(change));
    mAppliedCount = static_cast<int>(mChanges.size());
    return removed;
}

std::int64_t UndoSystem::SteadyClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

UndoSystem::UndoSystem(Clock clock, Poster poster, Limits limits)
    : mClock(clock ? std::move(clock) : Clock(SteadyClockNs)), mPoster(std::move(poster)), mLimits(limits),
      mAlive(std::make_shared<UndoSystem*>(this))
{
}

UndoSystem::~UndoSystem() = default;

bool UndoSystem::IsWithin(std::int64_t since, std::int64_t window, std::int64_t now) const
{
    // A stored time of 0 counts as long ago.
    return since != 0 && now - since < window;
}

bool UndoSystem::RefusesChangeNow(std::int64_t now) const
{
    return mUpdating || IsWithin(mLastStepTime, kMergeWindowNs, now) || !mEnabled ||
           IsWithin(mClearTime, kClearQuietNs, now);
}

void UndoSystem::AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), name));
}

bool UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    if (change == nullptr)
        return false;
    const std::int64_t now = Now();
    if (RefusesChangeNow(now))
        return false;
    const std::int64_t elapsed =
        mLastChangeTime == 0 ? std::numeric_limits<std::int64_t>::max() : now - mLastChangeTime;
    mLastChangeTime = now;
    if (mPendingNameSet && IsWithin(mPendingNameTime, kMergeWindowNs, now))
    {
        mForceNewTransaction = true;
        mNextTransactionName = mPendingName;
    }
    mPendingNameSet = false;

    const bool merge = CanUndo() && !CanRedo() && !mForceNewTransaction &&
                       (mTransactionOpen || elapsed < kMergeWindowNs || (!mOpenGestures.empty() && !mNewGestureStarted));
    if (merge)
    {
        Transaction& transaction = *mTransactions[static_cast<std::size_t>(mCurrent - 1)];
        mHeldBytes -= transaction.GetHeldBytes();
        mMayHaveEmptyTransaction |= transaction.Add(std::move(change));
        mHeldBytes += transaction.GetHeldBytes();
    }
    else
    {
        while (static_cast<int>(mTransactions.size()) > mCurrent)
        {
            mHeldBytes -= mTransactions.back()->GetHeldBytes();
            mTransactions.pop_back();
        }
        auto transaction = std::make_unique<Transaction>();
        transaction->mName = mNextTransactionName;
        transaction->mReverseUndoOrder = mTransactionOpen ? mNextReverseUndoOrder : true;
        transaction->Add(std::move(change));
        mHeldBytes += transaction->GetHeldBytes();
        mTransactions.push_back(std::move(transaction));
        mCurrent = static_cast<int>(mTransactions.size());
        mForceNewTransaction = false;
        mNextTransactionName.clear();
    }
    mNewGestureStarted = false;
    EnforceLimits();
    RemoveEmptyTransactions();
    NotifyListeners();
    return true;
}

void UndoSystem::EnforceLimits()
{
    // Only transactions at or below the current number exist here (a recording discards the redo
    // history), so dropping the oldest keeps every state after it reachable.
    bool dropped = false;
    while (mTransactions.size() > 1 &&
           (mTransactions.size() > mLimits.mMaxTransactions || mHeldBytes > mLimits.mMaxHeldBytes))
    {
        mHeldBytes -= mTransactions.front()->GetHeldBytes();
        mTransactions.pop_front();
        if (mCurrent > 0)
            --mCurrent;
        dropped = true;
    }
    if (dropped)
        LogUndo(CLog::kInfo, "history full: the oldest transactions were dropped");
}

void UndoSystem::RecountHeldBytes()
{
    mHeldBytes = 0;
    for (const auto& transaction : mTransactions)
        mHeldBytes += transaction->GetHeldBytes();
}

void UndoSystem::RemoveEmptyTransactions()
{
    if (!mOpenGestures.empty() || !mMayHaveEmptyTransaction)
        return;
    mMayHaveEmptyTransaction = false;
    int emptyBelowCurrent = 0;
    for (int k = 0; k < mCurrent && k < static_cast<int>(mTransactions.size()); ++k)
        if (mTransactions[static_cast<std::size_t>(k)]->mChanges.empty())
            ++emptyBelowCurrent;
    const std::size_t before = mTransactions.size();
    std::erase_if(mTransactions, [](const std::unique_ptr<Transaction>& t) { return t->mChanges.empty(); });
    mCurrent -= emptyBelowCurrent;
    if (mTransactions.size() != before)
    {
        RecountHeldBytes();
        NotifyListeners();
    }
}

void UndoSystem::BeginGesture(std::uint32_t id)
{
    if (mOpenGestures.empty())
        mNewGestureStarted = true;
    mOpenGestures.insert(id);
}

void UndoSystem::EndGesture(std::uint32_t id)
{
    mOpenGestures.erase(id);
    // A gesture that recorded something keeps the merge window open from its end.
    if (!mNewGestureStarted)
        mLastChangeTime = Now();
    RemoveEmptyTransactions();
}

std::string UndoSystem::GetTransactionName(int number) const
{
    if (number == 0)
        return "Initial State";
    if (number < 0 || number > GetNumberOfTransactions())
        return {};
    const Transaction& transaction = GetTransaction(number);
    if (!transaction.mName.empty())
        return transaction.mName;
    if (transaction.mChanges.empty())
        return "<Empty Transaction>";
    std::string name;
    for (const auto& change : transaction.mChanges)
    {
        if (!name.empty())
            name += " | ";
        name += change->GetDescription();
    }
    return name;
}

void UndoSystem::Undo()
{
    if (CanUndo())
        SetCurrentTransactionNumber(static_cast<unsigned>(mCurrent - 1));
}

void UndoSystem::Redo()
{
    if (CanRedo())
        SetCurrentTransactionNumber(static_cast<unsigned>(mCurrent + 1));
}

void UndoSystem::Clear()
{
    mUpdating = true;
    ++mWalkGeneration; // a paused walk has nothing left to resume
    mTransactions.clear();
    mHeldBytes = 0;
    mCurrent = 0;
    mClearTime = Now();
    mUpdating = false;
    NotifyListeners();
}

void UndoSystem::SetCurrentTransactionNumber(unsigned number)
{
    if (number > static_cast<unsigned>(GetNumberOfTransactions()) || mUpdating)
        return;
    mTarget = static_cast<int>(number);
    mUpdating = true;
    mWalkSkipDone = false;
    mNotReadyRetries = 0;
    ++mWalkGeneration;
    try
    {
        UpdateCurrentTransactionNumber();
    }
    catch (const std::exception& e)
    {
        AbortWalk(e.what());
        throw;
    }
    catch (...)
    {
        AbortWalk("unknown exception");
        throw;
    }
}

void UndoSystem::UpdateCurrentTransactionNumber()
{
    if (mTarget > GetNumberOfTransactions())
    {
        AbortWalk("the history changed under the walk");
        return;
    }
    const int target = mTarget;
    if (target < mCurrent && !RunUndoWalk(target))
        return;
    if (mCurrent < target && !RunRedoWalk(target))
        return;
    FinishWalk();
}

bool UndoSystem::RunUndoWalk(int target)
{
    if (!mWalkSkipDone)
    {
        mWalkSkipDone = true;
        // Undoing a preset load restores the whole earlier state: what was recorded after it in
        // this walk has nothing left to revert.
        for (int k = target + 1; k <= mCurrent; ++k)
        {
            Transaction& transaction = *mTransactions[static_cast<std::size_t>(k - 1)];
            const auto& changes = transaction.mChanges;
            int position = -1;
            if (transaction.mReverseUndoOrder)
            {
                for (int i = 0; i < static_cast<int>(changes.size()) && position < 0; ++i)
                    if (changes[static_cast<std::size_t>(i)]->IsPresetChange())
                        position = i;
            }
            else
            {
                for (int i = static_cast<int>(changes.size()) - 1; i >= 0 && position < 0; --i)
                    if (changes[static_cast<std::size_t>(i)]->IsPresetChange())
                        position = i;
            }
            if (position < 0)
                continue;
            transaction.mAppliedCount =
                transaction.mReverseUndoOrder ? position + 1 : static_cast<int>(changes.size()) - position;
            for (int later = k + 1; later <= mCurrent; ++later)
                mTransactions[static_cast<std::size_t>(later - 1)]->mAppliedCount = 0;
            mCurrent = k;
            break;
        }
    }
    while (mCurrent > target)
    {
        Transaction& transaction = *mTransactions[static_cast<std::size_t>(mCurrent - 1)];
        const int count = static_cast<int>(transaction.mChanges.size());
        while (transaction.mAppliedCount > 0)
        {
            const int a = transaction.mAppliedCount;
            const int position = transaction.mReverseUndoOrder ? a - 1 : count - a;
            if (!transaction.mChanges[static_cast<std::size_t>(position)]->Undo())
                return Pause();
            mNotReadyRetries = 0;
            transaction.mAppliedCount = a - 1;
        }
        mLastStepTime = Now();
        --mCurrent;
    }
    return true;
}

bool UndoSystem::RunRedoWalk(int target)
{
    if (!mWalkSkipDone)
    {
        mWalkSkipDone = true;
        // Redoing the newest preset load in range brings back its whole state: only the changes
        // recorded from that load on are replayed.
        for (int k = target; k > mCurrent; --k)
        {
            Transaction& transaction = *mTransactions[static_cast<std::size_t>(k - 1)];
            const auto& changes = transaction.mChanges;
            int position = -1;
            for (int i = static_cast<int>(changes.size()) - 1; i >= 0 && position < 0; --i)
                if (changes[static_cast<std::size_t>(i)]->IsPresetChange())
                    position = i;
            if (position < 0)
                continue;
            transaction.mAppliedCount = position;
            for (int earlier = mCurrent + 1; earlier < k; ++earlier)
            {
                Transaction& skipped = *mTransactions[static_cast<std::size_t>(earlier - 1)];
                skipped.mAppliedCount = static_cast<int>(skipped.mChanges.size());
            }
            mCurrent = k - 1;
            break;
        }
    }
    while (mCurrent < target)
    {
        Transaction& transaction = *mTransactions[static_cast<std::size_t>(mCurrent)];
        const int count = static_cast<int>(transaction.mChanges.size());
        while (transaction.mAppliedCount < count)
        {
            if (!transaction.mChanges[static_cast<std::size_t>(transaction.mAppliedCount)]->Redo())
                return Pause();
            mNotReadyRetries = 0;
            ++transaction.mAppliedCount;
        }
        mLastStepTime = Now();
        ++mCurrent;
    }
    return true;
}

bool UndoSystem::Pause()
{
    mLastStepTime = Now();
    if (++mNotReadyRetries > mLimits.mMaxNotReadyRetries)
    {
        AbortWalk("a change stayed not ready; the walk stops here");
        return false;
    }
    PostResume();
    return false;
}

void UndoSystem::PostResume()
{
    if (!mPoster)
    {
        AbortWalk("a change is not ready and there is no message thread to wait on");
        return;
    }
    std::weak_ptr<UndoSystem*> alive = mAlive;
    const std::uint64_t generation = mWalkGeneration;
    const bool posted = mPoster([alive, generation] {
        if (auto system = alive.lock())
            (*system)->ResumeWalk(generation);
    });
    if (!posted)
        AbortWalk("a change is not ready and the message thread takes no more calls");
}

void UndoSystem::ResumeWalk(std::uint64_t generation)
{
    if (!mUpdating || generation != mWalkGeneration)
        return;
    try
    {
        UpdateCurrentTransactionNumber();
    }
    catch (const std::exception& e)
    {
        // Nobody waits for a resumed walk: the error ends it here.
        AbortWalk(e.what());
    }
    catch (...)
    {
        AbortWalk("unknown exception");
    }
}

void UndoSystem::FinishWalk()
{
    mUpdating = false;
    NotifyListeners();
}

void UndoSystem::AbortWalk(const char* why)
{
    ++mWalkGeneration;
    mUpdating = false;
    LogUndo(CLog::kError, std::string("undo/redo walk stopped at transaction ") + std::to_string(mCurrent) + ": " + why);
    NotifyListeners();
}

void UndoSystem::BeginTransaction(const std::string& name, bool reverseUndoOrder)
{
    mTransactionOpen = true;
    mForceNewTransaction = true;
    mNextReverseUndoOrder = reverseUndoOrder;
    mNextTransactionName = name;
    mPendingNameSet = false;
}

void UndoSystem::EndTransaction(bool mergeWithNext)
{
    mTransactionOpen = false;
    mForceNewTransaction = !mergeWithNext;
    mNextTransactionName.clear();
}

void UndoSystem::SetNextTransactionName(const std::string& name)
{
    if (mTransactionOpen)
        return;
    mPendingName = name;
    mPendingNameTime = Now();
    mPendingNameSet = true;
}

bool UndoSystem::HasPendingTransactionName() const
{
    return mPendingNameSet && IsWithin(mPendingNameTime, kMergeWindowNs, Now());
}

bool UndoSystem::WillStartNewTransaction() const
{
    const std::int64_t now = Now();
    if (RefusesChangeNow(now))
        return false;
    if (!CanUndo() || CanRedo() || mForceNewTransaction)
        return true;
    if (mTransactionOpen || IsWithin(mLastChangeTime, kMergeWindowNs, now))
        return false;
    if (mOpenGestures.empty())
        return true;
    return mNewGestureStarted;
}

void UndoSystem::SetReverseUndoOrder(bool reverse)
{
    if (RefusesChangeNow(Now()))
        return;
    if (mForceNewTransaction)
        mNextReverseUndoOrder = reverse;
    else if (!mTransactions.empty())
        mTransactions.back()->mReverseUndoOrder = reverse;
}

} // namespace Quorvel::WrapperLib
