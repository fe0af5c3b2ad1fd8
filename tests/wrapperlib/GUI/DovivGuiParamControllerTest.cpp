#include "wrapperlib/src/GUI/DovivGuiParamController.h"

#include "FakeParamManager.h"
#include "basictools/LogCapture.h"
#include "wrapperlib/src/GUI/AssignmentHighlight.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;
using guitest::FakeParamManager;
using guitest::RecordingView;

constexpr std::uint32_t kParam = 17;

class ControllerTest : public testing::Test
{
protected:
    ControllerTest()
    {
        mDescriptor.mDisplayName = "Drive";
        mDescriptor.mName = "drive_id";
        mDescriptor.mUnit = "dB";
        mDescriptor.mMapping.SetRange(-12.0f, 12.0f);
        mManager.AddParameter(kParam, "Drive", 0.5f, mDescriptor);
    }

    std::unique_ptr<DovivGuiParamController> Make(RecordingView* view, AssignmentHighlight* highlight = nullptr)
    {
        return std::make_unique<DovivGuiParamController>(&mManager, kParam, nullptr, view,
                                                         &mManager.GetParamDescriptor(kParam), nullptr, highlight);
    }

    Quorvel::test::LogCapture mLog;
    FakeParamManager mManager;
    ParamDescriptor mDescriptor;
    RecordingView mView;
};

TEST_F(ControllerTest, EachControllerGetsItsOwnSourceAndUnregisters)
{
    {
        auto first = Make(&mView);
        auto second = Make(&mView);
        EXPECT_EQ(first->GetOwnSource(), 13);
        EXPECT_EQ(second->GetOwnSource(), 14);
        EXPECT_EQ(mManager.mRegistered, 2);
    }
    EXPECT_EQ(mManager.mRegistered, 0);
    EXPECT_EQ(mManager.mRegistry.FindListeners(kParam), nullptr);
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());
}

TEST_F(ControllerTest, GestureAndValueCarryTheOwnSource)
{
    auto controller = Make(&mView);
    EXPECT_TRUE(controller->BeginGesture());
    controller->SetValueFromGui(true, 0.75f);
    EXPECT_TRUE(controller->EndGesture());
    const std::vector<std::string> expected{"begin 13 17", "view begin 17", "set 13 17", "view value 17",
                                            "end 13 17", "view end 17"};
    EXPECT_EQ(mManager.mCalls, expected);
    EXPECT_FLOAT_EQ(controller->GetNormalizedValue(), 0.75f);
    // The widget hears of the notified edit once, from the controller, not again from the registry.
    EXPECT_EQ(mView.mChanges, std::vector<std::uint32_t>{kParam});
}

TEST_F(ControllerTest, OtherSourcesReachTheWidget)
{
    auto controller = Make(&mView);
    mManager.Change(kParam, ParamValue(0.2f), 5);
    mManager.Change(kParam, ParamValue(0.3f), 6);
    EXPECT_EQ(mView.mChanges, std::vector<std::uint32_t>{kParam});
    ASSERT_EQ(mView.mValues.size(), 1u);
    EXPECT_FLOAT_EQ(mView.mValues[0].second, 0.3f);
}

TEST_F(ControllerTest, TextsComeFromTheDescriptor)
{
    auto controller = Make(&mView);
    EXPECT_EQ(controller->GetDisplayName(), "Drive");
    EXPECT_EQ(controller->GetIdText(), "drive_id");
    EXPECT_EQ(controller->GetParamName(), "Drive");
    EXPECT_FLOAT_EQ(controller->GetPlainValue(), 0.0f);
    EXPECT_EQ(controller->GetValueText(), "0 dB");
    auto noListener = std::make_unique<DovivGuiParamController>(&mManager, kParam, nullptr, nullptr,
                                                                &mManager.GetParamDescriptor(kParam), nullptr);
    EXPECT_EQ(noListener->GetValueText(), "");
}

TEST_F(ControllerTest, DataValueReadsAsZeroAndLogs)
{
    auto controller = Make(&mView);
    const std::uint8_t bytes[] = {1, 2, 3};
    controller->SetDataFromGui(bytes, false);
    EXPECT_EQ(controller->GetNormalizedValue(), 0.0f);
    EXPECT_EQ(mLog.Matching("GetFloat called on a ParamValue containing data.").size(), 1u);
    EXPECT_EQ(controller->GetValueAsText(), std::string("\x01\x02\x03", 3));
}

// The actions that carry bytes (paths, copied blocks) ask the controller whether its parameter
// holds data; a parameter the manager does not know holds none.
TEST_F(ControllerTest, IsDataFollowsTheStoredValue)
{
    auto controller = Make(&mView);
    EXPECT_FALSE(controller->IsData());
    const std::uint8_t bytes[] = {1, 2, 3};
    controller->SetDataFromGui(bytes, false);
    EXPECT_TRUE(controller->IsData());
    controller->SetValueFromGui(false, 0.25f);
    EXPECT_FALSE(controller->IsData());

    constexpr std::uint32_t kUnknown = 99;
    DovivGuiParamController unknown(&mManager, kUnknown, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(unknown.IsData());
}

class HighlightTest : public ControllerTest
{
protected:
    HighlightTest()
    {
        ParamDescriptor learnable = mDescriptor;
        learnable.mFlags |= ParamFlags::kMidiAssignable | ParamFlags::kParamTransferTarget;
        mManager.mDescriptors[kParam] = learnable;
    }
    int mRepaints = 0;
    AssignmentHighlight mHighlight{[this] { ++mRepaints; }};
};

TEST_F(HighlightTest, ReservedListenersGoWithTheController)
{
    {
        auto controller = Make(&mView, &mHighlight);
        for (int kind : {2, 3, 4})
            EXPECT_NE(mManager.mRegistry.FindListeners(FakeParamManager::InternalId(kind)), nullptr);
        EXPECT_NE(mManager.mRegistry.FindListeners(FakeParamManager::ReservedId(43)), nullptr);
        // Not mapped nor mappable: no macro listeners.
        EXPECT_EQ(mManager.mRegistry.FindListeners(FakeParamManager::ReservedId(12)), nullptr);
    }
    for (int kind : {2, 3, 4})
        EXPECT_EQ(mManager.mRegistry.FindListeners(FakeParamManager::InternalId(kind)), nullptr);
    EXPECT_EQ(mManager.mRegistry.FindListeners(FakeParamManager::ReservedId(43)), nullptr);
    EXPECT_TRUE(mLog.Matching("could not find listener").empty());
}

// The 24-byte record of a MIDI assignment: parameter id, then a double at byte 4 (unaligned).
ParamValue AssignmentRecord(std::int32_t id, double value)
{
    std::uint8_t bytes[24] = {};
    std::memcpy(bytes, &id, 4);
    std::memcpy(bytes + 4, &value, 8);
    return ParamValue(bytes, sizeof bytes);
}

TEST_F(HighlightTest, LearnModeAndSelectionFollowTheReservedParameters)
{
    auto controller = Make(&mView, &mHighlight);
    mManager.Change(FakeParamManager::InternalId(2), ParamValue(1.0f), 2);
    EXPECT_TRUE(mHighlight.mLearnMode);
    mManager.Change(FakeParamManager::InternalId(3), ParamValue(static_cast<float>(kParam)), 2);
    EXPECT_TRUE(mHighlight.mSelectedForAssignment);
    mManager.Change(FakeParamManager::InternalId(3), ParamValue(-3.0f), 2);
    EXPECT_FALSE(mHighlight.mSelectedForAssignment);
    EXPECT_EQ(mRepaints, 3);
    // Notification-only changes are not highlight changes.
    mManager.Change(FakeParamManager::InternalId(2), ParamValue(0.0f), 6);
    EXPECT_TRUE(mHighlight.mLearnMode);
}

TEST_F(HighlightTest, AssignmentRecordIsReadWithoutAnAlignedCast)
{
    auto controller = Make(&mView, &mHighlight);
    mManager.Change(FakeParamManager::InternalId(4), AssignmentRecord(kParam, 74.5), 2);
    EXPECT_DOUBLE_EQ(mHighlight.mAssignmentValue, 74.5);
    ASSERT_EQ(mView.mValues.size(), 1u);
    EXPECT_EQ(mView.mValues[0].second, -1.0f);
    // Another parameter's assignment leaves this widget alone.
    mManager.Change(FakeParamManager::InternalId(4), AssignmentRecord(99, 3.0), 2);
    EXPECT_DOUBLE_EQ(mHighlight.mAssignmentValue, 74.5);
}

TEST_F(HighlightTest, WrongSizedRecordsAreLoggedAndIgnored)
{
    auto controller = Make(&mView, &mHighlight);
    const std::uint8_t shortRecord[10] = {};
    mManager.Change(FakeParamManager::InternalId(4), ParamValue(shortRecord, sizeof shortRecord), 2);
    EXPECT_EQ(mLog.Matching("ParamIdMidiAssignmentChanged data value size is wrong for param :17, is 10 should be :24")
                  .size(),
              1u);
    EXPECT_EQ(mHighlight.mAssignmentValue, 0.0);
}

TEST_F(HighlightTest, SelectionForAssignmentFollowsTheLearnState)
{
    auto controller = Make(&mView, &mHighlight);
    EXPECT_FALSE(controller->SelectForAssignment(true, false));
    EXPECT_EQ(mManager.mLastSelected, kParam);
    mManager.mLearnActive = true;
    EXPECT_TRUE(controller->SelectForAssignment(false, false));
    mManager.Change(FakeParamManager::InternalId(3), ParamValue(static_cast<float>(kParam)), 2);
    EXPECT_TRUE(controller->IsSelectedForMidiAssignment());
}

// A macro manager where this parameter is driven by macro 40 and belongs to its slot's set.
class Macros : public IParamMappingQueries
{
public:
    bool FindMappingParamId(std::uint32_t, std::uint32_t& macroId) const override
    {
        macroId = 40;
        return true;
    }
    bool IsMappedInSlot(std::uint32_t) const override { return mappedInSlot; }
    bool IsInMappingSet(std::uint32_t) const override { return false; }
    std::uint32_t GetCurrentParamId() const override { return 0; }
    bool mappedInSlot = false;
};

// The 8-byte record of a macro assignment: parameter id, then whether it is assigned.
ParamValue MacroRecord(std::int32_t id, std::int32_t assigned)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, &id, 4);
    std::memcpy(bytes + 4, &assigned, 4);
    return ParamValue(bytes, sizeof bytes);
}

TEST_F(HighlightTest, MacroMappingAndTransferFlagsFollowTheirParameters)
{
    ParamDescriptor mapped = mManager.mDescriptors[kParam];
    mapped.mMappingRoles = ParamMappingRoles::kMapAssignable;
    mManager.mDescriptors[kParam] = mapped;
    Macros macros;
    DovivGuiParamController controller(&mManager, kParam, nullptr, &mView, &mManager.GetParamDescriptor(kParam),
                                       &macros, &mHighlight);

    mManager.Change(FakeParamManager::ReservedId(16), MacroRecord(kParam, 1), 2);
    EXPECT_TRUE(mHighlight.mMacroAssigned);
    mManager.Change(FakeParamManager::ReservedId(16), MacroRecord(-1, 1), 2);
    EXPECT_FALSE(mHighlight.mMacroAssigned);
    const std::uint8_t wrong[5] = {};
    mManager.Change(FakeParamManager::ReservedId(16), ParamValue(wrong, sizeof wrong), 2);
    EXPECT_EQ(mLog.Matching("MacroAssignedParamIdChanged data value size is wrong for param :17, is 5 should be :8").size(),
              1u);

    mManager.Change(FakeParamManager::ReservedId(15), ParamValue(static_cast<float>(kParam)), 2);
    EXPECT_TRUE(mHighlight.mMapTarget);
    mManager.Change(FakeParamManager::ReservedId(15), ParamValue(-7.0f), 2);
    EXPECT_FALSE(mHighlight.mMapTarget);

    mManager.Change(FakeParamManager::ReservedId(12), ParamValue(1.0f), 2);
    EXPECT_TRUE(mHighlight.mMapAssignMode); // driven by a macro, but not in its slot's mapped set
    EXPECT_TRUE(mHighlight.mMapAssignModeVisible);
    macros.mappedInSlot = true;
    mManager.Change(FakeParamManager::ReservedId(12), ParamValue(1.0f), 2);
    EXPECT_FALSE(mHighlight.mMapAssignMode);
    EXPECT_TRUE(mHighlight.mMapAssignModeVisible);
    // In map-assign mode the selection follows the macro that drives the parameter.
    mManager.Change(FakeParamManager::InternalId(3), ParamValue(40.0f), 2);
    EXPECT_TRUE(mHighlight.mSelectedForAssignment);

    mManager.Change(FakeParamManager::ReservedId(43), ParamValue(1.0f), 2);
    EXPECT_TRUE(mHighlight.mTransferMode);
    EXPECT_FALSE(mHighlight.mTransferSelected);
}

TEST_F(ControllerTest, HostChangesOfTheCurrentEntryAreCopied)
{
    constexpr std::uint32_t kCopy = 18;
    mManager.AddParameter(kCopy, "Copy", 0.0f);
    auto controller = Make(&mView);
    mView.GetEntries().push_back({kParam, "Drive", false, nullptr});
    mView.GetEntries().push_back({kCopy, "Copy", true, nullptr});
    mView.SetCurrentEntry(0);
    mManager.Change(kParam, ParamValue(0.6f), 5);
    EXPECT_FLOAT_EQ(mManager.GetParamInterface(kCopy)->GetValue().GetFloat(), 0.6f);
    EXPECT_EQ(mManager.mCalls, std::vector<std::string>{"set 2 18"});
}

TEST_F(ControllerTest, RebindMovesTheRegistration)
{
    constexpr std::uint32_t kOther = 21;
    mManager.AddParameter(kOther, "Other", 0.9f);
    auto controller = Make(&mView);
    controller->Rebind(kOther, &mManager.GetParamDescriptor(kOther));
    EXPECT_EQ(controller->GetParameterId(), kOther);
    EXPECT_EQ(mManager.mRegistry.FindListeners(kParam), nullptr);
    mManager.Change(kOther, ParamValue(0.1f), 5);
    EXPECT_EQ(mView.mChanges, std::vector<std::uint32_t>{kOther});
}


// The flags the actions consult (block resets, A/B exchanges) as the parameter descriptions set
// them: `resetable`, and the host flags of `ismetervalue` and `bypass`.
struct FlagCase
{
    const char* name;
    bool resetable;
    std::uint32_t hostFlags;
    bool expectResetable;
    bool expectNotMeter;
    bool expectBypass;
};

class DescriptorFlags : public testing::TestWithParam<FlagCase>
{
};

TEST_P(DescriptorFlags, AnswerFromTheDescription)
{
    const FlagCase& c = GetParam();
    FakeParamManager manager;
    ParamDescriptor descriptor;
    descriptor.mName = "p";
    descriptor.mResetable = c.resetable;
    descriptor.mHostFlags = c.hostFlags;
    manager.AddParameter(kParam, "p", 0.5f, descriptor);
    DovivGuiParamController controller(&manager, kParam, nullptr, nullptr, &manager.GetParamDescriptor(kParam), nullptr);
    EXPECT_EQ(controller.IsResetable(), c.expectResetable);
    EXPECT_EQ(controller.IsNotMeterValue(), c.expectNotMeter);
    EXPECT_EQ(controller.IsBypass(), c.expectBypass);
}

INSTANTIATE_TEST_SUITE_P(
    ControllerFlags, DescriptorFlags,
    testing::Values(FlagCase{"PlainParameter", false, HostParamFlags::kCanAutomate, false, true, false},
                    FlagCase{"ResetableParameter", true, HostParamFlags::kCanAutomate, true, true, false},
                    FlagCase{"MeterValue", false, HostParamFlags::kMeterValue, false, false, false},
                    FlagCase{"BypassParameter", true, HostParamFlags::kBypassParam, true, true, true},
                    FlagCase{"InternalParameter", true, HostParamFlags::kNone, true, true, false}),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(ControllerFlagsWithoutDescription, NeverResetNorBypassAndCountAsValues)
{
    FakeParamManager manager;
    DovivGuiParamController controller(&manager, kParam, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(controller.IsResetable());
    EXPECT_TRUE(controller.IsNotMeterValue());
    EXPECT_FALSE(controller.IsBypass());
}

} // namespace
