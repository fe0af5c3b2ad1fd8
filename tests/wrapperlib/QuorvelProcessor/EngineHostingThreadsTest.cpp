// The hosting chain with its threads together, as the plug-in runs it: a message-thread pusher,
// the audio loop with its "Slot B" worker, the drain, and engine swaps. Also run under
// ThreadSanitizer.
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace Quorvel::test {
namespace {

class EngineHostingThreads : public ::testing::Test
{
protected:
    HandlerLogCapture mLog;
};

TEST_F(EngineHostingThreads, PusherAudioLoopDrainAndEngineSwapsRunTogether)
{
    EngineRig rig(3);
    rig.mEngine.Config().mRecordCalls = false;
    auto owned = std::make_unique<PlugInsMixer>(*rig.mManager, rig.mData);
    PlugInsMixer& mixer = *owned;
    mixer.SetSampleRate(std::nullopt, 44100.0f);
    mixer.SetCpuParamId(TestIds::kGain);
    SlotTransitionState transition;
    transition.SetSampleRate(44100.0);
    transition.mMultiCore = true;
    mixer.SetEngineThreadRunning(true);

    HostBlock host;
    host.mChanges.Add(TestIds::kDrive, 0, 0.25);
    host.mChanges.Add(TestIds::kDrive, 60, 0.75);
    // More events than a context takes: counted on the audio thread, logged by the drain.
    for (int i = 0; i < 1100; ++i)
        host.mEvents.NoteOn(i % 128, static_cast<Steinberg::int16>(i % 128), 0.5f);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        pthread_setname_np(pthread_self(), "AudioLoop");
        for (int block = 0; block < 400; ++block)
        {
            host.Next(128);
            mixer.Process(host.mData, transition);
            transition.AdvanceFades(128);
        }
        done = true;
    });
    std::thread pusher([&] {
        float value = 0.0f;
        while (!done)
        {
            value = value > 1.0f ? 0.0f : value + 0.01f;
            rig.mData.PushParamDataToProcessorFromUIThread(TestIds::kGain, &value, sizeof(value));
            rig.mData.PushParamDataToProcessorFromUIThread(TestIds::kKeyboard + 60, &value, sizeof(value));
            rig.mData.PushParamDataToProcessorFromUIThread(TestIds::kText, "abc", 3);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The message thread: drains every few milliseconds and now and then swaps slot 0's engine.
    int swaps = 0;
    for (int tick = 0; !done; ++tick)
    {
        rig.mData.DrainOutputQueues();
        mixer.ReportAudioThreadErrors();
        rig.mManager->SwapReadBackLists();
        if (tick % 5 == 4)
        {
            PlugInSlot fresh;
            EXPECT_TRUE(rig.mManager->PutProcessorInstanceInSlot(fresh, 0, rig.mInstrument));
            auto& locks = rig.mManager->GetSlotProcessLocks();
            rig.mManager->GetSlotWaitingFlags()[0] = true;
            for (std::uint32_t expected = 0; !locks[0].compare_exchange_strong(expected, 2); expected = 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rig.mManager->GetSlotWaitingFlags()[0] = false;
            PlugInSlot old = std::move(rig.mManager->GetSlots()[0]);
            rig.mManager->GetSlots()[0] = std::move(fresh);
            locks[0] = 0;
            rig.mManager->AddToCacheOrDestroy(std::move(old));
            ++swaps;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.join();
    pusher.join();
    mixer.SetEngineThreadRunning(false);
    rig.mData.DrainOutputQueues();
    EXPECT_GT(swaps, 0);
    EXPECT_GE(mLog.Count("too many midi messages in input, overflow, some message are ignored"), 1u);
    EXPECT_GT(rig.mController.TakeSetCalls().size() + 0u, 0u);
    owned.reset();
    rig.mManager.reset(); // the disposal thread finishes its queue
    EXPECT_EQ(rig.mEngine.Config().mDestroyedOnAudioLoop, 0);
}

} // namespace
} // namespace Quorvel::test
