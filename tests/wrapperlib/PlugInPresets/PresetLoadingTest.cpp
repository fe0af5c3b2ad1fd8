// The two steps of a preset load over the fake controller and the real slot manager.

#include "tests/wrapperlib/PlugInPresets/PresetLoadFixture.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace Quorvel::WrapperLib::test {
namespace {

class EndOfLoadCounter : public JuceQuorvelLib::IPresetManager::IListener
{
public:
    using IListener::IListener;
    void OnPresetManagerChanged() override { ++mEnded; }
    void OnCurrentPresetChanged() override { ++mChanged; }
    int mEnded = 0;
    int mChanged = 0;
};

class PresetLoadingTest : public PresetLoadFixture
{
protected:
    void SetUp() override
    {
        mController.StartEngine(HARLOWE_FAKE_ENGINE_FULL_PATH);
        ASSERT_GT(mController.GetEngineSlotCount(), 0u);
        MakeManager();
    }
    std::uint32_t& LockWord(std::uint32_t slot)
    {
        return reinterpret_cast<std::uint32_t&>(mController.GetPlugInsManager()->GetSlotProcessLocks()[slot]);
    }
    std::atomic<std::uint32_t>& Lock(std::uint32_t slot)
    {
        return mController.GetPlugInsManager()->GetSlotProcessLocks()[slot];
    }
    int Count(const std::string& event) const
    {
        const auto events = mController.Events();
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

TEST_F(PresetLoadingTest, ASynchronousLoadOnTheMessageThreadRunsBothSteps)
{
    EndOfLoadCounter listener(*mManager);
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Warm", 0.8f), 0, false)));
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Warm");
    EXPECT_FLOAT_EQ(mController.Param(kGain).GetValue().GetFloat(), 0.8f);
    EXPECT_EQ(Count("swap main 92 0 0"), 1);
    EXPECT_EQ(Count("bind 0"), 1);
    EXPECT_EQ(Count("restart 4"), 1);
    EXPECT_EQ(Count("align 0"), 0); // a synchronous load leaves the alternate record alone
    // The slot's processing lock was held while the values went to the engine, and given back.
    EXPECT_TRUE(mController.mLockHeldWhileBinding);
    EXPECT_EQ(Lock(0).load(), 0u);
    // Loading is switched off again and the listeners hear that the load ended.
    EXPECT_FALSE(mController.IsPresetLoading());
    EXPECT_EQ(listener.mEnded, 1);
    EXPECT_FALSE(mManager->IsLoadPending());
    EXPECT_FALSE(mManager->IsStepTwoRunning());
    const auto timings = mController.Timings();
    ASSERT_EQ(SecondSteps(), std::vector<std::string>{"Warm"});
    EXPECT_EQ(FirstSteps(), std::vector<std::string>{"Warm Sync"});
    for (const auto& t : timings)
        EXPECT_EQ(t.mUnit, "ms");
}

TEST_F(PresetLoadingTest, TwoQuickLoadsOnlyMakeTheSecondCurrent)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("First", 0.1f))));
    // The first step is done and its second step waits for the message thread.
    ASSERT_TRUE(WaitUntil([&] { return mManager->IsLoadPending() && mController.Posted() >= 1; }));
    const std::string second = WritePreset("Second", 0.9f);
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(second)));
    // The second first step has begun (it waits for the first load to be taken over).
    ASSERT_TRUE(WaitUntil([&] { return mManager->GetAsyncLoader().GetRecordedPath(0) == second; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(FirstSteps(), (std::vector<std::string>{"First Async", "Second Async"}));
    EXPECT_EQ(SecondSteps(), std::vector<std::string>{"Second"});
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Second");
    EXPECT_EQ(Count("swap main 92 0 0 async"), 1);
    EXPECT_EQ(Count("restart 4"), 1);
    EXPECT_EQ(Count("align 0"), 1);
    EXPECT_FLOAT_EQ(mController.Param(kGain, kIncomingParamSet).GetValue().GetFloat(), 0.9f);
}

TEST_F(PresetLoadingTest, RestoringAHostStateNeitherWaitsForTheFadeNorRestartsTheComponent)
{
    mController.mRestoring = true;
    // A fade-out wait would ask the slot to fade and keep the request up for about 100 ms.
    std::atomic<bool> done{false};
    std::atomic<bool> fadeRequested{false};
    std::thread watcher([&] {
        while (!done.load())
        {
            if (mController.mSlotRecords[0].fadeState.load() == SlotRecord::kFadeRequested)
                fadeRequested.store(true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool loaded = mManager->RequestPresetLoad(Request(WritePreset("State"), 0, false));
    done.store(true);
    watcher.join();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(fadeRequested.load());
    EXPECT_EQ(mController.mSlotRecords[0].fadeState.load(), SlotRecord::kFadeNormal);
    EXPECT_EQ(Count("restart 4"), 0);
    EXPECT_EQ(mManager->GetParamWrapper().GetApplyMode(), PresetParamWrapper::kApplyState);
}

TEST_F(PresetLoadingTest, AFadeOutWaitEndsAfterAboutATenthOfASecond)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Faded"), 0, false)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(99));
    EXPECT_EQ(mController.mSlotRecords[0].fadeState.load(), SlotRecord::kFadeNormal);
}

TEST_F(PresetLoadingTest, WithoutEngineSlotsTheSecondStepWaitsForTheFadeAndSwapsNothing)
{
    mController.mEngineSlots = 0;
    mController.mSlotRecords[0].fadeState = SlotRecord::kFading;
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("NoSlots"), 0, false)));
    EXPECT_EQ(mController.mSlotRecords[0].fadeState.load(), SlotRecord::kFadeNormal);
    EXPECT_EQ(Count("swap main 92 0 0"), 0);
    EXPECT_EQ(Count("bind 0"), 1);
}

TEST_F(PresetLoadingTest, FinishedSwapsAreCleanedUpBeforeTheNextLoad)
{
    mController.mSlotRecords[0].swapState = SlotRecord::kSwapFinished;
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Clean"), 0, false)));
    EXPECT_EQ(mController.mSlotRecords[0].swapState.load(), SlotRecord::kSwapIdle);
    EXPECT_GE(mController.mSwapTimerStops, 1);
}

TEST_F(PresetLoadingTest, AMessageThreadLoadWhileAnotherIsPendingAnswersFalse)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Pending"))));
    ASSERT_TRUE(WaitUntil([&] { return mManager->IsLoadPending(); }));
    EXPECT_FALSE(mManager->RequestPresetLoad(Request(WritePreset("Refused"), 0, false)));
    EXPECT_EQ(mLog.Count("another preset load is pending", CLog::kWarning), 1u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Pending");
}

// A synchronous load used to wait for the loader thread to drop its queue while that thread waited
// for the pending load's second step, which only the blocked message thread could run.
TEST_F(PresetLoadingTest, ASynchronousLoadWhileTheLoaderWaitsForAPendingLoadFinishes)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("A"))));
    ASSERT_TRUE(WaitUntil([&] { return mManager->IsLoadPending(); }));
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("B"))));
    ASSERT_TRUE(WaitUntil([&] { return mManager->GetAsyncLoader().IsLoading(); }));
    const std::string path = WritePreset("C", 0.3f);
    auto host = std::async(std::launch::async, [&] { return mManager->RequestPresetLoad(Request(path, 0, false)); });
    ASSERT_TRUE(PumpUntil([&] { return host.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(host.get());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "C");
    EXPECT_EQ(SecondSteps(), std::vector<std::string>{"C"});
}

TEST_F(PresetLoadingTest, TerminateDuringAFirstStepsWaitGivesFalse)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Pending"))));
    ASSERT_TRUE(WaitUntil([&] { return mManager->IsLoadPending(); }));
    JuceQuorvelLib::PresetData preset;
    preset.mId.mName = "Waiting";
    preset.mId.mInstrumentId = kInstrument;
    auto waiting = std::async(std::launch::async, [&] { return mManager->Load(preset, Request("x", 0, false)); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    mManager->RequestStop();
    EXPECT_FALSE(waiting.get());
}

TEST_F(PresetLoadingTest, ABusyProcessingLockMakesTheSecondStepFailAndReleaseEverything)
{
    EndOfLoadCounter listener(*mManager);
    Lock(0).store(1); // the audio side never lets go
    EXPECT_FALSE(mManager->RequestPresetLoad(Request(WritePreset("Stuck"), 0, false)));
    EXPECT_EQ(mLog.Count("the processing lock of slot 0 stayed busy", CLog::kError), 1u);
    EXPECT_EQ(Lock(0).load(), 1u);
    EXPECT_FALSE(mController.GetPlugInsManager()->GetSlotWaitingFlags()[0].load());
    EXPECT_FALSE(mController.IsPresetLoading());
    EXPECT_EQ(listener.mEnded, 1);
    EXPECT_FALSE(mManager->IsStepTwoRunning());
    EXPECT_EQ(SecondSteps(), std::vector<std::string>{"Stuck"});
    Lock(0).store(0);
    EXPECT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Free"), 0, false)));
}

TEST_F(PresetLoadingTest, PartLoadsSwapTheirSlotsEngine)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Part", 0.5f, kSecondInstrument), 1)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(SecondSteps(), std::vector<std::string>{"Part"});
    EXPECT_EQ(Count("swap slot 1 77 async"), 1);
}

TEST_F(PresetLoadingTest, APresetOfANewerPluginIsRefused)
{
    JuceQuorvelLib::PresetData preset;
    preset.mId.mName = "Future";
    preset.mId.mInstrumentId = kInstrument;
    preset.mId.mVersion = "1.1.0";
    EXPECT_FALSE(mManager->Load(preset, Request("Future", 0, false)));
    EXPECT_TRUE(SecondSteps().empty());
    EXPECT_FALSE(mManager->IsLoadPending());
}

TEST_F(PresetLoadingTest, ASecondStepPostedBeforeTheManagerWentIsANoOp)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Orphan"))));
    ASSERT_TRUE(WaitUntil([&] { return mManager->IsLoadPending() && mController.Posted() >= 1; }));
    mManager->RequestStop();
    mManager.reset();
    EXPECT_NO_THROW(mController.Pump());
    EXPECT_TRUE(SecondSteps().empty());
}

} // namespace
} // namespace Quorvel::WrapperLib::test
