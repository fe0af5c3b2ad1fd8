// Parameter traffic into an engine slot: values pushed by the user interface, the host's
// automation with learned controllers, momentary triggers, links and macro expansion.
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorvel::test {
namespace {

using Processor::ParameterPacket;
using Processor::ProcessDataWithBuffers;

std::vector<ParameterPacket> Packets(const ProcessDataWithBuffers& context)
{
    return {context.mParameterInputs, context.mParameterInputs + context.mParameterInputCount};
}

class ParameterTraffic : public ::testing::Test
{
protected:
    // One block's parameter set-up of slot 0.
    std::vector<ParameterPacket> SetUp0(bool expected = true)
    {
        mContext.mParameterInputCount = 0;
        mContext.mDataInputCount = 0;
        EXPECT_EQ(mRig.mData.SetUpParams(&mHost.mChanges, mContext, 0, mRig.Handler()), expected);
        return Packets(mContext);
    }

    HandlerLogCapture mLog;
    EngineRig mRig;
    HostBlock mHost;
    ProcessDataWithBuffers mContext;
};

TEST_F(ParameterTraffic, AUiValueArrivesInTheNextBlockAtOffsetZeroOnlyForTheSlotsInstrument)
{
    const float value = 0.25f;
    ASSERT_TRUE(mRig.mData.PushParamDataToProcessorFromUIThread(TestIds::kGain, &value, sizeof(value)));
    auto packets = SetUp0();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mId, 0);
    EXPECT_EQ(packets[0].mSampleOffset, 0);
    EXPECT_FLOAT_EQ(packets[0].mValue, 0.25f);

    // Queued while the slot held another instrument: dropped, and reported by the drain.
    ASSERT_TRUE(mRig.mData.PushParamDataToProcessorFromUIThread(TestIds::kGain, &value, sizeof(value)));
    mRig.mData.GetQueues(0).mParamInputQueue.Front()->mInstrumentId = mRig.mInstrument + 1;
    EXPECT_TRUE(SetUp0().empty());
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count(" GUI pushed an internal parameter for the wrong instrument"), 1u);
}

TEST_F(ParameterTraffic, UiPushesAreCheckedBeforeTheyAreQueued)
{
    struct Case
    {
        const char* name;
        std::uint32_t id;
        std::uint32_t size;
        bool result;
        const char* message;
    };
    const float value = 0.5f;
    const char bytes[8] = "toolong";
    for (const Case& c : {Case{"slot past the count", 1000000u + TestIds::kGain, 4, false, "out of range slot id"},
                          Case{"unknown id", 999999u, 4, false, "descriptor does not exist"},
                          Case{"fixed-size data too long", TestIds::kText, 8, false,
                               "message and data size are not coherent for param Text"},
                          Case{"not transmitted, not a key", TestIds::kLinked, 4, true,
                               "this message is not handled yet for param Inverse"}})
    {
        mLog.Clear();
        const void* data = c.id == TestIds::kText ? static_cast<const void*>(bytes) : &value;
        EXPECT_EQ(mRig.mData.PushParamDataToProcessorFromUIThread(c.id, data, c.size), c.result) << c.name;
        EXPECT_EQ(mLog.Count(c.message), 1u) << c.name;
    }
}

TEST_F(ParameterTraffic, KeyboardNoteParametersBecomeNotesOnEverySlotsUiRing)
{
    struct Case
    {
        float value;
        std::uint8_t status;
        std::uint8_t velocity;
    };
    for (const Case& c : {Case{0.5f, 0x90, 64}, Case{1.0f, 0x90, 127}, Case{0.0f, 0x80, 0}})
    {
        ASSERT_TRUE(mRig.mData.PushParamDataToProcessorFromUIThread(TestIds::kKeyboard + 60, &c.value, 4));
        for (std::uint32_t slot = 0; slot < ProcessDataManager::kQueueSlots; ++slot)
        {
            Processor::MIDIPacket packet;
            ASSERT_TRUE(mRig.mData.GetQueues(slot).mUiMidiQueue.Pop(packet)) << slot;
            EXPECT_EQ(packet.mData[0], c.status) << c.value;
            EXPECT_EQ(packet.mData[1], 60);
            EXPECT_EQ(packet.mData[2], c.velocity) << c.value;
        }
    }
}

TEST_F(ParameterTraffic, WithTheEngineStoppedAUiValueIsSetAtOnce)
{
    mRig.mController.mRunning = false;
    const float value = 0.75f;
    ASSERT_TRUE(mRig.mData.PushParamDataToProcessorFromUIThread(TestIds::kGain, &value, 4));
    EXPECT_FLOAT_EQ(mRig.Engine().mValues[0], 0.75f);
    EXPECT_TRUE(mRig.mData.GetQueues(0).mParamInputQueue.IsEmpty());
}

TEST_F(ParameterTraffic, DataValuesTravelAsHeapCopiesAndComeBackToBeFreed)
{
    ASSERT_TRUE(mRig.mData.PushParamDataToProcessorFromUIThread(TestIds::kText, "abc", 3));
    SetUp0();
    ASSERT_EQ(mContext.mDataInputCount, 1u);
    EXPECT_EQ(mContext.mDataInputs[0].mId, 5);
    EXPECT_EQ(std::string(static_cast<const char*>(mContext.mDataInputs[0].mData), 3), "abc");
    ASSERT_TRUE(mRig.mData.TearDownQuorvelProcessData(mContext, mHost.mData, 0, mRig.Handler(), true));
    EXPECT_EQ(mRig.mData.GetQueues(0).mReleaseQueue.Size(), 1u);
    mRig.mData.DrainOutputQueues();
    EXPECT_TRUE(mRig.mData.GetQueues(0).mReleaseQueue.IsEmpty());
}

TEST_F(ParameterTraffic, HostAutomationBecomesOnePacketPerPointWithTheSecondEngineId)
{
    mRig.Descriptors().SetDescriptorPlugInsBinding(TestIds::kDrive, 3, 2);
    mHost.mChanges.Add(TestIds::kGain, 0, 0.1);
    mHost.mChanges.Add(TestIds::kGain, 32, 0.9);
    mHost.mChanges.Add(TestIds::kDrive, 7, 0.5);
    const auto packets = SetUp0();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ((std::vector<int>{packets[0].mId, packets[1].mId, packets[2].mId, packets[3].mId}),
              (std::vector<int>{0, 0, 2, 3}));
    EXPECT_EQ(packets[1].mSampleOffset, 32);
    EXPECT_FLOAT_EQ(packets[1].mValue, 0.9f);
    EXPECT_EQ(packets[3].mSampleOffset, 7);
    EXPECT_FLOAT_EQ(packets[3].mValue, 0.5f);
    EXPECT_FLOAT_EQ(mRig.mData.GetMirror(TestIds::kGain), 0.9f);
}

TEST_F(ParameterTraffic, AllNotesOffAndAllSoundsOffPulseOnSlotZero)
{
    for (const std::uint32_t id : {TestIds::kNotesOff, TestIds::kSoundsOff})
    {
        mHost.mChanges.Clear();
        mHost.mChanges.Add(id, 12, 1.0);
        const auto packets = SetUp0();
        ASSERT_EQ(packets.size(), 2u) << id;
        EXPECT_EQ(packets[0].mId, 4);
        EXPECT_FLOAT_EQ(packets[0].mValue, 1.0f);
        EXPECT_FLOAT_EQ(packets[1].mValue, 0.0f);
        EXPECT_EQ(packets[1].mSampleOffset, 12);
    }
}

TEST_F(ParameterTraffic, ANotTransmittedParameterPassesItsInverseToItsLink)
{
    mHost.mChanges.Add(TestIds::kLinked, 3, 0.25);
    const auto packets = SetUp0();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mId, 0);
    EXPECT_FLOAT_EQ(packets[0].mValue, 0.75f);
}

TEST_F(ParameterTraffic, AnUnconnectedHostParameterFailsTheSetUpAndIsReported)
{
    EngineRig rig(1, true);
    ProcessDataWithBuffers context;
    mHost.mChanges.Add(TestIds::kUnbound, 0, 0.5);
    EXPECT_FALSE(rig.mData.SetUpParams(&mHost.mChanges, context, 0, rig.Handler()));
    EXPECT_EQ(context.mParameterInputCount, 0u);
    rig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count("can't forward parameter Unbound as it was not connected to a processor param"), 1u);
}

TEST_F(ParameterTraffic, AFullContextKeepsTheFirstPacketAndRefusesTheSecondEngineId)
{
    mRig.Descriptors().SetDescriptorPlugInsBinding(TestIds::kDrive, 3, 2);
    mContext.mParameterInputCount = ProcessDataWithBuffers::kParameterInputCapacity - 1;
    mContext.mDataInputCount = 0;
    mHost.mChanges.Add(TestIds::kDrive, 0, 0.5);
    mRig.mData.SetUpParams(&mHost.mChanges, mContext, 0, mRig.Handler());
    EXPECT_EQ(mContext.mParameterInputCount, ProcessDataWithBuffers::kParameterInputCapacity);
    EXPECT_EQ(mContext.mParameterInputs[ProcessDataWithBuffers::kParameterInputCapacity - 1].mId, 2);
    mRig.mData.DrainOutputQueues();
    EXPECT_EQ(mLog.Count("too many param messages in input, overflow"), 1u);
}

// A learned controller: controller 7 on channel 2 drives Gain between 0.2 and 0.6.
class LearnedControllers : public ParameterTraffic, public IMidiLearnRouter
{
protected:
    MidiLearnAssignment FindAssignment(int controller, int channel) const noexcept override
    {
        MidiLearnAssignment a;
        if (controller == 7 && channel == 2)
        {
            a.mParamId = static_cast<std::int32_t>(TestIds::kGain);
            a.mFound = mActive;
            a.mMin = 0.2f;
            a.mMax = 0.6f;
            a.mTakeoverMode = mMode;
            a.mIsRelative = mRelative;
        }
        return a;
    }
    // Pick-up: applies only once the controller comes within 0.05 of the target's value.
    bool ComputeTakeoverValue(int, int, int, float& value, float incoming) noexcept override
    {
        ++mTakeoverCalls;
        if (std::fabs(incoming - value) > 0.05f)
            return false;
        value = incoming;
        return true;
    }
    void SetUp() override { mRig.mData.SetMidiLearnRouter(this); }

    static constexpr std::uint32_t kHelper = TestIds::kFirstHelper + 2 * kMidiHelperControllers + 7;
    bool mActive = true;
    bool mRelative = false;
    int mMode = 0;
    int mTakeoverCalls = 0;
};

TEST_F(LearnedControllers, RoutingFollowsTheAssignment)
{
    struct Case
    {
        const char* name;
        bool active;
        bool relative;
        int mode;
        double raw;
        float mirror;
        std::optional<float> sent;
    };
    const Case cases[] = {
        {"absolute, scaled into the range", true, false, 0, 0.5, 0.0f, 0.4f},
        {"inactive assignment", false, false, 0, 0.5, 0.0f, std::nullopt},
        {"relative at the centre keeps the mirror", true, true, 0, 64.0 / 127.0, 0.3f, 0.3f},
        {"relative above the centre adds", true, true, 0, 74.0 / 127.0, 0.3f, 0.3f + (74.0f - 64.0f) / 127.0f * 0.4f},
        {"relative is clamped to the range", true, true, 0, 1.0, 0.59f, 0.6f},
        {"take-over far from the value is suppressed", true, false, 1, 1.0, 0.3f, std::nullopt},
        {"take-over near the value applies", true, false, 1, 0.25, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        mActive = c.active;
        mRelative = c.relative;
        mMode = c.mode;
        mHost.mChanges.Clear();
        mHost.mChanges.Add(TestIds::kGain, 0, c.mirror);
        SetUp0();
        mHost.mChanges.Clear();
        mHost.mChanges.Add(kHelper, 5, c.raw);
        const auto packets = SetUp0();
        if (!c.sent)
        {
            EXPECT_TRUE(packets.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(packets.size(), 1u) << c.name;
        EXPECT_EQ(packets[0].mId, 0) << c.name;
        EXPECT_EQ(packets[0].mSampleOffset, 5) << c.name;
        EXPECT_NEAR(packets[0].mValue, *c.sent, 1e-5) << c.name;
    }
}

TEST_F(LearnedControllers, TheInputLockAndOfflineRenderingChangeTheRules)
{
    mRig.mController.mLocked = true;
    mHost.mChanges.Add(kHelper, 0, 0.5);
    EXPECT_TRUE(SetUp0().empty());

    // Offline, a pick-up take-over would never catch the value: it counts as none.
    mRig.mController.mLocked = false;
    mMode = 1;
    mContext.mParameterInputCount = 0;
    ASSERT_TRUE(mRig.mData.SetUpParams(&mHost.mChanges, mContext, 0, mRig.Handler(), true));
    EXPECT_EQ(mContext.mParameterInputCount, 1u);
    EXPECT_EQ(mTakeoverCalls, 0);
}

// A macro: Mode drives Drive with twice its value.
class Macros : public ParameterTraffic, public IParamMappingSource
{
protected:
    bool TakeResetFlag() noexcept override { return false; }
    bool FindMappingParamIdAt(std::uint32_t, std::uint32_t, std::uint32_t&) const noexcept override { return false; }
    std::uint32_t ExpandMappingValue(std::uint32_t driver, float value, Pair* pairs,
                                     std::uint32_t capacity) const noexcept override
    {
        if (driver != TestIds::kMode || capacity == 0)
            return 0;
        pairs[0] = {TestIds::kDrive, std::min(1.0f, 2.0f * value)};
        pairs[1] = {1000000u + TestIds::kDrive, 0.0f}; // another slot's: left out
        return 2;
    }
};

TEST_F(Macros, AMappableParameterExpandsIntoItsTargetsOnePacketPerPoint)
{
    auto& descriptor = const_cast<ParamDescriptor&>(mRig.Descriptors().GetDescriptor(TestIds::kMode));
    descriptor.mMappingRoles = ParamMappingRoles::kMappable | ParamMappingRoles::kMapAssignable;
    mRig.mData.SetParamMappingSource(this);
    mHost.mChanges.Add(TestIds::kMode, 0, 0.1);
    mHost.mChanges.Add(TestIds::kMode, 20, 0.4);
    const auto packets = SetUp0();
    descriptor.mMappingRoles = 0;
    // The expansion reserves one packet per point at the first point: Mode, Drive, Drive, Mode.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ((std::vector<int>{packets[0].mId, packets[1].mId, packets[2].mId, packets[3].mId}),
              (std::vector<int>{1, 2, 2, 1}));
    EXPECT_FLOAT_EQ(packets[1].mValue, 0.2f);
    EXPECT_EQ(packets[2].mSampleOffset, 20);
    EXPECT_FLOAT_EQ(packets[2].mValue, 0.8f);
    EXPECT_FLOAT_EQ(mRig.mData.GetMirror(TestIds::kDrive), 0.8f);
}

} // namespace
} // namespace Quorvel::test
