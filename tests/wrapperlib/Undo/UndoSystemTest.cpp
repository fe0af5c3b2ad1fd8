// The undo history over a hand-driven clock and message queue: how changes group into
// transactions, what is never recorded, the walks (preset skip, waiting changes, errors) and the
// caps.
#include "UndoTestSupport.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Quorvel::test {
namespace {

using WrapperLib::LambdaUndoableChange;
using WrapperLib::ParameterUndoableChange;
using WrapperLib::UndoableChange;
using WrapperLib::UndoSystem;

// A change that journals its calls; preset-like ones restore a whole state.
class JournalChange : public UndoableChange
{
public:
    JournalChange(std::vector<std::string>& journal, std::string name, bool preset = false, std::size_t bytes = 0)
        : mJournal(journal), mPreset(preset), mBytes(bytes)
    {
        mDescription = std::move(name);
    }
    bool Redo() override
    {
        mJournal.push_back("redo " + mDescription);
        return true;
    }
    bool Undo() override
    {
        mJournal.push_back("undo " + mDescription);
        return true;
    }
    bool IsPresetChange() const override { return mPreset; }
    std::size_t GetHeldBytes() const override { return mBytes; }

private:
    std::vector<std::string>& mJournal;
    bool mPreset;
    std::size_t mBytes;
};

class UndoHistory : public ::testing::Test
{
protected:
    explicit UndoHistory(UndoSystem::Limits limits = {}) : mUndo(mClock.Clock(), mQueue.Poster(), limits)
    {
        mUndo.AddListener(&mListener);
        for (std::uint32_t id = 1; id <= 5; ++id)
            mParams.mValues[id] = ParamValue(0.0f);
    }
    bool Edit(std::uint32_t id, float value) { return mUndo.AddChange(mParams.Change(id, value)); }
    bool AddJournal(const std::string& name, bool preset = false, std::size_t bytes = 0)
    {
        return mUndo.AddChange(std::make_unique<JournalChange>(mJournal, name, preset, bytes));
    }
    const ParameterUndoableChange& ParamChangeAt(int transaction, std::size_t index)
    {
        return dynamic_cast<const ParameterUndoableChange&>(*mUndo.GetTransaction(transaction).mChanges.at(index));
    }

    ManualClock mClock;
    ManualQueue mQueue;
    MemoryParams mParams;
    std::vector<std::string> mJournal;
    CountingListener mListener;
    UndoSystem mUndo;
};

// ---- Grouping -----------------------------------------------------------------------------------

struct GroupingCase
{
    const char* mName;
    std::int64_t mGapMs;
    bool mInOneGesture;
    int mTransactions;
};

class UndoGrouping : public UndoHistory, public ::testing::WithParamInterface<GroupingCase>
{
};

TEST_P(UndoGrouping, TwoEditsOfOneParameterMergeInsideTheWindowOrAGesture)
{
    const GroupingCase& c = GetParam();
    if (c.mInOneGesture)
        mUndo.BeginGesture(1);
    Edit(1, 0.2f);
    mClock.AdvanceMs(c.mGapMs);
    Edit(1, 0.4f);
    if (c.mInOneGesture)
        mUndo.EndGesture(1);

    ASSERT_EQ(mUndo.GetNumberOfTransactions(), c.mTransactions);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), c.mTransactions);
    const ParameterUndoableChange& first = ParamChangeAt(1, 0);
    EXPECT_EQ(first.GetOldValue().GetFloat(), 0.0f);
    // Merged, the change spans from the first old value to the last new value.
    EXPECT_EQ(first.GetNewValue().GetFloat(), c.mTransactions == 1 ? 0.4f : 0.2f);
    EXPECT_EQ(mUndo.GetTransaction(1).mChanges.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, UndoGrouping,
                         ::testing::Values(GroupingCase{"50 ms apart", 50, false, 1},
                                           GroupingCase{"119 ms apart", 119, false, 1},
                                           GroupingCase{"120 ms apart", 120, false, 2},
                                           GroupingCase{"200 ms apart", 200, false, 2},
                                           GroupingCase{"500 ms apart in one gesture", 500, true, 1}),
                         [](const auto& info) { return ParamName(info.param.mName); });

TEST_F(UndoHistory, AGestureStartedAfterTheMergeWindowOpensANewTransaction)
{
    mUndo.BeginGesture(1);
    Edit(1, 0.2f);
    mUndo.EndGesture(1);
    // Less than 120 ms after the end of a gesture that recorded something: still the same step.
    mClock.AdvanceMs(100);
    mUndo.BeginGesture(1);
    Edit(1, 0.3f);
    mUndo.EndGesture(1);
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 1);

    mClock.AdvanceMs(300);
    mUndo.BeginGesture(1);
    Edit(1, 0.5f);
    mClock.AdvanceMs(300);
    Edit(1, 0.6f);
    mUndo.EndGesture(1);
    ASSERT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(ParamChangeAt(2, 0).GetOldValue().GetFloat(), 0.3f);
    EXPECT_EQ(ParamChangeAt(2, 0).GetNewValue().GetFloat(), 0.6f);
}

TEST_F(UndoHistory, ADragBackToItsStartLeavesNothingOnceTheGestureEnds)
{
    Edit(2, 0.7f);
    mClock.AdvanceMs(500);
    mUndo.BeginGesture(1);
    Edit(1, 0.3f);
    Edit(1, 0.0f);
    // While the gesture is open the emptied transaction is kept.
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(mUndo.GetTransactionName(2), "<Empty Transaction>");
    mUndo.EndGesture(1);
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 1);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "P2 : 0% > 70%");
}

TEST_F(UndoHistory, ABracketedTransactionHoldsEveryChangeUntilItEnds)
{
    mUndo.BeginTransaction("Envelope : Adding Point", false);
    Edit(1, 0.1f);
    mClock.AdvanceMs(1000);
    Edit(2, 0.2f);
    mUndo.EndTransaction(false);
    mClock.AdvanceMs(10);
    // Closed without merging: the next change opens a new transaction at once.
    Edit(3, 0.3f);
    ASSERT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(mUndo.GetTransactionName(1), "Envelope : Adding Point");
    EXPECT_FALSE(mUndo.GetTransaction(1).mReverseUndoOrder);
    EXPECT_EQ(mUndo.GetTransaction(1).mChanges.size(), 2u);
}

// ---- What is never recorded ---------------------------------------------------------------------

enum class Gate
{
    kAfterClear,
    kAfterUndoStep,
    kDisabled,
};

struct GateCase
{
    const char* mName;
    Gate mGate;
    std::int64_t mWaitMs;
    bool mRecorded;
};

class UndoGates : public UndoHistory, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(UndoGates, ChangesAreRefusedRightAfterTheHistoryActs)
{
    const GateCase& c = GetParam();
    Edit(1, 0.5f);
    mClock.AdvanceMs(1000);
    Edit(2, 0.5f);
    switch (c.mGate)
    {
    case Gate::kAfterClear:
        mUndo.Clear();
        break;
    case Gate::kAfterUndoStep:
        mUndo.Undo();
        break;
    case Gate::kDisabled:
        mUndo.SetEnabled(false);
        break;
    }
    const int before = mUndo.GetNumberOfTransactions();
    mClock.AdvanceMs(c.mWaitMs);
    EXPECT_EQ(mUndo.WillStartNewTransaction(), c.mRecorded);
    EXPECT_EQ(Edit(3, 0.9f), c.mRecorded);
    if (c.mRecorded)
    {
        EXPECT_EQ(mUndo.GetTransactionName(mUndo.GetCurrentTransactionNumber()), "P3 : 0% > 90%");
    }
    else
    {
        EXPECT_EQ(mUndo.GetNumberOfTransactions(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Gates, UndoGates,
                         ::testing::Values(GateCase{"2999 ms after Clear", Gate::kAfterClear, 2999, false},
                                           GateCase{"3000 ms after Clear", Gate::kAfterClear, 3000, true},
                                           GateCase{"119 ms after an undo step", Gate::kAfterUndoStep, 119, false},
                                           GateCase{"120 ms after an undo step", Gate::kAfterUndoStep, 120, true},
                                           GateCase{"disabled", Gate::kDisabled, 5000, false}),
                         [](const auto& info) { return ParamName(info.param.mName); });

TEST_F(UndoHistory, AChangeAfterAnUndoDiscardsTheUndoneTransactions)
{
    Edit(1, 0.1f);
    mClock.AdvanceMs(200);
    Edit(2, 0.2f);
    mUndo.Undo();
    ASSERT_TRUE(mUndo.CanRedo());
    mClock.AdvanceMs(200);
    Edit(3, 0.3f);
    EXPECT_FALSE(mUndo.CanRedo());
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(mUndo.GetTransactionName(2), "P3 : 0% > 30%");
}

// ---- Names ----------------------------------------------------------------------------------------

TEST_F(UndoHistory, TransactionNamesReadAsTheirNameOrTheirChanges)
{
    EXPECT_EQ(mUndo.GetTransactionName(0), "Initial State");
    Edit(1, 0.2f);
    mClock.AdvanceMs(50);
    Edit(2, 0.5f);
    mClock.AdvanceMs(200);
    mUndo.BeginTransaction("Convert to Multi", true);
    Edit(3, 0.1f);
    mUndo.EndTransaction(false);
    EXPECT_EQ(mUndo.GetTransactionName(1), "P1 : 0% > 20% | P2 : 0% > 50%");
    EXPECT_EQ(mUndo.GetTransactionName(2), "Convert to Multi");
}

struct PendingNameCase
{
    std::int64_t mDelayMs;
    bool mNamed;
};

class UndoPendingName : public UndoHistory, public ::testing::WithParamInterface<PendingNameCase>
{
};

TEST_P(UndoPendingName, ANameSetJustBeforeAChangeNamesANewTransaction)
{
    Edit(1, 0.2f);
    mUndo.SetNextTransactionName("Reset");
    mClock.AdvanceMs(GetParam().mDelayMs);
    EXPECT_EQ(mUndo.HasPendingTransactionName(), GetParam().mNamed);
    Edit(1, 0.0f);
    ASSERT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(mUndo.GetTransactionName(2) == "Reset", GetParam().mNamed);
}

INSTANTIATE_TEST_SUITE_P(Delays, UndoPendingName, ::testing::Values(PendingNameCase{100, true}, PendingNameCase{150, false}),
                         [](const auto& info) { return ParamName(info.param.mDelayMs, "ms"); });

struct DescriptionCase
{
    const char* mName;
    std::uint32_t mId;
    std::vector<std::string> mItems;
    std::string mUnit;
    ParamValue mOld;
    ParamValue mNew;
    const char* mExpected;
};

class ParameterChangeDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(ParameterChangeDescription, ReadsNameOldAndNewValue)
{
    const DescriptionCase& c = GetParam();
    MemoryParams params;
    WrapperLib::ParamItemList items;
    items.mItems = c.mItems;
    WrapperLib::ParamDescriptor& descriptor = params.mDescriptors[c.mId];
    descriptor.mUnit = c.mUnit;
    if (!c.mItems.empty())
        descriptor.mItemList = &items;
    const ParameterUndoableChange change(c.mId, c.mOld, c.mNew, params);
    EXPECT_EQ(change.GetDescription(), c.mExpected);
}

const std::uint8_t kBytes[3] = {1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Kinds, ParameterChangeDescription,
    ::testing::Values(
        DescriptionCase{"value text and unit", 7, {}, "dB", ParamValue(0.25f), ParamValue(0.5f), "P7 : 25% dB > 50% dB"},
        DescriptionCase{"item of a list", 7, {"Soft", "Medium", "Hard"}, "", ParamValue(0.0f), ParamValue(1.0f),
                        "P7 : Soft > Hard"},
        DescriptionCase{"internal parameter", 0x80000003u, {}, "", ParamValue(0.25f), ParamValue(1.0f),
                        "P2147483651 : 0.250000 > 1.000000"},
        DescriptionCase{"data block", 7, {}, "", ParamValue(kBytes, 3), ParamValue(kBytes, 2), "P7 modified"}),
    [](const auto& info) { return ParamName(info.param.mName); });

// ---- Walks --------------------------------------------------------------------------------------

TEST_F(UndoHistory, UndoAndRedoRestoreValuesMoveTheNumberAndTellListenersOnce)
{
    Edit(1, 0.2f);
    mClock.AdvanceMs(200);
    Edit(1, 0.6f);
    mClock.AdvanceMs(200);

    mListener.mCalls = 0;
    mUndo.Undo();
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(mParams.Value(1), 0.2f);
    EXPECT_EQ(mListener.mCalls, 1);
    // Applied with the controller's own source, inside its own edit gesture.
    const std::vector<std::string> applied = {"begin 2:1", "set 2:1", "end 2:1"};
    EXPECT_EQ(mParams.mJournal, applied);

    mUndo.SetCurrentTransactionNumber(0);
    EXPECT_EQ(mParams.Value(1), 0.0f);
    EXPECT_FALSE(mUndo.CanUndo());
    mUndo.Redo();
    mUndo.Redo();
    EXPECT_EQ(mParams.Value(1), 0.6f);
    EXPECT_EQ(mListener.mCalls, 4);
    EXPECT_EQ(mParams.mModifiedMarks, 4);

    mUndo.SetCurrentTransactionNumber(2);
    EXPECT_EQ(mListener.mCalls, 5);
    mUndo.SetCurrentTransactionNumber(3);
    EXPECT_EQ(mListener.mCalls, 5);
}

TEST_F(UndoHistory, AWalkAcrossAPresetLoadAppliesOnlyTheSnapshotAndWhatFollowsIt)
{
    mUndo.BeginTransaction("Load", true);
    AddJournal("a1");
    AddJournal("preset", true);
    AddJournal("a2");
    mUndo.EndTransaction(false);
    AddJournal("b");
    mUndo.EndTransaction(false);
    AddJournal("c");
    ASSERT_EQ(mUndo.GetNumberOfTransactions(), 3);

    mUndo.SetCurrentTransactionNumber(0);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"undo preset", "undo a1"}));
    EXPECT_EQ(mUndo.GetTransaction(2).mAppliedCount, 0);
    EXPECT_EQ(mUndo.GetTransaction(3).mAppliedCount, 0);

    mJournal.clear();
    mUndo.SetCurrentTransactionNumber(3);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"redo preset", "redo a2", "redo b", "redo c"}));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 3);
}

TEST_F(UndoHistory, AChangeThatIsNotReadyIsAskedAgainOnTheNextMessageTurn)
{
    int calls = 0;
    mUndo.AddLambdaChange([] { return true; }, [&calls] { return ++calls > 1; }, "Load Sample");
    mListener.mCalls = 0;
    mUndo.Undo();
    EXPECT_TRUE(mUndo.IsUpdating());
    EXPECT_EQ(mListener.mCalls, 0);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    // Nothing is recorded while it waits.
    mClock.AdvanceMs(1000);
    EXPECT_FALSE(Edit(1, 0.5f));

    mQueue.RunOneTurn();
    EXPECT_FALSE(mUndo.IsUpdating());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(mListener.mCalls, 1);
}

TEST_F(UndoHistory, AChangeThatNeverBecomesReadyEndsTheWalkAfterBoundedRetries)
{
    int calls = 0;
    mUndo.AddLambdaChange([] { return true; }, [&calls] { return ++calls < 0; }, "Stuck");
    mUndo.Undo();
    int turns = 0;
    while (!mQueue.mCalls.empty() && turns < 10000)
    {
        mQueue.RunOneTurn();
        ++turns;
    }
    EXPECT_EQ(turns, mUndo.GetLimits().mMaxNotReadyRetries);
    EXPECT_FALSE(mUndo.IsUpdating());
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    mClock.AdvanceMs(200);
    EXPECT_TRUE(Edit(1, 0.5f));
}

TEST_F(UndoHistory, AWalkThatThrowsLeavesTheHistoryUsable)
{
    Edit(1, 0.5f);
    mClock.AdvanceMs(200);
    mUndo.AddLambdaChange([] { return true; }, []() -> bool { throw std::runtime_error("boom"); }, "Broken");
    mListener.mCalls = 0;
    EXPECT_THROW(mUndo.Undo(), std::runtime_error);
    EXPECT_FALSE(mUndo.IsUpdating());
    EXPECT_EQ(mListener.mCalls, 1);

    mClock.AdvanceMs(200);
    EXPECT_TRUE(Edit(3, 0.7f));
    mUndo.Undo();
    EXPECT_FALSE(mUndo.IsUpdating());
    EXPECT_EQ(mParams.Value(3), 0.0f);
}

TEST_F(UndoHistory, ALambdaChangeWithAnEmptyFunctionRaisesBadFunctionCall)
{
    mUndo.AddLambdaChange({}, {}, "Empty");
    EXPECT_EQ(mUndo.GetTransactionName(1), "Empty");
    EXPECT_THROW(mUndo.Undo(), std::bad_function_call);
    EXPECT_FALSE(mUndo.IsUpdating());
}

TEST_F(UndoHistory, AnErrorInAResumedWalkEndsItWithoutReachingTheMessageLoop)
{
    int calls = 0;
    mUndo.AddLambdaChange([] { return true; },
                          [&calls]() -> bool {
                              if (++calls == 1)
                                  return false;
                              throw std::runtime_error("gone");
                          },
                          "Late");
    mUndo.Undo();
    EXPECT_NO_THROW(mQueue.RunOneTurn());
    EXPECT_FALSE(mUndo.IsUpdating());
    EXPECT_TRUE(mQueue.mCalls.empty());
}

TEST_F(UndoHistory, ClearEmptiesTheHistoryAndTellsListeners)
{
    Edit(1, 0.5f);
    mListener.mCalls = 0;
    mUndo.Clear();
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 0);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(mUndo.GetHeldBytes(), 0u);
    EXPECT_EQ(mListener.mCalls, 1);
}

// ---- Caps ---------------------------------------------------------------------------------------

class CappedUndoHistory : public UndoHistory
{
protected:
    CappedUndoHistory() : UndoHistory(UndoSystem::Limits{3, 1000, 200}) {}
};

TEST_F(CappedUndoHistory, TheOldestTransactionsGoFirstWhenTheCountIsReached)
{
    for (std::uint32_t id = 1; id <= 5; ++id)
    {
        Edit(id, 0.5f);
        mClock.AdvanceMs(200);
    }
    ASSERT_EQ(mUndo.GetNumberOfTransactions(), 3);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 3);
    EXPECT_EQ(mUndo.GetTransactionName(1), "P3 : 0% > 50%");
    mUndo.SetCurrentTransactionNumber(0);
    EXPECT_EQ(mParams.Value(3), 0.0f);
    EXPECT_EQ(mParams.Value(5), 0.0f);
    // What fell out of the history stays as it is.
    EXPECT_EQ(mParams.Value(2), 0.5f);
}

TEST_F(CappedUndoHistory, TheHeldBytesStayWithinTheCapButTheNewestStepIsKept)
{
    AddJournal("first", true, 400);
    mUndo.EndTransaction(false);
    AddJournal("second", true, 400);
    EXPECT_EQ(mUndo.GetHeldBytes(), 800u);
    mUndo.EndTransaction(false);
    AddJournal("third", true, 400);
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 2);
    EXPECT_EQ(mUndo.GetHeldBytes(), 800u);
    EXPECT_EQ(mUndo.GetTransactionName(1), "second");

    mUndo.EndTransaction(false);
    AddJournal("huge", true, 5000);
    EXPECT_EQ(mUndo.GetNumberOfTransactions(), 1);
    EXPECT_EQ(mUndo.GetTransactionName(1), "huge");
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
}

} // namespace
} // namespace Quorvel::test
