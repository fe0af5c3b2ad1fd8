#include "basictools/CSingleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gPlainConstructions{0};

class PlainService : public Quorvel::CSingleton<PlainService>
{
public:
    PlainService() { gPlainConstructions.fetch_add(1); }
    int mValue = 0;
};

TEST(CSingleton, ConcurrentFirstUseCreatesOneInstance)
{
    std::vector<std::thread> threads;
    std::vector<PlainService*> seen(8);
    std::atomic<bool> go{false};
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = PlainService::Instance();
        });
    go.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(gPlainConstructions.load(), 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen.front());
    EXPECT_EQ(PlainService::Instance(), seen.front());
}

std::atomic<int> gFailuresLeft{1};

class FlakyService : public Quorvel::CSingleton<FlakyService>
{
public:
    FlakyService()
    {
        if (gFailuresLeft.fetch_sub(1) > 0)
            throw std::runtime_error("not yet");
    }
};

TEST(CSingleton, ConstructorFailureLeavesNoInstanceAndIsRetried)
{
    EXPECT_THROW(FlakyService::Instance(), std::runtime_error);
    FlakyService* created = nullptr;
    EXPECT_NO_THROW(created = FlakyService::Instance());
    EXPECT_NE(created, nullptr);
    EXPECT_EQ(FlakyService::Instance(), created);
}

std::atomic<int> gLiveCounted{0};
std::atomic<int> gCountedConstructions{0};

class CountedService : public Quorvel::CRefCountedSingleton<CountedService>
{
public:
    CountedService()
    {
        gLiveCounted.fetch_add(1);
        gCountedConstructions.fetch_add(1);
    }
    ~CountedService() override
    {
        mAlive.store(false);
        gLiveCounted.fetch_sub(1);
    }
    int mState = 0;
    std::atomic<bool> mAlive{true};
};

TEST(CRefCountedSingleton, LastReleaseDestroysAndNextRefStartsFresh)
{
    ASSERT_EQ(gLiveCounted.load(), 0);
    {
        CountedService::Ref first;
        first->mState = 42;
        {
            const CountedService::Ref second = first;
            CountedService::Ref third;
            EXPECT_EQ(second.Get(), first.Get());
            EXPECT_EQ(third.Get(), first.Get());
            EXPECT_EQ(CountedService::ReferenceCount(), 3);
        }
        EXPECT_EQ(gLiveCounted.load(), 1);
        EXPECT_EQ(first->mState, 42);
    }
    EXPECT_EQ(gLiveCounted.load(), 0);
    EXPECT_EQ(CountedService::ReferenceCount(), 0);

    const int before = gCountedConstructions.load();
    CountedService::Ref again;
    EXPECT_EQ(again->mState, 0);
    EXPECT_EQ(gCountedConstructions.load(), before + 1);
}

// Many threads taking and dropping references: an instance is never destroyed while a
// reference to it is held, and none survives the last release.
TEST(CRefCountedSingletonThreads, ReferencesHammeredFromManyThreads)
{
    std::atomic<int> deadWhileHeld{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CountedService::Ref ref;
                const CountedService::Ref copy(ref);
                std::this_thread::yield();
                if (!ref->mAlive.load() || copy.Get() != ref.Get())
                    deadWhileHeld.fetch_add(1);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(deadWhileHeld.load(), 0);
    EXPECT_EQ(gLiveCounted.load(), 0);
    EXPECT_EQ(CountedService::ReferenceCount(), 0);
}

} // namespace
