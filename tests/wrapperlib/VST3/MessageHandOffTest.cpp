// The hand-off queue and the timing log.
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"
#include "wrapperlib/src/VST3/ControllerMessageQueue.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Quorvel::WrapperLib {
namespace {

TEST(ControllerMessageQueue, KeepsPostingOrderAndRefusesWhenFullWithoutTakingTheValue)
{
    ControllerMessageQueue queue(4);
    for (int i = 0; i < 4; ++i)
    {
        ParamValue value(static_cast<float>(i));
        ASSERT_TRUE(queue.TryPush(0, i, 100u + static_cast<std::uint32_t>(i), value));
    }
    ParamValue refused("0123456789abcdefXYZ", 19);
    EXPECT_FALSE(queue.TryPush(0, 9, 9, refused));
    EXPECT_EQ(refused.GetSize(), 19u); // still the caller's
    EXPECT_EQ(queue.TakeDroppedCount(), 1u);
    ControllerMessage message;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(queue.TryPop(message));
        EXPECT_EQ(message.mFirstValue, i);
        EXPECT_EQ(message.mSecondValue, 100u + static_cast<std::uint32_t>(i));
        EXPECT_EQ(message.mValue.GetFloat(), static_cast<float>(i));
    }
    EXPECT_FALSE(queue.TryPop(message));
}

TEST(ControllerMessageQueue, HeapDataMovesWithTheMessageAndIsFreedOnceAlsoWhenDiscarded)
{
    const std::string bytes(100, 'x');
    {
        ControllerMessageQueue queue(8);
        ParamValue value(bytes.data(), bytes.size());
        ASSERT_EQ(value.GetKind(), ParamValue::kHeapData);
        ASSERT_TRUE(queue.TryPush(0, 1, 2, value));
        EXPECT_TRUE(value.IsFloat()); // moved out: the float 0
        ControllerMessage message;
        ASSERT_TRUE(queue.TryPop(message));
        EXPECT_EQ(message.mValue.GetKind(), ParamValue::kHeapData);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.mValue.GetData()), 100), bytes);
        ParamValue pending(bytes.data(), bytes.size());
        ASSERT_TRUE(queue.TryPush(0, 1, 2, pending));
        // Destroyed with the message still queued: the queue frees it (a second free would be
        // caught by the sanitizer builds).
    }
}

TEST(ControllerMessageQueue, ManyProducersLoseNothingAndKeepEachOnesOrder)
{
    ControllerMessageQueue queue(1 << 14);
    constexpr int kPerThread = 3000;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&queue, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                ParamValue value(static_cast<float>(i));
                while (!queue.TryPush(0, t, static_cast<std::uint32_t>(i), value))
                    std::this_thread::yield();
            }
        });
    std::vector<int> next(4, 0);
    int received = 0;
    ControllerMessage message;
    while (received < 4 * kPerThread)
        if (queue.TryPop(message))
        {
            ASSERT_EQ(static_cast<int>(message.mSecondValue), next[static_cast<std::size_t>(message.mFirstValue)]++);
            ++received;
        }
    for (auto& producer : producers)
        producer.join();
}

TEST(ControllerMessageQueue, PostingAllocatesNothing)
{
    ControllerMessageQueue queue(64);
    test::AllocationCounter counter;
    for (int i = 0; i < 32; ++i)
    {
        ParamValue value(0.5f);
        queue.TryPush(0, 0, 0, value);
        ParamValue record("0123456789abcdef", 16);
        queue.TryPush(0, 0, 0, record);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(CTiming, TruncatesToWholeUnits)
{
    using std::chrono::nanoseconds;
    EXPECT_EQ(CTiming::ElapsedInUnit(nanoseconds(999999), true), 0);
    EXPECT_EQ(CTiming::ElapsedInUnit(nanoseconds(999999), false), 999);
    EXPECT_EQ(CTiming::ElapsedInUnit(nanoseconds(42000000), true), 42);
}

class RecordingSink : public ITimingSink
{
public:
    void ReportTiming(const std::string& label, const std::string& unit, double, double value) override
    {
        mReports.push_back(label + " " + unit + " " + std::to_string(static_cast<int>(value)));
    }
    std::vector<std::string> mReports;
};

TEST(CTiming, UnitsAndTheScopedTimersReport)
{
    CTiming ms("a", CLog::kInfo, true, "timing");
    CTiming micros("b", CLog::kInfo, false, "timing");
    EXPECT_STREQ(ms.GetUnitText(), "ms");
    EXPECT_STREQ(micros.GetUnitText(), "micros");
    RecordingSink sink;
    {
        Performance::ScopedTimer timer("Load preset", &sink);
        EXPECT_STREQ(timer.GetUnitText(), "ms");
    }
    {
        Performance::ScopedTimer quiet("No sink", nullptr);
    }
    ASSERT_EQ(sink.mReports.size(), 1u);
    EXPECT_EQ(sink.mReports[0], "Load preset ms 0");
}

} // namespace
} // namespace Quorvel::WrapperLib

#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"

namespace Quorvel::WrapperLib {
namespace {

class FixedTiming : public CTiming
{
public:
    FixedTiming() : CTiming("Load preset", CLog::kInfo, true, "timing") { mStop = mStart + std::chrono::milliseconds(42); }
};

TEST(CTiming, WritesLabelElapsedAndUnit)
{
    test::LoaderLogCapture log;
    {
        FixedTiming timing;
    }
    const auto lines = log.Matching("Load preset : ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Load preset : 42 ms"), std::string::npos);
}

} // namespace
} // namespace Quorvel::WrapperLib
