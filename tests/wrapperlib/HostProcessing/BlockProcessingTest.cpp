// One host block at a time through the processing half over the fake engine: silence
// decisions, in-place buffers, parameter-only blocks, failures, the note marker, the clip.
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/HostProcessing/HostProcessingSupport.h"
#include "wrapperlib/src/HostProcessing/SafetyClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class BlockProcessing : public ::testing::Test, public ProcessingRig
{
protected:
    BlockProcessing() : ProcessingRig(2) {}
    void SetUp() override
    {
        Create();
        // No fixed block size: the tests vary the block length.
        SetUpProcessing(48000.0, 4096);
    }
    tresult Run(std::int32_t frames)
    {
        mHost.Next(frames);
        const tresult result = mProcessing->process(mHost.mData);
        mHost.mChanges.Clear();
        mHost.mEvents.Clear();
        return result;
    }
    float Peak(std::int32_t frames)
    {
        float peak = 0.0f;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i)
                peak = std::max(peak, std::fabs(mHost.Output(c)[i]));
        return peak;
    }

    HostBlock mHost{48000.0, 4096, {2}};
};

TEST_F(BlockProcessing, SilenceComesFromTheControllerState)
{
    struct Case
    {
        const char* mName;
        bool mInitialized;
        bool mApplyingPreset;
        bool mSounds;
    };
    for (const Case& c : {Case{"normal", true, false, true}, Case{"not initialized", false, false, false},
                          Case{"applying a preset", true, true, false}})
    {
        mController.mInitialized = c.mInitialized;
        mController.mApplyingPreset = c.mApplyingPreset;
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(Run(256), kResultOk);
        EXPECT_EQ(Peak(256) > 0.0f, c.mSounds) << c.mName;
    }
}

TEST_F(BlockProcessing, WithoutEngineObjectsTheOutputsAreZeroed)
{
    ControllerProcessing bare(mController, mBuses.Lists());
    mHost.Next(128);
    std::fill(mHost.Output(0), mHost.Output(0) + 128, 0.5f);
    std::fill(mHost.Output(1), mHost.Output(1) + 128, 9.0f);
    EXPECT_EQ(bare.process(mHost.mData), kResultOk);
    EXPECT_EQ(Peak(128), 0.0f);
}

TEST_F(BlockProcessing, AnEmptyBlockCarriesParametersAndLeavesTheOutputsAlone)
{
    Run(256);
    mHost.Next(0);
    mHost.mData.numSamples = 0;
    mHost.Output(0)[0] = 0.75f;
    mHost.mChanges.Add(TestIds::kDrive, 0, 0.25);
    EXPECT_EQ(mProcessing->process(mHost.mData), kResultOk);
    EXPECT_EQ(mHost.Output(0)[0], 0.75f);
    EXPECT_FLOAT_EQ(Engine().mValues[2], 0.25f);
}

TEST_F(BlockProcessing, ASharedInputAndOutputBufferReachesTheEngineIntact)
{
    mHost.Next(440);
    float* shared = mHost.Output(0);
    std::fill(shared, shared + 440, 0.125f);
    float** inputs = mHost.mData.inputs[0].channelBuffers32;
    float* own = inputs[0];
    inputs[0] = shared;
    EXPECT_EQ(mProcessing->process(mHost.mData), kResultOk);
    EXPECT_EQ(mHost.mData.inputs[0].channelBuffers32, inputs);
    EXPECT_EQ(inputs[0], shared);
    EXPECT_EQ(Engine().mLastInputCount, 2u);
    EXPECT_EQ(Engine().mLastInput, 0.125f);
    inputs[0] = own;
}

TEST_F(BlockProcessing, ABlockLongerThanAnnouncedIsProcessedInPieces)
{
    mProcessing->setupProcessing(MakeSetup(48000.0, 512));
    mHost.Next(2048);
    float* shared = mHost.Output(0);
    std::fill(shared, shared + 2048, 0.125f);
    float** inputs = mHost.mData.inputs[0].channelBuffers32;
    float* own = inputs[0];
    inputs[0] = shared;
    const int before = Engine().mSubBlocks;
    EXPECT_EQ(mProcessing->process(mHost.mData), kResultOk);
    inputs[0] = own;
    EXPECT_GE(Engine().mSubBlocks - before, 2048 / 44 - 1);
    EXPECT_EQ(Engine().mLastInput, 0.125f);
    EXPECT_GT(std::fabs(shared[2047]), 0.0f);
    mProcessing->OnTimer();
    EXPECT_EQ(mLog.Count("longer than its announced maximum of 512"), 1u);
}

TEST_F(BlockProcessing, AThrowingEngineFailsOneBlockThenPlaysOn)
{
    Run(256);
    Engine().mThrow = true;
    EXPECT_EQ(Run(256), kResultFalse);
    Engine().mThrow = false;
    EXPECT_EQ(Run(256), kResultOk);
    EXPECT_GT(Peak(256), 0.0f);
    mProcessing->OnTimer();
    EXPECT_EQ(mLog.Matching("Error in BaseController process : engine failure", "internal", CLog::kError).size(), 1u);
    mProcessing->OnTimer();
    EXPECT_EQ(mLog.Count("Error in BaseController process"), 1u);
    EXPECT_EQ(mProcessing->GetCaughtExceptionCount(), 1u);
}

TEST_F(BlockProcessing, TheFirstNoteMarksTheEditorsParameterOnTheTimer)
{
    struct Case
    {
        const char* mName;
        bool mWithNote;
    };
    for (const Case& c : {Case{"controller events only", false}, Case{"a note third", true}})
    {
        mHost.Next(128);
        mHost.mEvents.PolyPressure(0, 60, 0.5f);
        mHost.mEvents.PolyPressure(1, 61, 0.5f);
        if (c.mWithNote)
        {
            mHost.mEvents.NoteOn(2, 62, 0.5f);
            mHost.mEvents.NoteOff(3, 62);
        }
        mProcessing->process(mHost.mData);
        mHost.mEvents.Clear();
        EXPECT_TRUE(mController.mEngine.TakeSetCalls().empty()) << "written on the audio thread: " << c.mName;
        mProcessing->OnTimer();
        const auto calls = mController.mEngine.TakeSetCalls();
        if (!c.mWithNote)
        {
            EXPECT_TRUE(calls.empty()) << c.mName;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.mName;
        EXPECT_EQ(calls[0].mId, 900u);
        EXPECT_EQ(calls[0].mSource, IProcessingController::kSourceHost);
        EXPECT_EQ(calls[0].mValue.GetFloat(), 1.0f);
    }
}

TEST_F(BlockProcessing, LoudEnginesAreClippedAtTwelveDecibels)
{
    mHost.Next(256);
    mHost.mEvents.NoteOn(0, 60, 1.0f);
    mProcessing->process(mHost.mData);
    mHost.mEvents.Clear();
    Run(256);
    for (std::int32_t i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ(mHost.Output(0)[i], 3.9810717f) << i;
}

TEST_F(BlockProcessing, NoAllocationWhileProcessing)
{
    for (int b = 0; b < 4; ++b)
        Run(512);
    AllocationCounter counter;
    for (int b = 0; b < 50; ++b)
    {
        mHost.Next(b % 2 == 0 ? 512 : 37);
        if (b % 5 == 0)
            mHost.mEvents.NoteOn(0, static_cast<std::int16_t>(40 + b), 0.7f);
        if (b % 7 == 0)
            mHost.mChanges.Add(TestIds::kDrive, 0, 0.1 * (b % 10));
        mProcessing->process(mHost.mData);
        mHost.mEvents.Clear();
        mHost.mChanges.Clear();
    }
    mController.mSlots[0][0].fadeState.store(SlotRecord::kFadeRequested);
    for (int b = 0; b < 10; ++b)
        Run(256);
    EXPECT_EQ(counter.Count(), 0u);
}

// ---- The clip on its own ----------------------------------------------------------------------------

struct ClipCase
{
    const char* mName;
    float mInput;
    float mOutput;
};

class SafetyClipTable : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(SafetyClipTable, BendsAboveEightDecibels)
{
    EXPECT_NEAR(SafetyClip::Sample(GetParam().mInput), GetParam().mOutput, 2e-5f);
    std::array<float, 7> block{};
    block.fill(GetParam().mInput);
    SafetyClip::Block(block.data(), 7);
    for (float y : block)
        EXPECT_NEAR(y, GetParam().mOutput, 2e-5f);
}

INSTANTIATE_TEST_SUITE_P(Samples, SafetyClipTable,
                         ::testing::Values(ClipCase{"Knee", 2.5118864f, 2.5118864f}, ClipCase{"Three", 3.0f, 2.95946f},
                                           ClipCase{"Four", 4.0f, 3.62318f}, ClipCase{"MinusFour", -4.0f, -3.62318f},
                                           ClipCase{"Six", 6.0f, 3.9810717f},
                                           ClipCase{"MinusHundred", -100.0f, -3.9810717f},
                                           ClipCase{"Quiet", -0.3f, -0.3f}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return info.param.mName; });

TEST(SafetyClip, IsContinuousAtBothEnds)
{
    EXPECT_NEAR(SafetyClip::Sample(std::nextafter(SafetyClip::kKnee, 10.0f)), SafetyClip::kKnee, 1e-5f);
    EXPECT_NEAR(SafetyClip::Sample(std::nextafter(SafetyClip::kTop, 0.0f)), SafetyClip::kCeiling, 1e-5f);
}

} // namespace
} // namespace Quorvel::test
