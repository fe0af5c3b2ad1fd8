// The 20 ms timer of the message thread: each tick hands the engines' values and messages to
// the controller and lets it pull the read-backs.
#include "wrapperlib/src/EngineTimer/ProcessDataDrainTimer.h"

#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorvel::WrapperLib {
namespace {

class RecordingController final : public IEngineController
{
public:
    std::uint32_t GetSlotCount() const override { return 1; }
    std::int32_t GetSlotInstrument(std::uint32_t) const override { return 0; }
    bool IsEngineRunning() const override { return true; }
    float GetParamValue(std::uint32_t) const override { return 0.0f; }
    const ParamValue* GetParamRawValue(std::uint32_t) const override { return nullptr; }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mCalls.push_back({source, id, value.GetFloat()});
    }
    void PullEngineOutputParams() override { ++mPulls; }
    bool IsParamInputLocked() const override { return false; }
    std::optional<std::uint32_t> GetReservedParamId(int, std::uint32_t) const override { return std::nullopt; }
    std::optional<std::uint32_t> GetReservedInternalParamId(int, std::uint32_t) const override { return std::nullopt; }
    void ResetMidiTakeover() override {}

    struct Call
    {
        int mSource;
        std::uint32_t mId;
        float mValue;
    };
    std::vector<Call> mCalls;
    int mPulls = 0;
};

TEST(ProcessDataDrainTimer, EachTickHandsEngineValuesOfSlotsZeroToTwoToTheController)
{
    ProcessDataManager manager;
    RecordingController controller;
    manager.SetUp(&controller, nullptr);
    ProcessDataDrainTimer timer(manager);
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_EQ(timer.getTimerInterval(), ProcessDataDrainTimer::kIntervalMs);
    for (std::uint32_t slot = 0; slot < ProcessDataManager::kQueueSlots; ++slot)
        ASSERT_TRUE(manager.AddParameterPacketOnOutputQueue(slot, {slot * 1000000u + 5, 0, 0.25f * slot}));

    timer.timerCallback();
    ASSERT_EQ(controller.mCalls.size(), 3u);
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ(controller.mCalls[slot].mSource, IEngineController::kSourceEngine);
        EXPECT_EQ(controller.mCalls[slot].mId, slot * 1000000u + 5);
        EXPECT_FLOAT_EQ(controller.mCalls[slot].mValue, 0.25f * slot);
    }
    EXPECT_EQ(controller.mPulls, 1);
    // The fourth slot's ring is not drained.
    EXPECT_EQ(manager.GetQueues(3).mParamOutputQueue.Size(), 1u);
}

TEST(ProcessDataDrainTimer, ATickDrainsAtMost514ValuesPerSlot)
{
    ProcessDataManager manager;
    RecordingController controller;
    manager.SetUp(&controller, nullptr);
    ProcessDataDrainTimer timer(manager);
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(manager.AddParameterPacketOnOutputQueue(0, {1, 0, 0.5f}));
    timer.timerCallback();
    EXPECT_EQ(controller.mCalls.size(), ProcessDataManager::kMaxMessagesPerTick);
    timer.timerCallback();
    EXPECT_EQ(controller.mCalls.size(), 600u);
}

} // namespace
} // namespace Quorvel::WrapperLib
