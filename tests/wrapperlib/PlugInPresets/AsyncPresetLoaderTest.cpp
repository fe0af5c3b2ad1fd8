#include "wrapperlib/src/PlugInPresets/AsyncPresetLoader.h"

#include "support/ThreadNames.h"
#include "tests/wrapperlib/PlugInPresets/PresetLoadFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib::test {
namespace {

class AsyncPresetLoaderTest : public PresetLoadFixture
{
protected:
    void SetUp() override { MakeManager(); }

    AsyncPresetLoader& Loader() { return mManager->GetAsyncLoader(); }

    // Starts a request that holds the loader thread, so that the next ones queue up.
    void OccupyLoader(const std::string& name = "Busy")
    {
        HoldLoaderThread();
        ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset(name))));
        ASSERT_TRUE(mGate.WaitForArrivals(1));
    }
    void Release()
    {
        mGate.Open();
        ASSERT_TRUE(Settle());
    }
};

TEST_F(AsyncPresetLoaderTest, AFullQueueKeepsTheNewestRequestOfEverySlot)
{
    OccupyLoader();
    for (int k = 0; k < 10; ++k)
        mManager->RequestPresetLoad(Request(WritePreset("Two" + std::to_string(k)), 2));
    EXPECT_EQ(Loader().GetQueuedCount(), 10u);
    // The eleventh finds the queue full: it is kept, and so is the newest of slot 2.
    mManager->RequestPresetLoad(Request(WritePreset("One"), 1));
    EXPECT_LE(Loader().GetQueuedCount(), AsyncPresetLoader::kMaxQueued);
    Release();
    EXPECT_EQ(FirstSteps(), (std::vector<std::string>{"Busy Async", "One Async", "Two9 Async"}));
}

struct BatchCase
{
    const char* mName;
    std::vector<std::pair<std::string, std::uint32_t>> mQueued;
    std::vector<std::string> mLoaded;
    // The running whole-preset step goes on unless a whole-preset request waits behind it.
    bool mRunningGoesOn = true;
};

class LoaderBatch : public AsyncPresetLoaderTest, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(LoaderBatch, LoadsOnlyWhatSupersedesTheRest)
{
    OccupyLoader();
    for (const auto& [name, slot] : GetParam().mQueued)
        mManager->RequestPresetLoad(Request(WritePreset(name), slot));
    Release();
    std::vector<std::string> expected;
    if (GetParam().mRunningGoesOn)
        expected.push_back("Busy Async");
    for (const auto& name : GetParam().mLoaded)
        expected.push_back(name + " Async");
    EXPECT_EQ(FirstSteps(), expected);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, GetParam().mLoaded.back());
}

INSTANTIATE_TEST_SUITE_P(
    Batches, LoaderBatch,
    ::testing::Values(BatchCase{"WholePresetCancelsEarlierParts", {{"P1", 1}, {"P2", 2}, {"Whole", 0}}, {"Whole"}},
                      BatchCase{"LaterRequestOfASlotWins", {{"First", 1}, {"Second", 1}}, {"Second"}},
                      BatchCase{"NewestWholePresetWins", {{"W1", 0}, {"W2", 0}, {"W3", 0}}, {"W3"}, false},
                      BatchCase{"PartsAfterAWholePresetStay", {{"Whole", 0}, {"P2", 2}}, {"Whole", "P2"}, false}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(AsyncPresetLoaderTest, PartLoadsReachTheirSecondStep)
{
    ASSERT_TRUE(mManager->RequestPresetLoad(Request(WritePreset("Part"), 1)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(SecondSteps(), std::vector<std::string>{"Part"});
    EXPECT_EQ(Loader().GetRecordedPath(1), (mFolder.Path() / kBank / "Part").string());
}

TEST_F(AsyncPresetLoaderTest, ASynchronousRequestDropsTheQueueAndLoadsOnTheCallersThread)
{
    OccupyLoader("Held");
    mManager->RequestPresetLoad(Request(WritePreset("QueuedA")));
    mManager->RequestPresetLoad(Request(WritePreset("QueuedB"), 1));
    const std::string path = WritePreset("Sync", 0.75f);
    auto host = std::async(std::launch::async, [&] { return mManager->RequestPresetLoad(Request(path, 0, false)); });
    // The held step gives up once it sees the flush; the queued ones never start.
    ASSERT_TRUE(PumpUntil([&] { return Loader().IsFlushRequested(); }));
    mGate.Open();
    ASSERT_TRUE(PumpUntil([&] { return host.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(host.get());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(FirstSteps(), std::vector<std::string>{"Sync Sync"});
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Sync");
    EXPECT_EQ(Loader().GetQueuedCount(), 0u);
}

TEST_F(AsyncPresetLoaderTest, ResultsWithoutABrowserAreLoggedAndDropped)
{
    std::vector<int> results;
    Loader().SetResultHandler([&](int code) { results.push_back(code); });
    mManager->RequestPresetLoad(Request((mFolder.Path() / "missing").string()));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(mLog.Count("The preset Browser Controller hasn't been created yet", CLog::kError), 1u);
}

TEST_F(AsyncPresetLoaderTest, AResultPostedBeforeTheManagerWentIsANoOp)
{
    mManager->RequestPresetLoad(Request(WritePreset("Late")));
    // The second step and the result wait on the message thread, which does not run yet.
    ASSERT_TRUE(WaitUntil([&] { return mController.Posted() == 2; }));
    mManager.reset();
    EXPECT_NO_THROW(mController.Pump());
}

TEST(AsyncPresetLoaderThread, AnIdleLoaderRunsNamedAndJoinsAtOnce)
{
    FakePresetController controller;
    Quorvel::test::TempFolder folder;
    auto manager = std::make_unique<PresetManager>(&controller, folder.Path().string());
    // Linux keeps 15 bytes of a thread name.
    EXPECT_EQ(Quorvel::test::WaitForThreadsNamed("AsyncPresetLoad", 1), 1u);
    const auto start = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Quorvel::test::ThreadsNamed("AsyncPresetLoad"), 0u);
    EXPECT_TRUE(controller.Timings().empty());
}

} // namespace
} // namespace Quorvel::WrapperLib::test
