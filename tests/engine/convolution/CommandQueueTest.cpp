#include "engine/convolution/CommandQueue.h"
#include "engine/convolution/ResourceManager.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <boost/container/static_vector.hpp>

#include <chrono>
#include <thread>

namespace
{
using namespace Quorvel::dsp;

TEST(CommandQueue, HoldsTenCommandsAndRefusesTheEleventhWithoutRunningIt)
{
    CommandQueue<64, 10> queue;
    int runs = 0, discards = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(queue.Enqueue([&] { ++runs; }, [&] { ++discards; }));
    EXPECT_FALSE(queue.Enqueue([&] { runs += 100; }, [&] { discards += 100; }));
    int drained = 0;
    while (queue.RunNext())
        ++drained;
    EXPECT_EQ(drained, 10);
    EXPECT_EQ(runs, 10);
    EXPECT_EQ(discards, 0);
    EXPECT_FALSE(queue.RunNext());
}

TEST(CommandQueue, DiscardedCommandsRunTheirDiscardCallableAndMemberCommandsNothing)
{
    struct Target
    {
        void Set(int value, float scale) { result = static_cast<float>(value) * scale; }
        float result = 0.0f;
    } target;
    CommandQueue<328, 10> queue;
    int runs = 0, discards = 0;
    ASSERT_TRUE(queue.Enqueue([&] { ++runs; }, [&] { ++discards; }));
    ASSERT_TRUE(queue.Enqueue(&target, &Target::Set, 3, 2.5f));
    CommandQueue<328, 10>::Command command;
    ASSERT_TRUE(queue.TryPop(command));
    command(true);
    ASSERT_TRUE(queue.TryPop(command));
    command(true);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(target.result, 0.0f);

    ASSERT_TRUE(queue.Enqueue(&target, &Target::Set, 4, 0.5f));
    EXPECT_TRUE(queue.RunNext());
    EXPECT_EQ(target.result, 2.0f);
}

TEST(CommandQueue, CarriesA256CharacterNameWithoutAllocating)
{
    using Name = boost::container::static_vector<char, 256>;
    struct Target
    {
        void Take(Name name, bool flag) { length = name.size() + (flag ? 1000 : 0); }
        std::size_t length = 0;
    } target;
    CommandQueue<328, 10> queue;
    Name name(256, 'x');
    Quorvel::test::AllocationCounter counter;
    EXPECT_TRUE(queue.Enqueue(&target, &Target::Take, name, true));
    EXPECT_TRUE(queue.RunNext());
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(target.length, 1256u);
}

// A resource whose destruction records the thread it happened on.
struct Tracked
{
    explicit Tracked(std::thread::id* where) : mWhere(where) {}
    ~Tracked() { *mWhere = std::this_thread::get_id(); }
    std::thread::id* mWhere;
};

TEST(ResourceManager, DestroysAResourceOnItsWorkerOnceOnlyItHoldsIt)
{
    std::thread::id destroyedOn;
    ResourceManager<328, 10> manager;
    auto held = std::make_shared<Tracked>(&destroyedOn);
    auto kept = std::make_shared<Tracked>(&destroyedOn);
    manager.AddResource(held);
    manager.AddResource(kept);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(manager.ResourceCount(), 2u);
    held.reset();
    for (int i = 0; i < 200 && manager.ResourceCount() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(manager.ResourceCount(), 1u);
    EXPECT_NE(destroyedOn, std::thread::id());
    EXPECT_NE(destroyedOn, std::this_thread::get_id());
    manager.Stop();
    kept.reset();
}

TEST(ResourceManager, RunsWorkerCommandsAndDestroysQueuedOnesUnrunWhenTornDown)
{
    std::atomic<int> runs{0};
    int discards = 0;
    {
        ResourceManager<328, 10> manager;
        manager.WorkerQueue().Enqueue([&] { ++runs; }, [&] { ++discards; });
        for (int i = 0; i < 200 && runs.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(runs.load(), 1);
        manager.Stop();
        manager.WorkerQueue().Enqueue([&] { ++runs; }, [&] { ++discards; });
        manager.AudioQueue().Enqueue([&] { ++runs; }, [&] { ++discards; });
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(discards, 0);
}

} // namespace
