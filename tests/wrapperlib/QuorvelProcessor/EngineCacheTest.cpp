#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"

#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "wrapperlib/src/QuorvelProcessor/PluginGC.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib {
namespace {

using test::FakeEngineLibrary;
using test::HandlerLogCapture;

struct NoModifier : IParametersModifier
{
};

struct QuotaRow
{
    std::int32_t mId;
    std::int32_t mMin;
    std::uint32_t mMax;
};

// Three processors of the fake engine: 0 is the main one, 1 and 2 are other instruments'.
class EngineCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcessorDescriptors::Instance()->Clear();
        for (const char* name : {"Main", "Second", "Third"})
            ASSERT_EQ(ProcessorDescriptors::Instance()->AddDescriptor(mEngine.Path(), name, name == std::string("Main")),
                      ProcessorDescriptors::AddResult::kAdded);
        mManager = std::make_unique<PlugInsManager>();
        ASSERT_TRUE(mManager->Init(&mModifier, nullptr));
        ASSERT_TRUE(mManager->LoadPlugInsFactories());
        ASSERT_EQ(mManager->GetSlots()[0].mProcessorId, 0);
    }
    void TearDown() override
    {
        mManager.reset();
        EXPECT_EQ(mEngine.Config().mFactoriesAlive, 0);
        ProcessorDescriptors::Instance()->Clear();
    }

    // A ready instance of `id` put straight into the cache.
    void Precache(std::int32_t id)
    {
        PlugInSlot record;
        ASSERT_TRUE(mManager->CreatePlugInHandler(record, id, 0, false));
        mManager->GetCache().Add(std::move(record));
    }
    void SetQuotas(const std::vector<QuotaRow>& rows)
    {
        for (const auto& q : rows)
            mManager->GetCacheQuota()[q.mId] = CacheQuota{q.mMin, q.mMax};
    }
    std::map<std::int32_t, std::size_t> CachedCounts()
    {
        std::map<std::int32_t, std::size_t> counts;
        for (const auto& [id, record] : mManager->GetCache().GetEntries())
        {
            EXPECT_TRUE(record.HasHandler());
            ++counts[id];
        }
        return counts;
    }

    HandlerLogCapture mLog;
    FakeEngineLibrary mEngine{HARLOWE_FAKE_ENGINE_PLAIN_PATH};
    NoModifier mModifier;
    std::unique_ptr<PlugInsManager> mManager;
};

struct FillCase
{
    const char* mName;
    std::uint32_t mLimit;
    std::vector<QuotaRow> mQuotas;
    std::vector<std::int32_t> mPrecached;
    std::size_t mExpectedTotal;
    std::map<std::int32_t, std::size_t> mExpected; // checked per id when not empty
};

class EngineCacheFill : public EngineCacheTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(EngineCacheFill, LimitAndQuotasDecideWhatIsBuilt)
{
    const FillCase& c = GetParam();
    for (std::int32_t id : c.mPrecached)
        Precache(id);
    SetQuotas(c.mQuotas);
    mManager->SetInstanceLimit(c.mLimit);
    mLog.Clear();
    mManager->InitEngineCache();
    EXPECT_EQ(mManager->GetCache().GetSize(), c.mExpectedTotal);
    if (!c.mExpected.empty())
    {
        EXPECT_EQ(CachedCounts(), c.mExpected);
    }
    EXPECT_EQ(mManager->GetCache().GetOrder().size(), mManager->GetCache().GetSize());
    if (c.mLimit == 0)
    {
        EXPECT_EQ(mLog.Count("Initializing audio engine cache..."), 0u); // emptied here, nothing built
    }
    else
    {
        EXPECT_EQ(mLog.Count("engines in cache : "), 1u);
    }
    for (const auto& [id, record] : mManager->GetCache().GetEntries())
        EXPECT_EQ(record.mSampleRate, 44100.0f) << "cached instances are set up for the current rate";
}

INSTANTIATE_TEST_SUITE_P(
    Policies, EngineCacheFill,
    ::testing::Values(
        FillCase{"LimitZeroEmptiesTheCache", 0, {{1, 2, 4}}, {0, 1}, 0, {}},
        FillCase{"LimitMinusOneIsNoLimit", 0xFFFFFFFFu, {{1, 2, 4}, {2, 1, 4}}, {}, 3, {{1, 2}, {2, 1}}},
        FillCase{"MinAboveMaxIsLowered", 0xFFFFFFFFu, {{1, 5, 2}}, {}, 2, {{1, 2}}},
        FillCase{"LimitThreeWithMinTwo", 3, {{1, 2, 4}}, {}, 2, {{1, 2}}},
        FillCase{"LimitThreeSharedByTwoQuotas", 3, {{1, 2, 4}, {2, 2, 4}}, {}, 2, {}},
        FillCase{"SlotsAloneReachTheLimit", 1, {{1, 2, 4}}, {1, 2}, 0, {}},
        FillCase{"CachedAboveMaxAreTrimmed", 10, {{1, 0, 2}}, {1, 1, 1, 1}, 2, {{1, 2}}},
        FillCase{"InstancesInUseCountTowardsTheMinimum", 10, {{0, 2, 4}}, {}, 1, {{0, 1}}}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(EngineCacheTest, MinimumAboveMaximumStaysLowered)
{
    SetQuotas({{1, 5, 2}});
    mManager->SetInstanceLimit(0xFFFFFFFFu);
    mManager->InitEngineCache();
    EXPECT_EQ(mManager->GetCacheQuota()[1].mMinCount, 2);
}

struct KeepCase
{
    const char* mName;
    std::uint32_t mLimit;
    std::vector<QuotaRow> mQuotas;
    std::vector<std::int32_t> mPrecached;
    std::int32_t mInSlotOne; // processor id put into slot 1 first, -1 for none
    std::int32_t mLeaving;   // processor id of the instance that leaves a slot
    bool mKept;
    std::map<std::int32_t, std::size_t> mExpected;
};

class EngineCacheKeep : public EngineCacheTest, public ::testing::WithParamInterface<KeepCase>
{
};

TEST_P(EngineCacheKeep, LeavingInstanceIsKeptOrDisposed)
{
    const KeepCase& c = GetParam();
    for (std::int32_t id : c.mPrecached)
        Precache(id);
    SetQuotas(c.mQuotas);
    mManager->SetInstanceLimit(c.mLimit);
    if (c.mInSlotOne >= 0)
    {
        ASSERT_TRUE(mManager->CreatePlugInHandler(mManager->GetSlots()[1], c.mInSlotOne, 0, false));
    }
    PlugInSlot leaving;
    ASSERT_TRUE(mManager->CreatePlugInHandler(leaving, c.mLeaving, 0, false));
    EXPECT_EQ(mManager->AddToCacheOrDestroy(std::move(leaving)), c.mKept);
    EXPECT_FALSE(leaving.HasHandler());
    EXPECT_EQ(CachedCounts(), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, EngineCacheKeep,
    ::testing::Values(
        KeepCase{"NoSettingsKeepMain", 0, {}, {}, -1, 0, true, {{0, 1}}},
        KeepCase{"NoSettingsDisposeOthers", 0, {}, {}, -1, 1, false, {}},
        KeepCase{"UnderQuotaKept", 10, {{1, 0, 2}}, {}, 1, 1, true, {{1, 1}}},
        KeepCase{"AtQuotaMaximumDisposed", 10, {{1, 0, 1}}, {}, 1, 1, false, {}},
        KeepCase{"FullCacheEvictsTheOldestSurplus", 3, {}, {2, 1}, -1, 1, true, {{1, 2}}},
        KeepCase{"FullCacheWithoutSurplusDisposes", 3, {{2, 5, 8}}, {2, 2}, -1, 1, false, {{2, 2}}},
        KeepCase{"MainIsKeptEvenBeyondTheLimit", 3, {{2, 5, 8}}, {2, 2}, -1, 0, true, {{0, 1}, {2, 2}}}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(EngineCacheTest, DestroyingTheManagerReleasesEveryInstanceBeforeTheLibraries)
{
    Precache(1);
    Precache(2);
    PlugInSlot leaving;
    ASSERT_TRUE(mManager->CreatePlugInHandler(leaving, 1, 0, false));
    mManager->GetCache().GetDisposal().Dispose(std::move(leaving));
    mManager.reset();
    EXPECT_EQ(mEngine.Config().mFactoriesAlive, 0);
    EXPECT_EQ(mLog.Count("Dtor (call terminate) for plugins"), 4u); // three above and the main one
}

// A handler that records, on destruction, its name and the name of the thread destroying it.
class RecordingHandler : public PlugInHandler
{
public:
    struct Journal
    {
        std::mutex mMutex;
        std::vector<std::string> mNames;
        std::vector<std::string> mThreads;
    };

    RecordingHandler(std::string name, Journal& journal) : PlugInHandler(std::move(name), 0, nullptr, nullptr), mJournal(journal)
    {
    }
    ~RecordingHandler() override
    {
        char thread[32] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        std::lock_guard<std::mutex> lock(mJournal.mMutex);
        mJournal.mNames.push_back(GetName());
        mJournal.mThreads.push_back(thread);
    }

private:
    Journal& mJournal;
};

PlugInSlot RecordingSlot(const std::string& name, RecordingHandler::Journal& journal)
{
    PlugInSlot slot;
    slot.mHandler = std::make_unique<RecordingHandler>(name, journal);
    slot.mProcessorId = 1;
    return slot;
}

TEST(PluginGCTest, OnePassDestroysTheNewestFirst)
{
    RecordingHandler::Journal journal;
    PluginGC gc; // not started: the test runs the pass itself
    for (const char* name : {"a", "b", "c"})
        gc.Dispose(RecordingSlot(name, journal));
    EXPECT_EQ(gc.GetQueuedCount(), 3u);
    EXPECT_TRUE(journal.mNames.empty());
    gc.Execute();
    EXPECT_EQ(journal.mNames, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(gc.GetQueuedCount(), 0u);
}

TEST(PluginGCTest, DestructionEmptiesTheQueue)
{
    RecordingHandler::Journal journal;
    {
        PluginGC gc;
        gc.Dispose(RecordingSlot("x", journal));
        gc.Dispose(RecordingSlot("y", journal));
    }
    EXPECT_EQ(journal.mNames, (std::vector<std::string>{"y", "x"}));
}

TEST(PluginGCThreads, RecordsFromManyThreadsAreDestroyedOnTheDisposalThread)
{
    RecordingHandler::Journal journal;
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    {
        PluginGC gc;
        gc.Start("PluginGC");
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    gc.Dispose(RecordingSlot(std::to_string(t) + "." + std::to_string(i), journal));
            });
        for (auto& thread : threads)
            thread.join();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(journal.mMutex);
                if (journal.mNames.size() == kThreads * kEach || std::chrono::steady_clock::now() > deadline)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(journal.mMutex);
        ASSERT_EQ(journal.mNames.size(), static_cast<std::size_t>(kThreads * kEach));
        for (const auto& thread : journal.mThreads)
            EXPECT_EQ(thread, "PluginGC");
    }
}

TEST(PluginGCThreads, RestartingLetsTheOldWorkerFinish)
{
    RecordingHandler::Journal journal;
    PluginGC gc;
    gc.Start("PluginGC");
    gc.Dispose(RecordingSlot("before", journal));
    gc.Start("PluginGC2");
    gc.Dispose(RecordingSlot("after", journal));
    gc.Stop();
    std::lock_guard<std::mutex> lock(journal.mMutex);
    ASSERT_EQ(journal.mNames.size(), 2u);
    EXPECT_EQ(journal.mThreads[0], "PluginGC");
    EXPECT_EQ(journal.mThreads[1], "PluginGC2");
}

} // namespace
} // namespace Quorvel::WrapperLib
