#include "wrapperlib/src/QuorvelProcessor/Rebufferizer.h"

#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "wrapperlib/QuorvelProcessor/RebufferizerHarness.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Quorvel::WrapperLib {
namespace {

using test::HostBlocks;
using test::IdentityEngine;
using test::MakeInfo;

float Signal(int64_t frame, int channel)
{
    return std::sin(0.001f * static_cast<float>(frame) * (channel + 1)) + 0.25f * static_cast<float>(frame % 7);
}

struct StreamCase
{
    const char* mName;
    uint32_t mBlockSize;
    uint32_t mFixedSize; // 0: none; host blocks then have random sizes 1 to 4096
    unsigned mSeed;
};

class RebufferizerStream : public ::testing::TestWithParam<StreamCase>
{
};

// Whatever the host block sizes, the engine sees every input frame exactly once, in order, with
// every MIDI event at the frame the host gave it; the host hears the engine one sub-block later
// (or at once in aligned mode), its echoed MIDI events included.
TEST_P(RebufferizerStream, OutputIsInputDelayedByOneSubBlock)
{
    const StreamCase& c = GetParam();
    Quorvel::test::FlushDenormals flush;
    Rebufferizer r;
    ASSERT_TRUE(r.Init(MakeInfo(c.mBlockSize), 0));
    const bool aligned = c.mFixedSize != 0;
    if (aligned)
        r.SetFixedBlockSize(c.mFixedSize, true);
    const int64_t delay = aligned ? 0 : c.mBlockSize;

    IdentityEngine engine;
    engine.mBlockSize = c.mBlockSize;
    engine.mEcho = true;
    HostBlocks host;
    std::mt19937 random(c.mSeed);
    std::uniform_real_distribution<double> logSize(0.0, std::log(4096.0));
    std::vector<float> out[2];
    std::vector<int64_t> sentFrames;
    std::vector<int64_t> echoedFrames;
    int64_t start = 0;
    uint8_t note = 0;
    for (int block = 0; block < 400; ++block)
    {
        const auto frames = aligned ? c.mFixedSize
                                    : std::clamp<uint32_t>(static_cast<uint32_t>(std::lround(std::exp(logSize(random)))), 1, 4096);
        host.Begin(frames);
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                host.mIn[ch][i] = Signal(start + i, ch);
        const int events = static_cast<int>(random() % 4);
        std::vector<int32_t> offsets;
        for (int e = 0; e < events; ++e)
            offsets.push_back(static_cast<int32_t>(random() % frames));
        std::sort(offsets.begin(), offsets.end());
        for (int32_t offset : offsets)
        {
            host.AddEvent(offset, note++ & 0x7F);
            sentFrames.push_back(start + offset);
        }
        ASSERT_TRUE(host.Run(r, engine));
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert(out[ch].end(), host.mOut[ch].begin(), host.mOut[ch].begin() + frames);
        for (uint32_t i = 0; i < host.mHost.mMidiOutputCount; ++i)
            echoedFrames.push_back(start + host.mHost.mMidiOutput[i].mSampleOffset);
        start += frames;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ(static_cast<int64_t>(out[ch].size()), start);
        for (int64_t t = 0; t < start; ++t)
        {
            const float expected = t < delay ? 0.0f : Signal(t - delay, ch);
            ASSERT_EQ(out[ch][static_cast<std::size_t>(t)], expected) << "channel " << ch << " frame " << t;
        }
    }

    // Events still in the last, incomplete sub-block have not reached the engine yet.
    const int64_t processed = engine.mSubBlocks * c.mBlockSize;
    std::vector<int64_t> expectedAtEngine;
    for (int64_t f : sentFrames)
        if (f < processed)
            expectedAtEngine.push_back(f);
    ASSERT_EQ(engine.mEvents.size(), expectedAtEngine.size());
    for (std::size_t i = 0; i < expectedAtEngine.size(); ++i)
        ASSERT_EQ(engine.mEvents[i].mFrame, expectedAtEngine[i]) << "event " << i;

    std::vector<int64_t> expectedEchoes;
    for (int64_t f : expectedAtEngine)
        if (f + delay < start)
            expectedEchoes.push_back(f + delay);
    EXPECT_EQ(echoedFrames, expectedEchoes);
}

INSTANTIATE_TEST_SUITE_P(HostBlockSizes, RebufferizerStream,
                         ::testing::Values(StreamCase{"Random44a", 44, 0, 1}, StreamCase{"Random44b", 44, 0, 2},
                                           StreamCase{"Random64", 64, 0, 3}, StreamCase{"Random4", 4, 0, 4},
                                           StreamCase{"Aligned44x88", 44, 88, 0},
                                           StreamCase{"Aligned64x512", 64, 512, 0},
                                           StreamCase{"Aligned44x4092", 44, 4092, 0}),
                         [](const auto& info) { return std::string(info.param.mName); });

class RebufferizerFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mR.Init(MakeInfo(44), 0)); }

    // The single value each listed sub-block received for `id`.
    std::vector<float> ValuesOf(int32_t id) const
    {
        std::vector<float> values;
        for (const auto& list : mEngine.mParameters)
            for (const auto& p : list)
                if (p.mId == id)
                    values.push_back(p.mValue);
        return values;
    }

    Rebufferizer mR;
    IdentityEngine mEngine;
    HostBlocks mHost;
    Quorvel::test::FlushDenormals mFlush;
};

TEST_F(RebufferizerFixture, BlocksOf64RunOneOrTwoSubBlocksAndDelayBy44)
{
    const int expectedSubBlocks[] = {1, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    int64_t start = 0;
    for (int expected : expectedSubBlocks)
    {
        mHost.Begin(64);
        for (uint32_t i = 0; i < 64; ++i)
            mHost.mIn[0][i] = static_cast<float>(start + i + 1);
        ASSERT_TRUE(mHost.Run(mR, mEngine));
        EXPECT_EQ(mR.GetSubBlocksProcessed(), expected) << "block at " << start;
        for (uint32_t i = 0; i < 64; ++i)
        {
            const int64_t t = start + i;
            ASSERT_EQ(mHost.mOut[0][i], t < 44 ? 0.0f : static_cast<float>(t - 44 + 1)) << t;
        }
        start += 64;
    }
}

TEST_F(RebufferizerFixture, BlocksOf16FillSubBlocksAcrossCalls)
{
    const uint32_t fills[] = {16, 32, 4, 20, 36, 8};
    const int subBlocks[] = {0, 0, 1, 0, 0, 1};
    for (int b = 0; b < 6; ++b)
    {
        mHost.Begin(16);
        mHost.AddPoint(3, 0, 0.1f * static_cast<float>(b));
        ASSERT_TRUE(mHost.Run(mR, mEngine));
        EXPECT_EQ(mR.GetFillPosition(), fills[b]) << b;
        EXPECT_EQ(mR.GetSubBlocksProcessed(), subBlocks[b]) << b;
    }
    // Small blocks resample in every stretch: the first sub-block got a value from each of the
    // three host blocks that filled it, each at the stretch's first frame.
    ASSERT_GE(mEngine.mParameters.size(), 1u);
    std::vector<int32_t> offsets;
    for (const auto& p : mEngine.mParameters[0])
        if (p.mId == 3)
            offsets.push_back(p.mSampleOffset);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 16, 32}));
}

TEST_F(RebufferizerFixture, PointsAt0_20_40GiveFirstAndLastValue)
{
    mHost.Begin(64);
    mHost.AddPoint(5, 0, 0.1f);
    mHost.AddPoint(5, 20, 0.2f);
    mHost.AddPoint(5, 40, 0.4f);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    mHost.Begin(64);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    EXPECT_EQ(ValuesOf(5), (std::vector<float>{0.1f, 0.4f}));
    EXPECT_EQ(mEngine.mReads, 0);
}

TEST_F(RebufferizerFixture, OnePointAt30StartsFromTheProcessorsValue)
{
    mEngine.mCurrent[9] = 0.75f;
    mHost.Begin(64);
    mHost.AddPoint(9, 30, 0.25f);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    mHost.Begin(64);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    EXPECT_EQ(ValuesOf(9), (std::vector<float>{0.75f, 0.25f}));
    EXPECT_EQ(mEngine.mReads, 1);
}

TEST_F(RebufferizerFixture, TwoPointsAtZeroArePassedUnchanged)
{
    mHost.Begin(64);
    mHost.AddPoint(2, 0, 0.3f);
    mHost.AddPoint(2, 0, 0.6f);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    ASSERT_FALSE(mEngine.mParameters.empty());
    const auto& first = mEngine.mParameters[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].mValue, 0.3f);
    EXPECT_EQ(first[1].mValue, 0.6f);
}

TEST_F(RebufferizerFixture, RampIsInterpolatedAtEachSubBlockStart)
{
    mHost.Begin(132);
    mHost.AddPoint(4, 0, 0.0f);
    mHost.AddPoint(4, 110, 1.0f);
    mHost.AddPoint(7, 0, 0.5f); // a second id in the same list
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    const auto values = ValuesOf(4);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 44.0f / 110.0f);
    EXPECT_FLOAT_EQ(values[2], 88.0f / 110.0f);
    EXPECT_EQ(ValuesOf(7), (std::vector<float>{0.5f}));
}

TEST_F(RebufferizerFixture, EventPastTheBlockArrivesAtItsLastFrame)
{
    mHost.Begin(64);
    mHost.AddEvent(10, 1);
    mHost.AddEvent(70, 2);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    mHost.Begin(64);
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    ASSERT_EQ(mEngine.mEvents.size(), 2u);
    EXPECT_EQ(mEngine.mEvents[0].mFrame, 10);
    EXPECT_EQ(mEngine.mEvents[1].mNote, 2);
    EXPECT_EQ(mEngine.mEvents[1].mFrame, 63);
}

TEST_F(RebufferizerFixture, OutgoingValuesReachTheHostOneSubBlockLate)
{
    struct Emitter
    {
        static bool SubBlock(void*, Processor::ProcessDataWithBuffers& a)
        {
            a.mParameterOutputs[a.mParameterOutputCount++] = Processor::ParameterPacket{11, 5, 0.5f};
            return true;
        }
    };
    std::vector<int32_t> frames;
    for (int b = 0; b < 3; ++b)
    {
        mHost.Begin(64);
        ASSERT_TRUE(mR.Process(mHost.mHost, nullptr, nullptr, nullptr, &Emitter::SubBlock));
        for (uint32_t i = 0; i < mHost.mHost.mParameterOutputCount; ++i)
            frames.push_back(b * 64 + mHost.mHost.mParameterOutputs[i].mSampleOffset);
    }
    // Sub-blocks start at 0, 44, 88, 132: each value appears 44 frames after it was produced.
    EXPECT_EQ(frames, (std::vector<int32_t>{49, 93, 137, 181}));
}

TEST_F(RebufferizerFixture, PositionCorrectionOnlyWhenTheHostJumps)
{
    mHost.mHost.mPlaying = 1;
    mHost.mHost.mTempo = 120.0f;
    mHost.mHost.mSampleRate = 44100.0f;
    const double beatsPerFrame = 120.0 / (44100.0 * 60.0);
    float position = 0.0f;
    for (int b = 0; b < 4; ++b)
    {
        mHost.Begin(64);
        mHost.mHost.mSongPosition = position;
        ASSERT_TRUE(mHost.Run(mR, mEngine));
        position += static_cast<float>(64 * beatsPerFrame);
    }
    for (int32_t frame : mEngine.mCorrectionFrames)
        EXPECT_EQ(frame, 0);
    const std::size_t before = mEngine.mCorrectionFrames.size();

    // A loop back to the start: the next sub-block began in the previous host block, so it
    // carries the frame where the new host block starts and the host's position there.
    mHost.Begin(64);
    mHost.mHost.mSongPosition = 8.0f;
    ASSERT_TRUE(mHost.Run(mR, mEngine));
    ASSERT_GT(mEngine.mCorrectionFrames.size(), before);
    EXPECT_EQ(mEngine.mCorrectionFrames[before], static_cast<int32_t>((4 * 64) % 44));
    EXPECT_EQ(mEngine.mPositionCorrections[before], 8.0f);
}

struct RefusalCase
{
    const char* mName;
    uint32_t mInputs;
    uint32_t mOutputs;
    uint32_t mFeedback;
    const char* mText;
};

class RebufferizerRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// A host context that does not match the processor is refused before anything is processed,
// and nothing is printed from the audio thread: the text waits for another thread.
TEST_P(RebufferizerRefusal, MismatchedChannelsAreRefusedSilently)
{
    const RefusalCase& c = GetParam();
    Rebufferizer r;
    ASSERT_TRUE(r.Init(MakeInfo(44, 9, 1, 2), 0));
    IdentityEngine engine;
    HostBlocks host;
    std::vector<float> feedback(4096);
    float* feedbackPointers[] = {feedback.data(), feedback.data()};
    host.Begin(128);
    host.mHost.mInputCount = c.mInputs;
    host.mHost.mOutputCount = c.mOutputs;
    host.mHost.mAdditionalOutputs = feedbackPointers;
    host.mHost.mAdditionalOutputCount = c.mFeedback;

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(host.Run(r, engine));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engine.mSubBlocks, 0);
    EXPECT_EQ(r.GetFillPosition(), 0u);
    EXPECT_EQ(host.mOut[0][0], -99.0f);
    EXPECT_EQ(r.GetRefusalCount(), 1u);
    EXPECT_EQ(r.TakeRefusalReport(), std::optional<std::string>(c.mText));
    EXPECT_EQ(r.TakeRefusalReport(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RebufferizerRefusal,
    ::testing::Values(RefusalCase{"Input", 2, 2, 2, "Data input (2) bigger than rebufferizer init (1)"},
                      RefusalCase{"Output", 1, 3, 2, "Data output (3) bigger than rebufferizer init (2)"},
                      RefusalCase{"Feedback", 1, 2, 1, "Data feedback (1) not equal to rebufferizer init (2)"}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST(RebufferizerSetUp, FeedbackStreamsAreDeliveredWithTheAudio)
{
    Rebufferizer r;
    ASSERT_TRUE(r.Init(MakeInfo(44, 9, 2, 2), 0));
    IdentityEngine engine;
    HostBlocks host;
    std::vector<float> feedback[2] = {std::vector<float>(4096), std::vector<float>(4096)};
    float* pointers[] = {feedback[0].data(), feedback[1].data()};
    host.mHost.mAdditionalOutputs = pointers;
    host.mHost.mAdditionalOutputCount = 2;
    host.Begin(100);
    ASSERT_TRUE(host.Run(r, engine));
    EXPECT_EQ(feedback[0][43], 0.0f);
    EXPECT_EQ(feedback[0][44], 1.0f);
    EXPECT_EQ(feedback[1][99], 2.0f);
}

TEST(RebufferizerSetUp, BlockSizeAboveTheBuffersIsRefused)
{
    Rebufferizer r;
    ASSERT_TRUE(r.Init(MakeInfo(44), 0));
    EXPECT_FALSE(r.SetInternalBlockSize(4096));
    EXPECT_FALSE(r.SetInternalBlockSize(0));
    EXPECT_EQ(r.GetInternalBlockSize(), 44u);
    EXPECT_TRUE(r.SetInternalBlockSize(4095));
    EXPECT_EQ(r.GetInternalBlockSize(), 4095u);
}

TEST(RebufferizerSetUp, SteadyStateProcessingAllocatesNothing)
{
    Quorvel::test::FlushDenormals flush;
    Rebufferizer r;
    ASSERT_TRUE(r.Init(MakeInfo(44), 0));
    IdentityEngine engine;
    engine.mRecord = false;
    engine.mEcho = true;
    engine.mCurrent[1] = 0.5f;
    HostBlocks host;
    const uint32_t sizes[] = {16, 64, 100, 512, 4096, 3, 44};
    const auto run = [&] {
        for (uint32_t frames : sizes)
        {
            host.Begin(frames);
            for (int32_t e = 0; e < 8; ++e)
                host.AddEvent(static_cast<int32_t>(e * frames / 8), 60);
            host.AddPoint(1, 0, 0.1f);
            host.AddPoint(1, static_cast<int32_t>(frames - 1), 0.9f);
            host.AddPoint(2, static_cast<int32_t>(frames / 2), 0.3f);
            if (!host.Run(r, engine))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(run()); // warm-up
    Quorvel::test::AllocationCounter counter;
    const bool ok = run() && run();
    counter.Pause();
    EXPECT_TRUE(ok);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::WrapperLib

namespace Quorvel::WrapperLib {
namespace {

struct VersionCase
{
    uint32_t mVersion;
    float mTempo;            // what the sub-block's second timing block carries
    uint32_t mAuxCount;      // side-chain channels handed to the engine
    uint32_t mPortCount;     // MIDI output ports of the sub-block
    bool mPortEventsArrive;  // an event the engine writes to port 0 reaches the host
};

class RebufferizerVersions : public ::testing::TestWithParam<VersionCase>
{
};

// What the sub-block context carries depends on the processor's interface version: the second
// timing block from 3, side-chain inputs from 4, MIDI output ports from 6.
TEST_P(RebufferizerVersions, SubBlockContextFollowsTheInterfaceVersion)
{
    const VersionCase& c = GetParam();
    auto info = test::MakeInfo(44, c.mVersion, 0);
    info.mAdditionalInputChannels = 2;
    info.mMidiOutputPorts = 2;
    Rebufferizer r;
    ASSERT_TRUE(r.Init(info, 0));

    struct Seen
    {
        float mTempo = 0.0f;
        float mTempoV1 = 0.0f;
        uint32_t mAux = 99;
        uint32_t mPorts = 99;
        float mAuxSample = 0.0f;
    } seen;
    const auto engine = [](void* owner, Processor::ProcessDataWithBuffers& a) {
        auto& s = *static_cast<Seen*>(owner);
        s.mTempo = a.mTempo;
        s.mTempoV1 = a.mTempoV1;
        s.mAux = a.mAdditionalInputCount;
        s.mPorts = a.mMidiOutputPortCount;
        s.mAuxSample = a.mAdditionalInputCount > 0 ? a.mAdditionalInputs[0][10] : 0.0f;
        if (a.mMidiOutputPortCount > 0)
        {
            Processor::MidiOutputPort& port = *a.mMidiOutputPorts[0];
            port.mEvents[port.mCount] = Processor::MIDIPacket{};
            port.mEvents[port.mCount].mSampleOffset = 2;
            ++port.mCount;
        }
        return true;
    };

    HostBlocks host;
    host.mHost.mInputCount = 0;
    host.mHost.mInputs = nullptr;
    std::vector<float> aux(4096, 0.25f);
    float* auxPointers[] = {aux.data()};
    host.mHost.mAdditionalInputs = auxPointers;
    host.mHost.mAdditionalInputCount = 1;
    host.mHost.mTempoV1 = 90.0f;
    host.mHost.mTempo = 100.0f;
    host.mHost.mMidiOutputPortCount = 1;
    host.mHost.mMidiOutputPorts[0]->mCount = 0;
    host.Begin(88);
    ASSERT_TRUE(r.Process(host.mHost, nullptr, nullptr, &seen, engine));

    EXPECT_EQ(seen.mTempo, c.mTempo);
    EXPECT_EQ(seen.mTempoV1, c.mVersion >= 3 ? 100.0f : 90.0f);
    EXPECT_EQ(seen.mAux, c.mAuxCount);
    EXPECT_EQ(seen.mAuxSample, c.mAuxCount > 0 ? 0.25f : 0.0f);
    EXPECT_EQ(seen.mPorts, c.mPortCount);
    // The first sub-block's port event arrives one sub-block late, at frame 44 + 2.
    const Processor::MidiOutputPort& port = *host.mHost.mMidiOutputPorts[0];
    if (c.mPortEventsArrive)
    {
        ASSERT_EQ(port.mCount, 1u);
        EXPECT_EQ(port.mEvents[0].mSampleOffset, 46);
        EXPECT_EQ(r.GetUnknownPortCount(), 0u);
    }
    else
    {
        EXPECT_EQ(port.mCount, 0u);
        EXPECT_GT(r.GetUnknownPortCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, RebufferizerVersions,
                         ::testing::Values(VersionCase{2, 120.0f, 0, 0, false}, VersionCase{3, 100.0f, 0, 0, false},
                                           VersionCase{4, 100.0f, 1, 0, false}, VersionCase{6, 100.0f, 1, 1, true},
                                           VersionCase{9, 100.0f, 1, 1, true}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("Interface", p.mVersion); });

} // namespace
} // namespace Quorvel::WrapperLib
