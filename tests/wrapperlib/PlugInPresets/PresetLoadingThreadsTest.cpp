// A storm of asynchronous loads while the message thread pumps and a fake audio thread takes and
// gives back the slot's processing lock and answers fade requests. Also run under ThreadSanitizer.

#include "tests/wrapperlib/PlugInPresets/PresetLoadFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib::test {
namespace {

class PresetLoadingThreads : public PresetLoadFixture
{
protected:
    void SetUp() override
    {
        mController.StartEngine(HARLOWE_FAKE_ENGINE_FULL_PATH);
        MakeManager();
    }
    void TearDown() override
    {
        StopAudio();
        PresetLoadFixture::TearDown();
    }

    // Processes slot 0 the way the mixer does: never waits, skips the block when the lock is
    // taken or the message thread asks for it, and fades out on request within a few blocks.
    void StartAudio()
    {
        mAudio = std::thread([this] {
            auto& lock = mController.GetPlugInsManager()->GetSlotProcessLocks()[0];
            auto& yield = mController.GetPlugInsManager()->GetSlotWaitingFlags()[0];
            auto& fade = mController.mSlotRecords[0].fadeState;
            while (!mStopAudio.load())
            {
                std::uint32_t expected = 0;
                if (!yield.load() && lock.compare_exchange_strong(expected, 1))
                {
                    ++mBlocks;
                    int requested = SlotRecord::kFadeRequested;
                    if (!fade.compare_exchange_strong(requested, SlotRecord::kFading))
                    {
                        int fading = SlotRecord::kFading;
                        fade.compare_exchange_strong(fading, SlotRecord::kFadedOut);
                    }
                    lock.store(0);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    void StopAudio()
    {
        mStopAudio.store(true);
        if (mAudio.joinable())
            mAudio.join();
    }

    std::thread mAudio;
    std::atomic<bool> mStopAudio{false};
    std::atomic<int> mBlocks{0};
};

TEST_F(PresetLoadingThreads, AStormOfAsynchronousLoadsEndsOnTheLastRequest)
{
    std::vector<std::string> paths;
    for (int k = 0; k < 6; ++k)
        paths.push_back(WritePreset("Storm" + std::to_string(k), 0.1f * static_cast<float>(k)));
    StartAudio();
    for (int round = 0; round < 40; ++round)
    {
        const std::uint32_t slot = round % 5 == 4 ? 1 : 0;
        mManager->RequestPresetLoad(Request(paths[static_cast<std::size_t>(round) % paths.size()], slot));
        for (int pump = 0; pump < round % 3; ++pump)
        {
            mController.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const std::string last = WritePreset("Last", 0.42f);
    mManager->RequestPresetLoad(Request(last));
    ASSERT_TRUE(Settle());
    StopAudio();
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Last");
    EXPECT_EQ(mController.GetPlugInsManager()->GetSlotProcessLocks()[0].load(), 0u);
    EXPECT_FALSE(mManager->IsStepTwoRunning());
    EXPECT_FALSE(mController.IsPresetLoading());
    EXPECT_GT(mBlocks.load(), 0);
}

TEST_F(PresetLoadingThreads, SynchronousLoadsFromAHostThreadInterleaveWithTheLoader)
{
    StartAudio();
    const std::string asyncPath = WritePreset("Queued");
    const std::string syncPath = WritePreset("Direct", 0.2f);
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        for (int k = 0; k < 10; ++k)
            mManager->RequestPresetLoad(Request(syncPath, 0, false));
        hostDone.store(true);
    });
    for (int k = 0; k < 10 && !hostDone.load(); ++k)
    {
        mController.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(PumpUntil([&] { return hostDone.load(); }));
    host.join();
    mManager->RequestPresetLoad(Request(asyncPath));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Queued");
}

} // namespace
} // namespace Quorvel::WrapperLib::test
