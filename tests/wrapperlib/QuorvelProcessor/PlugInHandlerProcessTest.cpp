// Block processing through the handler: the order of calls per sub-block, the processing entry
// of each interface version, the floating-point environment, refused blocks, the engine's
// outgoing values, data and MIDI, load timing, and allocation-free steady state.
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "tests/wrapperlib/QuorvelProcessor/RebufferizerHarness.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using Quorvel::WrapperLib::test::HostBlocks;
using WrapperLib::PlugInHandler;

class ProcessingHandler : public testing::Test
{
protected:
    ProcessingHandler() : mEngine(HARLOWE_FAKE_ENGINE_PLAIN_PATH) { mHost.mHost.mInputCount = 0; }
    ~ProcessingHandler() override
    {
        mHandler.reset();
        mFactories.reset();
    }

    PlugInHandler& Bind(float rate = 44100.0f)
    {
        mFactories = std::make_unique<LoadedFactories>(mEngine.Path());
        mHandler = std::make_unique<PlugInHandler>("Fake Engine", 92, mFactories->mPair.mProcessorFactory, &mSink);
        EXPECT_TRUE(mHandler->InitProcessor(false));
        EXPECT_TRUE(mHandler->Init(&rate));
        return *mHandler;
    }
    bool Block(std::uint32_t frames)
    {
        const bool result = mHandler->Process(mHost.mHost);
        mHost.Begin(frames);
        return result;
    }
    std::vector<float> Left(std::uint32_t frames) const
    {
        return std::vector<float>(mHost.mOut[0].begin(), mHost.mOut[0].begin() + frames);
    }

    struct Sink : WrapperLib::ITimingSink
    {
        void ReportTiming(const std::string& label, const std::string& unit, double scale, double value) override
        {
            mReports.push_back(label + "|" + unit + "|" + std::to_string(scale) + "|" + std::to_string(value));
        }
        std::vector<std::string> mReports;
    };

    HandlerLogCapture mLog;
    FakeEngineLibrary mEngine;
    HostBlocks mHost;
    Sink mSink;
    std::unique_ptr<LoadedFactories> mFactories;
    std::unique_ptr<PlugInHandler> mHandler;
};

TEST_F(ProcessingHandler, SubBlockCallsComeInTheirOrder)
{
    PlugInHandler& handler = Bind();
    mHost.Begin(44);
    mHost.AddPoint(1, 0, 0.25f);
    mHost.AddEvent(10, 60);
    Fake(handler).mCalls.clear();
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(Fake(handler).mCalls,
              (std::vector<std::string>{"BeginBlock", "Set 1=0.25", "BeginEvents", "Midi 60", "Process"}));
}

struct VersionCase
{
    std::uint32_t version;
    const char* call;
    std::uint32_t engineFrames; // frames the engine sees for a host block of 64
};

class ProcessingEntry : public ProcessingHandler, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(ProcessingEntry, FollowsTheInterfaceVersion)
{
    mEngine.Config().mVersion = GetParam().version;
    PlugInHandler& handler = Bind();
    mHost.Begin(64);
    Fake(handler).mCalls.clear();
    EXPECT_TRUE(handler.Process(mHost.mHost));
    ASSERT_FALSE(Fake(handler).mCalls.empty());
    EXPECT_EQ(Fake(handler).mCalls.back(), GetParam().call);
    if (GetParam().version >= 2)
    {
        EXPECT_EQ(Fake(handler).mLastFrames, GetParam().engineFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ProcessingEntry,
                         testing::Values(VersionCase{1, "ProcessV1", 64}, VersionCase{2, "ProcessV2", 44},
                                         VersionCase{3, "ProcessV3", 44}, VersionCase{4, "ProcessV4", 44},
                                         VersionCase{5, "ProcessV4", 44}, VersionCase{6, "ProcessV6", 44},
                                         VersionCase{7, "ProcessV6", 44}, VersionCase{8, "Process", 44},
                                         VersionCase{9, "Process", 44}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                             return "V" + std::to_string(info.param.version);
                         });

TEST_F(ProcessingHandler, EngineRunsWithDenormalsFlushedAndTheHostKeepsItsMode)
{
    PlugInHandler& handler = Bind();
    const unsigned hostMode = _mm_getcsr();
    _mm_setcsr(hostMode & ~0x8040u);
    mHost.Begin(44);
    const bool processed = handler.Process(mHost.mHost);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(hostMode);
    EXPECT_TRUE(processed);
    EXPECT_TRUE(Fake(handler).mFlushToZeroSeen);
    EXPECT_EQ(after & 0x8040u, 0u);
}

TEST_F(ProcessingHandler, UnalignedBlocksArriveOneSubBlockLate)
{
    Bind();
    mHost.Begin(64);
    ASSERT_TRUE(mHandler->Process(mHost.mHost));
    std::vector<float> expected(44, 0.0f);
    expected.resize(64, 1.0f);
    EXPECT_EQ(Left(64), expected);
}

TEST_F(ProcessingHandler, FixedBlockSizeMultipleOfTheSubBlockRunsWithoutDelay)
{
    PlugInHandler& handler = Bind();
    EXPECT_TRUE(handler.SetFixedBlockSize(88u));
    mHost.Begin(88);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    std::vector<float> expected(44, 1.0f);
    expected.resize(88, 2.0f);
    EXPECT_EQ(Left(88), expected);
}

TEST_F(ProcessingHandler, BlockOfAnotherLengthIsReportedButPlaysWhenTheSizeIsFixed)
{
    PlugInHandler& handler = Bind();
    ASSERT_TRUE(handler.SetFixedBlockSize(88u));
    mHost.Begin(64);
    Fake(handler).mCalls.clear();
    EXPECT_TRUE(handler.Process(mHost.mHost));
    EXPECT_FALSE(Fake(handler).mCalls.empty());
    handler.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Matching("Standalone error: called setUpProcessing with a buffer size of 88, but called process "
                            "with a buffer size of 64.",
                            "process", CLog::kError)
                  .size(),
              1u);

    EXPECT_FALSE(handler.SetFixedBlockSize(4096u));
    EXPECT_FALSE(handler.GetRebufferizer().IsFixedBlockSize());
    EXPECT_TRUE(handler.Process(mHost.mHost));
    EXPECT_TRUE(handler.SetFixedBlockSize(std::nullopt));
}

TEST_F(ProcessingHandler, TerminatingWritesWhatTheAudioThreadCounted)
{
    PlugInHandler& handler = Bind();
    ASSERT_TRUE(handler.SetFixedBlockSize(88u));
    mHost.Begin(64);
    EXPECT_TRUE(handler.Process(mHost.mHost));
    EXPECT_TRUE(mLog.Matching("Standalone error", "process", CLog::kError).empty());
    ASSERT_TRUE(handler.Terminate());
    EXPECT_EQ(mLog.Matching("Standalone error: called setUpProcessing with a buffer size of 88, but called process "
                            "with a buffer size of 64.",
                            "process", CLog::kError)
                  .size(),
              1u);
}

TEST_F(ProcessingHandler, ResetSilencesWhatWasHeldBack)
{
    PlugInHandler& handler = Bind();
    mHost.Begin(64);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    handler.Reset();
    mHost.Begin(44);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(Left(44), std::vector<float>(44, 0.0f));
}

TEST_F(ProcessingHandler, OutgoingParametersBeyondTheListAreCountedAsLost)
{
    mEngine.Config().mOutgoingParameters = 5000;
    PlugInHandler& handler = Bind();
    ASSERT_TRUE(handler.SetFixedBlockSize(44u));
    mHost.Begin(44);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(mHost.mHost.mParameterOutputCount, 4096u);
    EXPECT_EQ(mHost.mHost.mParameterOutputs[0].mId, 0);
    EXPECT_EQ(mHost.mHost.mParameterOutputs[0].mSampleOffset, 3);
    handler.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Matching("Failed to push parameters from engine, queue is full. 904 packets lost.", "",
                            CLog::kError)
                  .size(),
              1u);
}

TEST_F(ProcessingHandler, OutgoingMidiIsCollectedUnlessTheEngineWritesIt)
{
    mEngine.Config().mOutgoingMidiEvents = 1500;
    PlugInHandler& handler = Bind();
    mHost.Begin(64);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(mHost.mHost.mMidiOutputCount, 1024u);
    EXPECT_EQ(mHost.mHost.mMidiOutput[3].mData[1], 3);
    EXPECT_EQ(mHost.mHost.mMidiOutput[3].mSampleOffset, 5);
    handler.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Count("Failed to push Midi Output from engine, queue is full. 476 packets lost."), 1u);
}

TEST_F(ProcessingHandler, EngineWrittenMidiIsLeftAlone)
{
    mEngine.Config().mOutgoingMidiEvents = 10;
    mEngine.Config().mOutgoingMidiFlag = 1;
    PlugInHandler& handler = Bind();
    mHost.Begin(64);
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(mHost.mHost.mMidiOutputCount, 0u);
}

TEST_F(ProcessingHandler, DataTravelsBothWays)
{
    PlugInHandler& handler = Bind();
    mHost.Begin(44);
    mHost.mHost.mDataInputs[0] = {2, 0, 5, "hello"};
    mHost.mHost.mDataInputCount = 1;
    Fake(handler).mHasOutputData = true;
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_NE(std::find(Fake(handler).mCalls.begin(), Fake(handler).mCalls.end(), "SetData 2 hello"),
              Fake(handler).mCalls.end());
    ASSERT_EQ(mHost.mHost.mDataOutputCount, 1u);
    EXPECT_EQ(mHost.mHost.mDataOutputs[0].mId, 1);
    mHost.mHost.mDataInputCount = 0;
}

TEST_F(ProcessingHandler, PacketWithoutIdIsSkippedAndReported)
{
    PlugInHandler& handler = Bind();
    ASSERT_TRUE(handler.SetFixedBlockSize(44u));
    mHost.Begin(44);
    mHost.AddPoint(-1, 0, 0.9f);
    mHost.AddPoint(2, 0, 0.6f);
    Fake(handler).mCalls.clear();
    ASSERT_TRUE(handler.Process(mHost.mHost));
    EXPECT_EQ(Fake(handler).mValues[2], 0.6f);
    handler.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Matching("Trying to send param id -1 to engine", "process", CLog::kError).size(), 1u);
}

std::chrono::steady_clock::time_point gNow{};
std::chrono::steady_clock::time_point FakeNow()
{
    return gNow;
}

TEST_F(ProcessingHandler, AsyncLoadDurationIsReportedOnce)
{
    mEngine.Config().mVersion = 7;
    PlugInHandler& handler = Bind();
    handler.SetClock(&FakeNow);
    EXPECT_FALSE(handler.CheckAsyncLoad());
    Fake(handler).mLoading = true;
    EXPECT_TRUE(handler.CheckAsyncLoad());
    gNow += std::chrono::milliseconds(1234);
    EXPECT_TRUE(handler.CheckAsyncLoad());
    Fake(handler).mLoading = false;
    EXPECT_FALSE(handler.CheckAsyncLoad());
    EXPECT_FALSE(handler.CheckAsyncLoad());
    // Measured where the mixer asks (the audio thread), written where logging is allowed.
    EXPECT_TRUE(mLog.Matching("async load duration").empty());
    handler.ReportAudioThreadErrors();
    handler.ReportAudioThreadErrors();
    EXPECT_EQ(mLog.Matching("Fake Engine: async load duration: 1234 ms.", "timing", CLog::kNotice).size(), 1u);
    EXPECT_EQ(mSink.mReports, (std::vector<std::string>{"Fake Engine: async load duration|ms|1.000000|1234.000000"}));
}

TEST_F(ProcessingHandler, LoadingStateNeedsVersionSeven)
{
    mEngine.Config().mVersion = 6;
    PlugInHandler& handler = Bind();
    Fake(handler).mLoading = true;
    EXPECT_FALSE(handler.CheckAsyncLoad());
}

TEST_F(ProcessingHandler, ParameterOnlyUpdatesReportTransitionTriggers)
{
    PlugInHandler& handler = Bind();
    handler.AddTransitionTrigger(3);
    EXPECT_TRUE(handler.SetParameterValue({3, 0, 0.125f}));
    EXPECT_FALSE(handler.SetParameterValue({2, 0, 0.5f}));
    EXPECT_EQ(Fake(handler).mValues[3], 0.125f);
    EXPECT_EQ(Fake(handler).mValues[2], 0.5f);
}

TEST_F(ProcessingHandler, SteadyStateAllocatesNothing)
{
    mEngine.Config().mRecordCalls = false;
    mEngine.Config().mOutgoingParameters = 8;
    mEngine.Config().mOutgoingMidiEvents = 4;
    PlugInHandler& handler = Bind();
    for (int warm = 0; warm < 4; ++warm)
    {
        mHost.Begin(64);
        handler.Process(mHost.mHost);
    }
    AllocationCounter counter;
    for (std::uint32_t block = 0; block < 200; ++block)
    {
        const std::uint32_t frames = 16 + (block * 37) % 300;
        mHost.mHost.mFrameCount = frames;
        mHost.mHost.mMidiInputCount = 0;
        mHost.mHost.mParameterInputCount = 0;
        mHost.mHost.mMidiOutputCount = 0;
        mHost.mHost.mParameterOutputCount = 0;
        mHost.AddPoint(1, 0, 0.1f);
        mHost.AddPoint(1, static_cast<std::int32_t>(frames / 2), 0.9f);
        mHost.AddEvent(static_cast<std::int32_t>(frames - 1), 64);
        handler.Process(mHost.mHost);
        handler.SetParameterValue({2, 0, 0.5f});
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
