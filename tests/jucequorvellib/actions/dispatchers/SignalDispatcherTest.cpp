#include "jucequorvellib/src/actions/SignalDispatcher.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class SignalDispatcherTest : public testing::Test
{
protected:
    std::unique_ptr<SignalDispatcher> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return SignalDispatcher::Create(mDocument->Root(), "Relay", mContext, mContext);
    }

    // Calls the dispatcher's slot `name` with `args`.
    template <class Sig, class... Args>
    void Call(SignalDispatcher& dispatcher, const std::string& name, Args... args)
    {
        const auto* slot = dispatcher.FindSlot<Sig>(name);
        ASSERT_NE(slot, nullptr) << name;
        (*slot)(args...);
    }

    std::vector<std::string> TakeJournal()
    {
        auto calls = std::move(mContext.journal);
        mContext.journal.clear();
        return calls;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
};

using Calls = std::vector<std::string>;

TEST_F(SignalDispatcherTest, TransfertSkipsPlaceholdersInNamesButNotInIndices)
{
    LogCapture log;
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="TransfertVoidToChildren">
        <target title="A" slot="Void"/><target/><target title="${TARGET}" slot="Void"/></signal_dispatcher>)x");
    EXPECT_NE(dispatcher->FindSignal<void()>("__1"), nullptr);
    EXPECT_NE(dispatcher->FindSignal<void()>("__2"), nullptr);
    EXPECT_EQ(dispatcher->FindSignal<void()>("__3"), nullptr);
    Call<void(int)>(*dispatcher, "TransfertVoidToChildren", 2);
    Call<void(int)>(*dispatcher, "TransfertVoidToChildren", 1);
    Call<void(int)>(*dispatcher, "TransfertVoidToChildren", 0);
    EXPECT_EQ(TakeJournal(), (Calls{"B.Void()", "A.Void()"}));
    EXPECT_EQ(log.Count("gui error", "doesnt have children index"), 0U);
    Call<void(int)>(*dispatcher, "TransfertVoidToChildren", 3);
    EXPECT_EQ(log.Count("gui error", "The SignalDispatcher Relay doesnt have children index 3"), 1U);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(SignalDispatcherTest, SourceConnectsThroughTheArgumentListOfTheMode)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="TransfertIntToChildren($2,$1)" signal="Changed2" src="D">
        <target title="A" slot="Int"/><target title="Listener" slot="IntInt($1, 9)"/></signal_dispatcher>)x");
    EXPECT_EQ(dispatcher->GetMode(), "TransfertIntToChildren");
    mContext.components["D"]->changedPair(1, 42); // index 1, value 42
    mContext.components["D"]->changedPair(0, 7);
    EXPECT_EQ(TakeJournal(), (Calls{"Listener.IntInt(42,9)", "A.Int(7)"}));
}

TEST_F(SignalDispatcherTest, AndSendsOnFirstEvaluationThenOnlyChanges)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="And" nb-generated-slots="N - 1">
        <target title="A" slot="Int"/><target title="B" slot="Int"/></signal_dispatcher>)x");
    Call<void(int)>(*dispatcher, "And_0", 1);
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(0)", "B.Int(0)"}));
    Call<void(int)>(*dispatcher, "And_1", 5);
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(1)", "B.Int(1)"}));
    Call<void(int)>(*dispatcher, "And_1", 7);
    EXPECT_TRUE(TakeJournal().empty());
    Call<void(int)>(*dispatcher, "AndNot_0", 3); // input 0 becomes 0
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(0)", "B.Int(0)"}));
    Call<void(int)>(*dispatcher, "AndNot_0", 0); // input 0 becomes 1
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(1)", "B.Int(1)"}));
}

TEST_F(SignalDispatcherTest, AlwaysEvaluateSendsUnchangedResultsToo)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="And" nb-generated-slots="2" always-evaluate-and-signal="true">
        <target title="A" slot="Int"/></signal_dispatcher>)x");
    Call<void(int)>(*dispatcher, "And_0", 1);
    Call<void(int)>(*dispatcher, "And_1", 5);
    Call<void(int)>(*dispatcher, "And_1", 7);
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(0)", "A.Int(1)", "A.Int(1)"}));
}

TEST_F(SignalDispatcherTest, OrVoidStoresAFalseResultSoTheNextTrueSends)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="OrVoid" nb-generated-slots="2">
        <target title="A" slot="Void"/></signal_dispatcher>)x");
    Call<void(int)>(*dispatcher, "Or_0", 1);
    Call<void(int)>(*dispatcher, "Or_1", 1); // still true
    Call<void(int)>(*dispatcher, "Or_0", 0);
    Call<void(int)>(*dispatcher, "Or_1", 0); // false: stored, nothing sent
    Call<void(int)>(*dispatcher, "OrNot_1", 0); // true again
    EXPECT_EQ(TakeJournal(), (Calls{"A.Void()", "A.Void()"}));
}

TEST_F(SignalDispatcherTest, ReindexLooksUpNumbersAndSkipsUnderscores)
{
    LogCapture log;
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="ReindexVoid" arguments="10,_,30">
        <target title="A" slot="Int"/></signal_dispatcher>)x");
    for (const int index : {0, 1, 2, 3, -1})
        Call<void(int)>(*dispatcher, "ReindexVoid", index);
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(10)", "A.Int(30)"}));
    EXPECT_EQ(log.Count("gui error", "Index 3 out of range for SignalDispatcher Relay in Reindex mode."), 1U);
    EXPECT_EQ(log.Count("gui error", "Index -1 out of range for SignalDispatcher Relay in Reindex mode."), 1U);
}

TEST_F(SignalDispatcherTest, ReindexKeepsTheOtherValueInItsPlace)
{
    auto second = Build(R"x(<signal_dispatcher slot_transfered="ReindexInt2" arguments="7,8"><target title="A" slot="IntInt"/></signal_dispatcher>)x");
    Call<void(int, int)>(*second, "ReindexInt2", 5, 1);
    auto first = Build(R"x(<signal_dispatcher slot_transfered="ReindexInt1" arguments="7,8"><target title="B" slot="IntInt"/></signal_dispatcher>)x");
    Call<void(int, int)>(*first, "ReindexInt1", 1, 5);
    auto text = Build(R"x(<signal_dispatcher slot_transfered="ReindexString" arguments="4"><target title="C" slot="StringInt"/></signal_dispatcher>)x");
    Call<void(const std::string&, int)>(*text, "ReindexString", std::string("x"), 0);
    EXPECT_EQ(TakeJournal(), (Calls{"A.IntInt(5,8)", "B.IntInt(8,5)", "C.StringInt(x,4)"}));
}

TEST_F(SignalDispatcherTest, SignalAllDoubleRemembersForReemitAcrossEnable)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="SignalAllDouble">
        <target title="A" slot="Double"/><target title="B" slot="Double"/></signal_dispatcher>)x");
    Call<void()>(*dispatcher, "Reemit");
    EXPECT_TRUE(TakeJournal().empty());
    Call<void(double)>(*dispatcher, "SignalAllDouble", 0.5);
    Call<void(int)>(*dispatcher, "Enable", 0);
    Call<void(double)>(*dispatcher, "SignalAllDouble", 0.25); // remembered, not sent
    Call<void()>(*dispatcher, "Reemit");
    Call<void(int)>(*dispatcher, "Enable", 1);
    Call<void()>(*dispatcher, "Reemit");
    EXPECT_EQ(TakeJournal(), (Calls{"A.Double(0.5)", "B.Double(0.5)", "A.Double(0.25)", "B.Double(0.25)"}));
}

TEST_F(SignalDispatcherTest, EnableTakesOnlyPositiveValuesAsOn)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="Void"/></signal_dispatcher>)x");
    for (const int value : {0, -1, 1}) {
        Call<void(int)>(*dispatcher, "Enable", value);
        Call<void()>(*dispatcher, "SignalAllVoid");
    }
    EXPECT_EQ(TakeJournal(), (Calls{"A.Void()"}));
}

TEST_F(SignalDispatcherTest, BroadcastModesSendTheirValuesToEveryTarget)
{
    auto ints = Build(R"x(<signal_dispatcher slot_transfered="SignalAllInt"><target title="A" slot="Int"/></signal_dispatcher>)x");
    Call<void(int)>(*ints, "SignalAllInt", 4);
    Call<void()>(*ints, "Reemit");
    auto texts = Build(R"x(<signal_dispatcher slot_transfered="SignalAllStringInt"><target title="B" slot="StringInt"/></signal_dispatcher>)x");
    Call<void(const std::string&, int)>(*texts, "SignalAllStringInt", std::string("s"), 2);
    auto pairs = Build(R"x(<signal_dispatcher slot_transfered="SignalAllDoubleDouble"><target title="C" slot="DoubleDouble"/></signal_dispatcher>)x");
    Call<void(double, double)>(*pairs, "SignalAllDoubleDouble", 0.5, 1.5);
    auto strings = Build(R"x(<signal_dispatcher slot_transfered="SignalAllString"><target title="D" slot="String"/></signal_dispatcher>)x");
    Call<void(const std::string&)>(*strings, "SignalAllString", std::string("t"));
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(4)", "A.Int(4)", "B.StringInt(s,2)", "C.DoubleDouble(0.5,1.5)", "D.String(t)"}));
}

TEST_F(SignalDispatcherTest, AddIdxGeneratesIndexedSlotsForTheFirstTarget)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="3"><target title="A" slot="Int"/></signal_dispatcher>)x");
    for (const char* name : {"Void_AddIdx_2", "Void_AddIdx_0"})
        Call<void()>(*dispatcher, name);
    EXPECT_EQ(dispatcher->FindSlot<void()>("Void_AddIdx_3"), nullptr);
    auto doubles = Build(R"x(<signal_dispatcher slot_transfered="Double_AddIdx" nb-generated-slots="2"><target title="B" slot="DoubleInt"/></signal_dispatcher>)x");
    Call<void(double)>(*doubles, "Double_AddIdx_1", 0.5);
    auto texts = Build(R"x(<signal_dispatcher slot_transfered="String_AddIdx" nb-generated-slots="2"><target title="C" slot="StringInt"/></signal_dispatcher>)x");
    Call<void(const std::string&)>(*texts, "String_AddIdx_0", std::string("t"));
    EXPECT_EQ(TakeJournal(), (Calls{"A.Int(2)", "A.Int(0)", "B.DoubleInt(0.5,1)", "C.StringInt(t,0)"}));
}

TEST_F(SignalDispatcherTest, AddIdxWithoutTargetSendsNothingAndSaysSo)
{
    LogCapture log;
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="1"/>)x");
    Call<void()>(*dispatcher, "Void_AddIdx_0");
    EXPECT_EQ(log.Count("gui error", "The SignalDispatcher Relay has no child to send Void_AddIdx_0 to."), 1U);
}

TEST_F(SignalDispatcherTest, DropSendsWithoutArguments)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="DropStringInt"><target title="A" slot="Void"/></signal_dispatcher>)x");
    Call<void(const std::string&, int)>(*dispatcher, "DropStringInt", std::string("x"), 3);
    EXPECT_EQ(TakeJournal(), (Calls{"A.Void()"}));
}

TEST_F(SignalDispatcherTest, SourceNamingAModeWithoutSuchSlotFailsQuietly)
{
    LogCapture log;
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="1" signal="Changed" src="D">
        <target title="A" slot="Int"/></signal_dispatcher>)x");
    mContext.components["D"]->changed(3);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(log.Count("description error", "The slot Void_AddIdx does not exist in this component"), 1U);
}

TEST_F(SignalDispatcherTest, TargetsDieBeforeTheirSlotsAreCalledAgain)
{
    auto dispatcher = Build(R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="Void"/><target title="B" slot="Void"/></signal_dispatcher>)x");
    mContext.components.erase("A");
    Call<void()>(*dispatcher, "SignalAllVoid");
    EXPECT_EQ(TakeJournal(), (Calls{"B.Void()"}));
}

TEST(SignalDispatcherRelay, SixteenAdaptedTargetsAreReachedWithoutAllocating)
{
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<Slots>> targets;
    int sum = 0;
    SignalDispatcher dispatcher("Relay", "SignalAllInt", 0, {});
    for (int i = 0; i < 16; ++i) {
        targets.push_back(std::make_unique<Slots>());
        targets.back()->RegisterSlot<void(int, int)>("Add", e_void_int_int, [&sum](int a, int b) { sum += a * b; });
        dispatcher.AddTarget(targets.back().get(), "T", "Add($1, " + std::to_string(i) + ")");
    }
    dispatcher.CheckAndRecordSlots();
    const auto& relay = *dispatcher.FindSlot<void(int)>("SignalAllInt");
    relay(1);
    sum = 0;
    Quorvel::test::AllocationCounter counter;
    relay(2);
    EXPECT_EQ(counter.Count(), 0U);
    EXPECT_EQ(sum, 2 * (15 * 16 / 2));
}

class SignalDispatcherCreation : public SignalDispatcherTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(SignalDispatcherCreation, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, SignalDispatcherCreation,
    testing::Values(
        DescriptionError{"NoSlotTransfered", R"x(<signal_dispatcher/>)x", "Attribute (slot_transfered) required not defined"},
        DescriptionError{"UnknownChild", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><targets/></signal_dispatcher>)x",
                      "[SIGNAL DISPATCHER] Unknown node targets"},
        DescriptionError{"ChildWithoutTitle", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target slot="Void"/></signal_dispatcher>)x",
                      "SignalDispatcher : a child with no title can't have any attributes"},
        DescriptionError{"TargetNotFound", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="Z" slot="Void"/></signal_dispatcher>)x",
                      "The SignalDispatcher target component \"Z\" has not been found."},
        DescriptionError{"TargetWithoutSlots", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="Mute" slot="Void"/></signal_dispatcher>)x",
                      "The SignalDispatcher target component \"Mute\" has no slots."},
        DescriptionError{"TargetWithoutSlot", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A"/></signal_dispatcher>)x",
                      "Attribute (slot) required not defined"},
        DescriptionError{"UnknownMode", R"x(<signal_dispatcher slot_transfered="SignalEverything"/>)x",
                      "The SignalDispatcher Relay cannot handle slot SignalEverything"},
        DescriptionError{"UselessArguments", R"x(<signal_dispatcher slot_transfered="TransfertVoidToChildren" arguments=""/>)x",
                      "SignalDispatcher Relay: \"arguments\" are useless for slot TransfertVoidToChildren"},
        DescriptionError{"AddIdxTwoTargets", R"x(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="3"><target title="A" slot="Int"/><target title="B" slot="Int"/></signal_dispatcher>)x",
                      "The SignalDispatcher Relay cannot have more than one child for slot Void_AddIdx"},
        DescriptionError{"AndWithoutCount", R"x(<signal_dispatcher slot_transfered="And"><target title="A" slot="Int"/></signal_dispatcher>)x",
                      "SignalDispatcher Relay: slot And requires a 'nb-generated-slots' attribute"},
        DescriptionError{"OrWithoutTarget", R"x(<signal_dispatcher slot_transfered="Or" nb-generated-slots="2"/>)x",
                      "The SignalDispatcher Relay must have at least one child for slot Or"},
        DescriptionError{"DropWithCount", R"x(<signal_dispatcher slot_transfered="DropString" nb-generated-slots="1"><target title="A" slot="Void"/></signal_dispatcher>)x",
                      "SignalDispatcher Relay: slot DropString doesn't use 'nb-generated-slots' attribute."},
        DescriptionError{"DropTwoTargets", R"x(<signal_dispatcher slot_transfered="DropStringInt"><target title="A" slot="Void"/><target title="B" slot="Void"/></signal_dispatcher>)x",
                      "The SignalDispatcher Relay must have exactly one child for slot DropStringInt"},
        DescriptionError{"ReindexWithoutArguments", R"x(<signal_dispatcher slot_transfered="ReindexVoid"><target title="A" slot="Int"/></signal_dispatcher>)x",
                      "SignalDispatcher Relay: must have an \"arguments\" attribute for slot ReindexVoid"},
        DescriptionError{"ReindexSignedItem", R"x(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1,-2"/>)x",
                      "SignalDispatcher Relay: bad argument \"-2\"  for ReindexVoid. Expected integer or \"_\"."},
        DescriptionError{"ReindexEmptyItem", R"x(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1,,2"/>)x",
                      "SignalDispatcher Relay: bad argument \"\"  for ReindexVoid. Expected integer or \"_\"."},
        DescriptionError{"ReindexEmptyValue", R"x(<signal_dispatcher slot_transfered="ReindexVoid" arguments=""/>)x",
                      "SignalDispatcher Relay: bad argument \"\"  for ReindexVoid. Expected integer or \"_\"."},
        DescriptionError{"ReindexItemBeyondInt", R"x(<signal_dispatcher slot_transfered="ReindexVoid" arguments="99999999999"/>)x",
                      "SignalDispatcher Relay: bad argument \"99999999999\"  for ReindexVoid. Expected integer or \"_\"."},
        DescriptionError{"NegativeGeneratedCount", R"x(<signal_dispatcher slot_transfered="And" nb-generated-slots="-1"/>)x",
                      "SignalDispatcher Relay: 'nb-generated-slots' can't be negative (-1)."},
        DescriptionError{"TargetSlotMissing", R"x(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="Nothing"/></signal_dispatcher>)x",
                      "SignalDispatcher Relay: failed to connect to children slots."},
        DescriptionError{"TargetSlotOfAnotherType", R"x(<signal_dispatcher slot_transfered="SignalAllInt"><target title="A" slot="String"/></signal_dispatcher>)x",
                      "SignalDispatcher Relay: failed to connect to children slots."},
        DescriptionError{"SignalWithoutSource", R"x(<signal_dispatcher slot_transfered="SignalAllVoid" signal="Changed"/>)x",
                      "signal_dispatcher: can't have attribute signal without attribute src."}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
