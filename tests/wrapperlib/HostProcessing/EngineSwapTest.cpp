// Fades and engine swaps: the fade arithmetic per block, a swap requested on the message thread
// while a real audio thread plays, swaps without audio thread, the release of engines.
#include "tests/wrapperlib/HostProcessing/HostProcessingSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

class EngineSwap : public ::testing::Test, public ProcessingRig
{
protected:
    void SetUp() override
    {
        EngineCacheSettings settings;
        settings.mTransitionKind = 1;
        mController.mCacheSettings = settings;
        Create();
        SetUpProcessing(48000.0, 4096);
    }
    void TearDown() override { StopAudio(); }

    // Blocks of `frames` until the slot's fade state is `state`; how many it took (0: never).
    int BlocksUntilFadeState(std::int32_t frames, int state, int limit)
    {
        for (int b = 1; b <= limit; ++b)
        {
            mHost.Next(frames);
            mProcessing->process(mHost.mData);
            if (mController.mSlots[0][0].fadeState.load() == state)
                return b;
        }
        return 0;
    }
    // A new engine instance for slot 0, prepared in its pending entry.
    PlugInHandler* PrepareEngine()
    {
        PlugInsManager& manager = *mProcessing->GetPlugInsManager();
        EXPECT_TRUE(manager.PutProcessorInstanceInSlot(manager.GetPendingSlots()[0], 0, mInstrument));
        return manager.GetPendingSlots()[0].mHandler.get();
    }
    void StartAudio()
    {
        mAudio = std::thread([this] {
            HostBlock host(48000.0);
            while (!mStop.load())
            {
                host.Next(48);
                if (mNoteWanted.exchange(false))
                    host.mEvents.NoteOn(0, 60, 0.5f);
                mProcessing->process(host.mData);
                host.mEvents.Clear();
                mBlocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        WaitForBlocks(5);
    }
    void WaitForBlocks(int count)
    {
        const int target = mBlocks.load() + count;
        while (mBlocks.load() < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void StopAudio()
    {
        mStop = true;
        if (mAudio.joinable())
            mAudio.join();
    }

    HostBlock mHost{48000.0};
    std::thread mAudio;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mNoteWanted{false};
    std::atomic<int> mBlocks{0};
};

TEST_F(EngineSwap, FastAndSlowFadesLastFiveMillisecondsAndTwoSeconds)
{
    mProcessing->GetPlugInsManager()->SetTransitionKind(0);
    mController.mSlots[0][0].fadeState.store(SlotRecord::kFadeRequested);
    EXPECT_EQ(BlocksUntilFadeState(48, SlotRecord::kFadedOut, 20), 5); // 240 samples
    EXPECT_NEAR(mProcessing->GetTransitionState().mFastFadeStep, 0.0041666669f, 1e-9f);

    mController.mSlots[0][0].fadeState.store(SlotRecord::kFadeNormal);
    mHost.Next(48);
    mProcessing->process(mHost.mData);
    SlotTransitionState& t = mProcessing->GetTransitionState();
    EXPECT_EQ(t.mFadeKind[0], SlotTransitionState::kNoFade);
    t.mFadeKind[0] = SlotTransitionState::kSlowFade;
    t.mFadeGain[0] = 1.0f;
    mController.mSlots[0][0].fadeState.store(SlotRecord::kFading);
    const int blocks = BlocksUntilFadeState(480, SlotRecord::kFadedOut, 300);
    // 96,000 samples; the 32-bit gain may keep a residue far below one step for one more block.
    EXPECT_GE(blocks, 200);
    EXPECT_LE(blocks, 201);
}

TEST_F(EngineSwap, ASwapWhileTheAudioThreadPlaysEndsWithoutTimeout)
{
    PlugInHandler* incoming = PrepareEngine();
    PlugInHandler* outgoing = &Handler();
    StartAudio();
    mController.mSlots[0][0].swapWanted = 1;
    mProcessing->SwapSlotEngine(0, 5, 0);
    EXPECT_EQ(mLog.Count("Timeout before end of engine swap"), 0u);
    const SlotRecord& record = mController.mSlots[0][0];
    EXPECT_EQ(record.swapState.load(), SlotRecord::kSwapped);
    EXPECT_EQ(record.currentEngineId, 5);
    EXPECT_EQ(record.previousEngineId, 0);
    EXPECT_EQ(mController.mSwapRequested, std::vector<std::uint32_t>{0});
    EXPECT_EQ(mController.mSwapped[0].load(), 1);
    EXPECT_TRUE(mController.mTimerRunning.load());

    // The preset load rebinds the slot under its lock, then the first note lets the old engine go.
    mProcessing->LockSlots(true, 0);
    mProcessing->LockSlots(false, 0);
    WaitForBlocks(3);
    mNoteWanted = true;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (mController.mTimerRunning.load() && Clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mProcessing->OnSwapReleaseTimer();
    }
    EXPECT_FALSE(mController.mTimerRunning.load());
    EXPECT_EQ(record.swapState.load(), SlotRecord::kSwapIdle);
    WaitForBlocks(3);
    StopAudio();
    PlugInsManager& manager = *mProcessing->GetPlugInsManager();
    EXPECT_EQ(manager.GetSlots()[0].mHandler.get(), incoming);
    EXPECT_FALSE(manager.GetOutgoingSlots()[0].HasHandler());
    EXPECT_FALSE(manager.GetPendingSlots()[0].HasHandler());
    (void)outgoing;
}

TEST_F(EngineSwap, WithoutAudioThreadTheSwapHappensAtOnce)
{
    PlugInHandler* incoming = PrepareEngine();
    PlugInHandler* outgoing = &Handler();
    mController.mSlots[1][0].swapWanted = 1; // the staging group names the slots
    mProcessing->SwapAllSlotEngines({7, 0, 0}, 1);
    PlugInsManager& manager = *mProcessing->GetPlugInsManager();
    EXPECT_EQ(manager.GetSlots()[0].mHandler.get(), incoming);
    EXPECT_EQ(manager.GetOutgoingSlots()[0].mHandler.get(), outgoing);
    EXPECT_EQ(mController.mSlots[0][0].currentEngineId, 7);
    EXPECT_EQ(mController.mSwapRequested.size(), 0u);
    EXPECT_EQ(mLog.Count("Timeout"), 0u);
}

TEST_F(EngineSwap, AHostThatStopsWithoutSayingSoCostsOneTimeoutUntilProcessingStops)
{
    PrepareEngine();
    mHost.Next(48);
    mProcessing->process(mHost.mData);
    mController.mSlots[0][0].swapWanted = 1;
    const auto start = Clock::now();
    mProcessing->SwapSlotEngine(0, 3, 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(490));
    EXPECT_EQ(mLog.Matching("Timeout before end of engine swap", "internal", CLog::kError).size(), 1u);
    EXPECT_EQ(mController.mSlots[0][0].swapState.load(), SlotRecord::kSwapRequested);

    // The host declares processing stopped: the next request needs no audio thread.
    mProcessing->setProcessing(false);
    mController.mSlots[0][0].swapState.store(SlotRecord::kSwapIdle);
    const auto again = Clock::now();
    mProcessing->SwapSlotEngine(0, 4, 0);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(400));
    EXPECT_EQ(mLog.Count("Timeout before end of engine swap"), 1u);
    EXPECT_EQ(mController.mSlots[0][0].currentEngineId, 4);
}

TEST_F(EngineSwap, PendingEnginesGoToTheCache)
{
    PrepareEngine();
    mProcessing->ReleasePendingEngines();
    EXPECT_FALSE(mProcessing->GetPlugInsManager()->GetPendingSlots()[0].HasHandler());
    EXPECT_TRUE(mProcessing->GetPlugInsManager()->GetSlots()[0].HasHandler());
}

TEST_F(EngineSwap, UnlockingAllSlotsReadsTheMultiCoreSetting)
{
    mController.mReserved["MultiCore"] = 31;
    mController.mEngine.mValues[31] = ParamValue(0.75f);
    mProcessing->LockSlots(true, 0);
    EXPECT_EQ(mProcessing->GetPlugInsManager()->GetSlotProcessLocks()[0].load(), 2u);
    mProcessing->LockSlots(false, 0);
    EXPECT_EQ(mProcessing->GetPlugInsManager()->GetSlotProcessLocks()[0].load(), 0u);
    EXPECT_TRUE(mProcessing->IsMultiCore());
    mController.mEngine.mValues[31] = ParamValue("xx", 2);
    mProcessing->LockSlots(false, 0);
    EXPECT_FALSE(mProcessing->IsMultiCore());
    EXPECT_EQ(mLog.Count("GetFloat called on a ParamValue containing data."), 1u);
}

} // namespace
} // namespace Quorvel::test
