// The ring of frame statistics the performance tools keep: fixed room that refuses records when
// full until they are read, the first painting frame timed once, nothing allocated or locked on
// the render thread, and a reader taking records while the render thread writes.
#include "jucequorvellib/src/DeclarativeUI/core/ViewCompFrameStatistics.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

FrameStatistics Frame(std::uint64_t index, double treeMs = 0.0, Clock::time_point end = Clock::now())
{
    FrameStatistics statistics;
    statistics.frame = index;
    statistics.end = end;
    statistics.frameMs = 1.0;
    statistics.treeMs = treeMs;
    return statistics;
}

TEST(FrameStatisticsRing, AFullRingRefusesRecordsUntilTheReaderTakesThem)
{
    FrameStatisticsRing ring;
    for (std::uint64_t i = 1; i <= FrameStatisticsRing::kCapacity; ++i)
        ASSERT_TRUE(ring.RecordFrameStatistics(Frame(i))) << i;
    EXPECT_EQ(ring.Size(), FrameStatisticsRing::kCapacity);
    // Full: the newest records are the ones lost, what is held stays as it was.
    EXPECT_FALSE(ring.RecordFrameStatistics(Frame(4097)));
    EXPECT_FALSE(ring.RecordFrameStatistics(Frame(4098)));

    const std::vector<FrameStatistics> first = ring.Drain();
    ASSERT_EQ(first.size(), FrameStatisticsRing::kCapacity);
    EXPECT_EQ(first.front().frame, 1u);
    EXPECT_EQ(first.back().frame, FrameStatisticsRing::kCapacity);
    EXPECT_EQ(ring.Size(), 0u);

    // Room again, across the ring's wrap, in order.
    for (std::uint64_t i = 5000; i < 5010; ++i)
        ASSERT_TRUE(ring.RecordFrameStatistics(Frame(i)));
    const std::vector<FrameStatistics> second = ring.Drain();
    ASSERT_EQ(second.size(), 10u);
    for (std::size_t i = 0; i < second.size(); ++i)
        EXPECT_EQ(second[i].frame, 5000 + i);
    EXPECT_TRUE(ring.Drain().empty());
}

TEST(FrameStatisticsRing, TheFirstFrameThatPaintedIsTimedOnceFromTheStart)
{
    const Clock::time_point start = Clock::now();
    std::vector<double> firstPaints;
    FrameStatisticsRing ring(start, [&](double seconds) { firstPaints.push_back(seconds); });

    // Frames that drew nothing of the editor are kept but are no paint.
    ring.RecordFrameStatistics(Frame(1, 0.0, start + 100ms));
    EXPECT_FALSE(ring.GetFirstPaintSeconds().has_value());
    EXPECT_TRUE(firstPaints.empty());

    ring.RecordFrameStatistics(Frame(2, 0.4, start + 1500ms));
    ring.RecordFrameStatistics(Frame(3, 0.5, start + 1520ms));
    ASSERT_EQ(firstPaints.size(), 1u);
    EXPECT_DOUBLE_EQ(firstPaints[0], 1.5);
    EXPECT_DOUBLE_EQ(ring.GetFirstPaintSeconds().value(), 1.5);

    // Still timed when the ring has no room for the frame itself.
    FrameStatisticsRing full(start);
    for (std::uint64_t i = 1; i <= FrameStatisticsRing::kCapacity; ++i)
        full.RecordFrameStatistics(Frame(i));
    EXPECT_FALSE(full.RecordFrameStatistics(Frame(5000, 0.2, start + 2s)));
    EXPECT_DOUBLE_EQ(full.GetFirstPaintSeconds().value(), 2.0);
}

TEST(FrameStatisticsRing, RecordingAllocatesNothing)
{
    FrameStatisticsRing ring;
    const FrameStatistics frame = Frame(1, 0.3);
    test::AllocationCounter counter;
    for (int i = 0; i < 5000; ++i)
        ring.RecordFrameStatistics(frame);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(FrameStatisticsRingThreads, AReaderTakesEveryKeptRecordInOrderWhileTheRenderThreadWrites)
{
    FrameStatisticsRing ring;
    constexpr std::uint64_t kFrames = 20000;
    std::atomic<bool> done{false};
    std::uint64_t kept = 0;
    std::thread render([&] {
        for (std::uint64_t i = 1; i <= kFrames; ++i)
            if (ring.RecordFrameStatistics(Frame(i, 0.1)))
                ++kept;
        done = true;
    });
    std::vector<FrameStatistics> read;
    while (!done.load() || ring.Size() > 0)
    {
        for (const FrameStatistics& frame : ring.Drain())
            read.push_back(frame);
        std::this_thread::yield();
    }
    render.join();
    ASSERT_EQ(read.size(), kept);
    for (std::size_t i = 1; i < read.size(); ++i)
        ASSERT_LT(read[i - 1].frame, read[i].frame) << i;
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
