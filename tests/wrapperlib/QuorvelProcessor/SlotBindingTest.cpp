// Binding a slot's host parameters to its engine instance: the engine ids written into the
// descriptors, the order of what the engine hears, failures, and the read-back lists.
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

std::vector<std::string> SetCalls(const FakeProcessor& engine)
{
    std::vector<std::string> calls;
    for (const auto& call : engine.mCalls)
        if (call.rfind("Set", 0) == 0)
            calls.push_back(call);
    return calls;
}

class SlotBinding : public ::testing::Test
{
protected:
    HandlerLogCapture mLog;
};

TEST_F(SlotBinding, EveryTransmittedParameterGetsItsEngineId)
{
    EngineRig rig;
    const ParameterDescriptors& d = rig.Descriptors();
    struct Case
    {
        std::uint32_t id;
        std::int32_t engine;
    };
    for (const Case c : {Case{TestIds::kGain, 0}, Case{TestIds::kMode, 1}, Case{TestIds::kDrive, 2},
                         Case{TestIds::kNotesOff, 4}, Case{TestIds::kSoundsOff, 4}, Case{TestIds::kText, 5}})
        EXPECT_EQ(d.GetDescriptor(c.id).mPlugInsBinding, c.engine) << d.GetDescriptor(c.id).mName;
    EXPECT_EQ(d.GetDescriptor(TestIds::kLinked).mPlugInsBinding, -1);
    // All sounds off shares the engine's all notes off; the engine's values belong to the latter.
    EXPECT_EQ(d.FindPlugInsBinding(4), TestIds::kNotesOff);
    EXPECT_EQ(mLog.Count("[XML] Binding between vst3 and engine parameters OK"), 1u);
}

TEST_F(SlotBinding, TheEngineHearsLoadingThenSilenceThenTheValuesThenLoadingOver)
{
    EngineRig rig;
    const auto calls = SetCalls(rig.Engine());
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls.front(), "Set 7=1");
    EXPECT_EQ(calls[1], "Set 4=1");
    EXPECT_EQ(calls[2], "Set 4=0");
    EXPECT_EQ(calls.back(), "Set 7=0");
    // "PresetLoading" is never part of the value push.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Set 7=1"), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Set 0=0.5"), calls.end());
    EXPECT_NE(std::find(rig.Engine().mCalls.begin(), rig.Engine().mCalls.end(), "SetData 5 hello"),
              rig.Engine().mCalls.end());
    // The engine gets one whole block through the first interface version's call.
    EXPECT_NE(std::find(rig.Engine().mCalls.begin(), rig.Engine().mCalls.end(), "ProcessV1"), rig.Engine().mCalls.end());
}

TEST_F(SlotBinding, AnEngineNameTheEngineLacksFailsTheBindingButTheRestIsPushed)
{
    EngineRig rig(1, true);
    EXPECT_EQ(mLog.Count("param `Missing` not found in the engine `Fake Engine`. Meaning VST not recognized"), 1u);
    EXPECT_EQ(mLog.Count("[XML] Binding between vst3 and engine parameters FAILED for slot 0"), 1u);
    EXPECT_EQ(rig.Descriptors().GetDescriptor(TestIds::kUnbound).mPlugInsBinding, -1);
    EXPECT_EQ(rig.Descriptors().GetDescriptor(TestIds::kGain).mPlugInsBinding, 0);
    EXPECT_EQ(SetCalls(rig.Engine()).back(), "Set 7=0");
}

TEST_F(SlotBinding, ABoundInstanceIsNotBoundAgainButItsValuesArePushedAgain)
{
    EngineRig rig;
    rig.Engine().mCalls.clear();
    rig.mController.mValues[TestIds::kGain] = ParamValue(0.25f);
    ASSERT_TRUE(rig.Bind(0));
    const auto calls = SetCalls(rig.Engine());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Set 0=0.25"), calls.end());
    // Descriptor binding pushes each value once more; a second binding only the value push.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Set 0=0.25"), 1);
}

TEST_F(SlotBinding, OptimizedParametersArePushedOnlyWhenChangedOrDuringTransitions)
{
    EngineRig rig;
    ParameterDescriptors& d = rig.Descriptors();
    ASSERT_TRUE(d.SetDescriptorFlags(TestIds::kDrive, ParamFlags::kDefault | ParamFlags::kOptimizeLoad));
    struct Case
    {
        bool changed;
        std::int32_t transition;
        bool pushed;
    };
    for (const Case c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 1, true}})
    {
        rig.Engine().mCalls.clear();
        rig.mManager->SetTransitionKind(c.transition);
        SlotDescription description = rig.Describe(0);
        description.mHostChanged.assign(d.GetVstParamCount(), false);
        description.mHostChanged[TestIds::kDrive] = c.changed;
        ASSERT_TRUE(rig.mManager->BindSlotParams(rig.mManager->GetSlots()[0], true, description));
        const auto calls = SetCalls(rig.Engine());
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "Set 2=0.5") != calls.end(), c.pushed)
            << c.changed << " " << c.transition;
    }
}

TEST_F(SlotBinding, ReadBackListsHoldEngineListenersEngineIdZeroIncluded)
{
    EngineRig rig;
    auto& published = rig.mManager->SwapReadBackLists();
    ASSERT_EQ(published[0].mSaved.size(), 2u);
    EXPECT_EQ(published[0].mSaved[0].mEngineId, 0);
    EXPECT_EQ(published[0].mSaved[1].mEngineId, 1);
    EXPECT_EQ(published[0].mSaved[1].mValueCount, 3);

    rig.Engine().mValues[0] = 0.125f;
    rig.Engine().mValues[1] = 1.0f;
    ASSERT_TRUE(rig.mManager->ReadBackSlot(0));
    auto& swapped = rig.mManager->SwapReadBackLists();
    EXPECT_FLOAT_EQ(swapped[0].mSaved[0].mValue.GetFloat(), 0.125f);
    EXPECT_FLOAT_EQ(swapped[0].mSaved[1].mValue.GetFloat(), 1.0f);
    // Nothing new: the same published set.
    EXPECT_EQ(&rig.mManager->SwapReadBackLists(), &swapped);
    // A busy lock skips the read-back without waiting.
    rig.mManager->GetParamLocks()[0].store(2);
    EXPECT_FALSE(rig.mManager->ReadBackSlot(0));
    rig.mManager->GetParamLocks()[0].store(0);
}

} // namespace
} // namespace Quorvel::test
