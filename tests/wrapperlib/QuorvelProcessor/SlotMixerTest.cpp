// The slot mixer over fake engines: blocks, read-back and load timing, the fades on rendered
// audio, three slots with the worker thread, and a switch-at-first-note transition.
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::test {
namespace {

using Processor::ProcessDataWithBuffers;

// A rig with its mixer at 44.1 kHz.
class MixerRig : public EngineRig
{
public:
    explicit MixerRig(std::uint32_t slots = 1) : EngineRig(slots), mMixer(*mManager, mData)
    {
        mMixer.SetSampleRate(std::nullopt, 44100.0f);
        mTransition.SetSampleRate(44100.0);
    }
    bool Play(std::int32_t frames)
    {
        mHost.Next(frames);
        const bool played = mMixer.Process(mHost.mData, mTransition);
        mTransition.AdvanceFades(static_cast<std::uint32_t>(frames));
        mHost.mChanges.Clear();
        mHost.mEvents.Clear();
        return played;
    }

    PlugInsMixer mMixer;
    SlotTransitionState mTransition;
    HostBlock mHost;
};

class SlotMixer : public ::testing::Test
{
protected:
    HandlerLogCapture mLog;
};

TEST_F(SlotMixer, ANoteAndAValueReachTheEngineThroughOneSlot)
{
    MixerRig rig;
    rig.mHost.mEvents.NoteOn(0, 60, 100.0f / 127.0f);
    rig.mHost.mChanges.Add(TestIds::kGain, 0, 0.3);
    ASSERT_TRUE(rig.Play(128));
    EXPECT_EQ(rig.Engine().mVelocitySum, 100);
    EXPECT_FLOAT_EQ(rig.Engine().mValues[0], 0.3f);
    // Output comes one sub-block late: the first 44 frames are silent, then the first sub-block
    // (1 plus the velocity) plays.
    EXPECT_EQ(rig.mHost.Output(0)[0], 0.0f);
    EXPECT_EQ(rig.mHost.Output(0)[43], 0.0f);
    EXPECT_EQ(rig.mHost.Output(0)[44], 101.0f);
    // One slot: no lane but the main one runs.
    EXPECT_FALSE(rig.mMixer.GetLane(1).mActive);
    EXPECT_FALSE(rig.mMixer.GetLane(2).mActive);
}

TEST_F(SlotMixer, BlocksLongerThanTheSlotBuffersAreRefusedAndReported)
{
    MixerRig rig;
    EXPECT_TRUE(rig.Play(4096));
    EXPECT_FALSE(rig.Play(4097));
    rig.mMixer.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Count("PlugInsMixer : the requested buffer period is too high : 4097"), 1u);
}

TEST_F(SlotMixer, EngineValuesAreReadBackEvery1323FramesAndReachTheControllerThroughTheDrain)
{
    MixerRig rig;
    EXPECT_EQ(rig.mMixer.GetReadBackPeriod(), 1323);
    rig.mManager->SwapReadBackLists();
    rig.Engine().mValues[0] = 0.875f; // engine id 0
    const auto published = [&] { return rig.mManager->SwapReadBackLists()[0].mSaved[0].mValue.GetFloat(); };
    for (int block = 1; block <= 3; ++block)
    {
        rig.Play(441);
        EXPECT_NE(published(), 0.875f) << block;
    }
    rig.Play(441); // 1764 > 1323
    EXPECT_FLOAT_EQ(published(), 0.875f);
    EXPECT_EQ(rig.mMixer.GetReadBackCounter(), 441);
}

TEST_F(SlotMixer, TheLoadIsPublishedEveryHalfSecondOfAudio)
{
    MixerRig rig;
    const std::uint32_t cpu = 77 | kInternalParamBit;
    rig.mMixer.SetCpuParamId(cpu);
    auto& ring = rig.mData.GetQueues(0).mParamOutputQueue;
    std::vector<int> blocks;
    for (int block = 1; block <= 90; ++block)
    {
        rig.Play(512);
        ProcessDataManager::OutputParam value;
        while (ring.Pop(value))
            if (value.mId == cpu)
            {
                blocks.push_back(block);
                EXPECT_GE(value.mValue, 0.0f);
            }
    }
    EXPECT_EQ(blocks, (std::vector<int>{44, 88}));
    // A block without frames changes nothing.
    const float load = rig.mMixer.GetLoad();
    rig.Play(0);
    EXPECT_EQ(rig.mMixer.GetLoad(), load);
    EXPECT_TRUE(std::isfinite(load));
}

// The same engine output with and without a fade, frame by frame.
class Fades : public SlotMixer, public ::testing::WithParamInterface<std::int32_t>
{
};

TEST_P(Fades, TheRampFollowsItsStepFromTheSignalDownToSilence)
{
    const std::int32_t kind = GetParam();
    MixerRig reference;
    MixerRig faded;
    faded.mTransition.mFadeKind[0] = kind;
    faded.mTransition.mFadeGain[0] = 1.0f;
    const float step = kind == SlotTransitionState::kFastFade ? faded.mTransition.mFastFadeStep
                                                              : faded.mTransition.mSlowFadeStep;
    const std::int32_t block = 512;
    const std::int64_t end = static_cast<std::int64_t>(std::ceil(1.0 / step));
    std::int64_t frame = 0;
    float previousRaw = 0.0f;
    float previousOut = 0.0f;
    while (frame < end + 2 * block)
    {
        reference.Play(block);
        faded.Play(block);
        for (std::int32_t i = 0; i < block; ++i, ++frame)
        {
            const float raw = reference.mHost.Output(0)[i];
            const float out = faded.mHost.Output(0)[i];
            const float gain = std::clamp(1.0f - static_cast<float>(frame) * step, 0.0f, 1.0f);
            ASSERT_NEAR(out, raw * gain, 1e-4f * std::max(1.0f, raw)) << "frame " << frame;
            // No step larger than the signal's own plus one step of the ramp.
            ASSERT_LE(std::fabs(out - previousOut), std::fabs(raw - previousRaw) + step * std::fabs(raw) + 1e-3f)
                << "frame " << frame;
            previousRaw = raw;
            previousOut = out;
        }
    }
    EXPECT_EQ(faded.mTransition.mFadeGain[0], 0.0f);
    EXPECT_EQ(faded.mHost.Output(0)[block - 1], 0.0f);
    EXPECT_GT(reference.mHost.Output(0)[block - 1], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Fades, ::testing::Values(SlotTransitionState::kFastFade, SlotTransitionState::kSlowFade),
                         [](const auto& info) { return info.param == SlotTransitionState::kFastFade ? "Fast5ms" : "Slow2s"; });

TEST_F(SlotMixer, FadeStepsGiveFiveMillisecondsAndTwoSeconds)
{
    SlotTransitionState t;
    t.SetSampleRate(44100.0);
    EXPECT_NEAR(1.0f / t.mFastFadeStep, 220.5f, 0.01f);
    EXPECT_NEAR(1.0f / t.mSlowFadeStep, 88200.0f, 1.0f);
}

TEST_F(SlotMixer, ThreeSlotsFeedTheSecondaryEnginesIntoTheMainOne)
{
    MixerRig rig(3);
    for (int block = 0; block < 4; ++block)
        ASSERT_TRUE(rig.Play(256));
    EXPECT_TRUE(rig.mMixer.GetLane(1).mActive);
    EXPECT_TRUE(rig.mMixer.GetLane(2).mActive);
    EXPECT_EQ(rig.Engine(0).mLastInputCount, 4u);
    // Slot 1's engine has run as many sub-blocks as the main one: its output is the main input.
    EXPECT_GT(rig.Engine(0).mLastInput, 0.0f);
    EXPECT_GT(rig.mMixer.GetSlotBuffer(0, 0)[255], 0.0f);
    EXPECT_GT(rig.mMixer.GetSlotBuffer(1, 0)[255], 0.0f);
}

TEST_F(SlotMixer, WithMultiCoreTheSecondLaneRunsOnSlotB)
{
    MixerRig rig(3);
    rig.mTransition.mMultiCore = true;
    rig.mMixer.SetEngineThreadRunning(true);
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(rig.Play(256));
    rig.mMixer.SetEngineThreadRunning(false);
    char self[16] = {};
    pthread_getname_np(pthread_self(), self, sizeof(self));
    EXPECT_STREQ(rig.Engine(2).mThreadName, "Slot B");
    EXPECT_STREQ(rig.Engine(1).mThreadName, self);
    EXPECT_STREQ(rig.Engine(0).mThreadName, self);
    EXPECT_GT(rig.mMixer.GetSlotBuffer(1, 0)[255], 0.0f);
}

TEST_F(SlotMixer, AnEngineThatThrowsOnSlotBLeavesItsLaneSilentAndTheBlockGoesOn)
{
    MixerRig rig(3);
    rig.mTransition.mMultiCore = true;
    rig.mMixer.SetEngineThreadRunning(true);
    rig.Engine(2).mThrow = true;
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(rig.Play(256));
    EXPECT_EQ(rig.mMixer.GetLane(2).mWorkerDone.load(), 1);
    EXPECT_EQ(rig.mMixer.GetSlotBuffer(1, 0)[100], 0.0f);
    EXPECT_GT(rig.mHost.Output(0)[255], 0.0f);
    rig.mMixer.SetEngineThreadRunning(false);
    rig.mMixer.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Count("Slot B: the engine threw while processing; its lane was silenced (3 blocks)"), 1u);
}

TEST_F(SlotMixer, TheAudioThreadStopsWaitingForAWorkerThatOverrunsAndTakesTheLaneBackLater)
{
    MixerRig rig(3);
    rig.mTransition.mMultiCore = true;
    rig.mMixer.SetEngineThreadRunning(true);
    ASSERT_TRUE(rig.Play(256));
    rig.Engine(2).mPauseOnceMs = 1000;
    ASSERT_TRUE(rig.Play(256)); // returns although Slot B is still busy
    EXPECT_EQ(rig.mMixer.GetLane(2).mWorkerDone.load(), 0);
    EXPECT_EQ(rig.mManager->GetSlotProcessLocks()[2].load(), 1u); // kept while the worker runs
    while (rig.mMixer.GetLane(2).mWorkerDone.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int subBlocks = rig.Engine(2).mSubBlocks;
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(rig.Play(256));
    EXPECT_GT(rig.Engine(2).mSubBlocks, subBlocks);
    rig.mMixer.SetEngineThreadRunning(false);
    rig.mMixer.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Count("Slot B did not finish within the audio thread's wait"), 1u);
}

TEST_F(SlotMixer, OneSlotStartsNoWorker)
{
    MixerRig rig;
    rig.mMixer.SetEngineThreadRunning(true);
    EXPECT_TRUE(rig.mMixer.AreThreadsRunning());
    EXPECT_EQ(rig.mMixer.GetLane(2).mWorkerDone.load(), 1);
    rig.mMixer.SetEngineThreadRunning(false);
}

TEST_F(SlotMixer, SwitchAtTheFirstNoteHoldsTheNoteBackAndFadesTheOldEngineOut)
{
    MixerRig rig;
    auto& outgoing = rig.mManager->GetOutgoingSlots()[0];
    ASSERT_TRUE(rig.mManager->PutProcessorInstanceInSlot(outgoing, 0, rig.mInstrument));
    FakeProcessor& oldEngine = Fake(*outgoing.mHandler);
    FakeProcessor& newEngine = rig.Engine();
    rig.mTransition.mTransitionKind = SlotTransitionState::kSwitchAtFirstNote;
    rig.mTransition.mSlotPhase[0] = 1;
    ASSERT_TRUE(rig.Play(256));
    EXPECT_TRUE(rig.mMixer.GetLane(3).mActive);
    EXPECT_EQ(rig.mTransition.mFadeKind[0], 0);

    rig.mHost.mEvents.NoteOn(10, 60, 0.5f);
    ASSERT_TRUE(rig.Play(256));
    EXPECT_EQ(oldEngine.mVelocitySum, 0);
    EXPECT_EQ(rig.mTransition.mFadeKind[0], SlotTransitionState::kFastFade);
    EXPECT_EQ(rig.mData.GetQueues(0).mDeferredMidiQueue.Size(), 1u);
    ASSERT_TRUE(rig.Play(256));
    EXPECT_EQ(rig.mHost.Output(0)[255], 0.0f); // 512 frames after the note: silent
    // The controller ends the transition: the new engine plays the held-back note.
    rig.mTransition.mSlotPhase[0] = 0;
    rig.mTransition.mFadeKind[0] = 0;
    rig.mManager->RemoveProcessorFromSlot(0);
    ASSERT_TRUE(rig.Play(256));
    EXPECT_EQ(newEngine.mVelocitySum, 64);
    EXPECT_FALSE(rig.mManager->GetOutgoingSlots()[0].HasHandler());
}

TEST_F(SlotMixer, SteadyBlocksWithFullEventAndParameterListsAllocateNothing)
{
    MixerRig rig;
    rig.mEngine.Config().mRecordCalls = false;
    const std::int32_t frames = 4096;
    const std::uint32_t ids[] = {TestIds::kGain, TestIds::kMode, TestIds::kDrive, TestIds::kNotesOff};
    const auto fill = [&] {
        for (std::uint32_t id : ids)
            for (std::int32_t i = 0; i < 4096; ++i)
                rig.mHost.mChanges.Add(id, i, (i % 100) / 100.0);
        for (int i = 0; i < 1024; ++i)
            rig.mHost.mEvents.NoteOn(i * 4, static_cast<Steinberg::int16>(i % 128), 0.5f);
    };
    fill();
    rig.mHost.Next(frames);
    ASSERT_TRUE(rig.mMixer.Process(rig.mHost.mData, rig.mTransition));
    AllocationCounter counter;
    for (int block = 0; block < 3; ++block)
    {
        rig.mHost.Next(frames);
        rig.mMixer.Process(rig.mHost.mData, rig.mTransition);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::test
