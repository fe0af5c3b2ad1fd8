// The first-message timing: posted by the only controller alive, and its task reaches the
// performance records only while they exist.
#include "ControllerTestSupport.h"

#include "wrapperlib/src/VST3/FirstMessageTiming.h"

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

class RecordingPerformance final : public IPerformanceManager
{
public:
    void RecordMeasure(const std::string& name, const std::string& unit, double value) override
    {
        mName = name;
        mUnit = unit;
        mValue = value;
        ++mCount;
    }
    std::string mName, mUnit;
    double mValue = 0.0;
    int mCount = 0;
};

TEST_F(ControllerTest, OnlyTheFirstControllerAlivePostsTheFirstMessageTiming)
{
    ASSERT_EQ(FirstMessageTiming::GetAliveCount(), 0);
    auto first = Make(SmallDescription());
    EXPECT_TRUE(first->HasPostedFirstMessageTiming());
    {
        // Constructed is enough: the task is posted by the constructor.
        auto second = Steinberg::owned(new BaseController(NewInstrumentId()));
        EXPECT_FALSE(second->HasPostedFirstMessageTiming());
        EXPECT_EQ(FirstMessageTiming::GetAliveCount(), 2);
    }
    EXPECT_EQ(FirstMessageTiming::GetAliveCount(), 1);
    Finish(first);
    EXPECT_EQ(FirstMessageTiming::GetAliveCount(), 0);
}

TEST_F(ControllerTest, TheTimingTaskReportsToRecordsThatStillExistAndSkipsReleasedOnes)
{
    auto controller = Make(SmallDescription());
    auto records = std::make_shared<RecordingPerformance>();
    const std::weak_ptr<IPerformanceManager> weak = records;
    ASSERT_TRUE(FirstMessageTiming::Measure(weak));
    EXPECT_EQ(records->mName, "Boot first message");
    EXPECT_EQ(records->mUnit, "s");
    const double upper =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FirstMessageTiming::GetModuleStart()).count();
    EXPECT_GT(records->mValue, 0.0);
    EXPECT_LE(records->mValue, upper * 1.001);

    // The records' owner went before the message thread ran the task: nothing is touched.
    records.reset();
    EXPECT_FALSE(FirstMessageTiming::Measure(weak));
    Finish(controller);
    // With no controller alive the task does nothing either.
    auto again = std::make_shared<RecordingPerformance>();
    EXPECT_FALSE(FirstMessageTiming::Measure(again));
    EXPECT_EQ(again->mCount, 0);
}

TEST(PerformanceRecords, KeepTheEditorsFramesAndTimeTheFirstPaintFromTheModuleStart)
{
    using JuceQuorvelLib::DeclarativeUI::FrameStatistics;
    RecordingPerformance records;
    FrameStatistics frame;
    frame.frame = 1;
    frame.end = FirstMessageTiming::GetModuleStart() + std::chrono::milliseconds(2500);
    EXPECT_TRUE(records.RecordFrameStatistics(frame));
    EXPECT_EQ(records.mCount, 0) << "a frame that painted nothing";

    frame.frame = 2;
    frame.treeMs = 0.8;
    frame.end += std::chrono::milliseconds(20);
    EXPECT_TRUE(records.RecordFrameStatistics(frame));
    frame.frame = 3;
    EXPECT_TRUE(records.RecordFrameStatistics(frame));
    EXPECT_EQ(records.mCount, 1);
    EXPECT_EQ(records.mName, "First onscreen paint");
    EXPECT_EQ(records.mUnit, "s");
    EXPECT_NEAR(records.mValue, 2.52, 1e-9);
    EXPECT_EQ(records.GetFrameStatistics().Drain().size(), 3u);
}

} // namespace
} // namespace Quorvel::test
