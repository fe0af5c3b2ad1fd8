// The variant's bypass, cross-fade and module-change fades, measured on rendered audio, and its
// input channel layout.
#include "engine/modules/ModuleVariant.h"
#include "engine/modules/Render.h"
#include "engine/modules/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorvel::engine::test {
namespace {

// Three alternatives on the two audio channels: pass, invert, and half level.
using Slot = ModuleVariant<2, 2, Probe<1>, Probe<2>, Probe<3>>;
constexpr unsigned kType = Slot::kFirstControl + Slot::kModuleType;
constexpr unsigned kBypass = Slot::kFirstControl + Slot::kBypass;
constexpr unsigned kCopy = Slot::kFirstControl + Slot::kCopyOnBypass;
constexpr unsigned kCrossfade = Slot::kFirstControl + Slot::kCrossfadeOnBypass;
constexpr unsigned kFade = Slot::kFirstControl + Slot::kFadeOnModuleChange;

// Frames of a full ramp at 44100 Hz: 50 ms and 25 ms, the last partial step included.
constexpr std::size_t kBypassRampFrames = 2205;
constexpr std::size_t kChangeRampFrames = 1103;

class VariantTest : public testing::Test
{
protected:
    VariantTest()
        : mSlot("Slot", {}, ProbeSpec{"Pass", 2, 2, 1.0f}, ProbeSpec{"Invert", 2, 2, -1.0f},
                ProbeSpec{"Half", 2, 2, 0.5f})
    {
    }
    // Sets control parameters, then Init (so that the gains start from their reset state).
    void Start(std::initializer_list<std::pair<unsigned, float>> controls)
    {
        for (auto [index, value] : controls)
            mSlot.SetParameterValue(index, value);
        mSlot.Init(kBlock, kRate);
    }
    Probe<1>& Pass() { return mSlot.Member<0>(); }
    Probe<2>& Invert() { return mSlot.Member<1>(); }
    Probe<3>& Half() { return mSlot.Member<2>(); }

    // Whether channel 0 of frames [begin, end) equals gain × dry.
    ::testing::AssertionResult Follows(float gain, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i)
            if (mRender.Out(0)[i] != gain * mRender.Dry(0)[i])
                return ::testing::AssertionFailure()
                       << "frame " << i << ": " << mRender.Out(0)[i] << " != " << gain * mRender.Dry(0)[i];
        return ::testing::AssertionSuccess();
    }

    Slot mSlot;
    SineRender mRender;
};

TEST_F(VariantTest, DefaultsRunTheFirstAlternative)
{
    Start({});
    EXPECT_EQ(mSlot.GetInputCount(), 2u);
    EXPECT_EQ(mSlot.GetOutputCount(), 2u);
    EXPECT_EQ(mRender.Run(mSlot, 3), 3);
    EXPECT_TRUE(Follows(1.0f, 0, mRender.Frames()));
    EXPECT_EQ(Pass().mProcesses, 3);
    EXPECT_EQ(Invert().mProcesses + Half().mProcesses, 0);
}

// Without the cross-fade a bypass is immediate: the dry input or silence, and no alternative runs.
TEST_F(VariantTest, BypassCopiesTheInputOrOutputsSilence)
{
    for (const bool copy : {true, false})
    {
        Slot slot("Slot", {}, ProbeSpec{"Invert", 2, 2, -1.0f}, "B", "C");
        slot.SetParameterValue(kCopy, copy ? 1.0f : 0.0f);
        slot.Init(kBlock, kRate);
        SineRender render;
        render.Run(slot, 2);
        slot.SetParameterValue(kBypass, 1.0f);
        render.Run(slot, 2);
        EXPECT_EQ(slot.Member<0>().mProcesses, 2);
        for (std::size_t i = 2 * kBlock; i < 4 * kBlock; ++i)
            for (unsigned c = 0; c < 2; ++c)
                ASSERT_EQ(render.Out(c)[i], copy ? render.Dry(c)[i] : 0.0f) << copy << " frame " << i;
    }
}

TEST_F(VariantTest, BypassCopyInPlaceLeavesTheChannelAlone)
{
    Start({{kCopy, 1.0f}, {kBypass, 1.0f}});
    dsp::test::BlockHarness harness(2, 2, kBlock);
    harness.Fill(0, 0.25f);
    harness.Fill(1, -0.25f);
    float* shared[2] = {harness.In(0), harness.Out(1)};
    std::fill(harness.Out(1), harness.Out(1) + kBlock, 0.75f);
    dsp::ModuleProcessContext context = harness.Context();
    context.mOutputs = shared;
    EXPECT_TRUE(dsp::RunModuleBlock(mSlot, context));
    EXPECT_EQ(harness.In(0)[kBlock - 1], 0.25f);
    EXPECT_EQ(harness.Out(1)[kBlock - 1], -0.25f);
}

// Bypassing an inverting alternative with "CopyOnBypass" goes from -x to x: the worst case for
// a click. With the cross-fade the largest step stays below the sine's own largest step.
TEST_F(VariantTest, CrossfadedBypassRampsOverFiftyMillisecondsWithoutAClick)
{
    Start({{kType, 1.0f}, {kCopy, 1.0f}, {kCrossfade, 1.0f}});
    mRender.Run(mSlot, 5);
    const std::size_t switchFrame = mRender.Frames();
    mSlot.SetParameterValue(kBypass, 1.0f);
    const int before = Invert().mProcesses;
    mRender.Run(mSlot, 60);

    const std::size_t rampBlocks = (kBypassRampFrames + kBlock - 1) / kBlock;
    EXPECT_EQ(Invert().mProcesses - before, static_cast<int>(rampBlocks)) << "runs until the ramp has ended";
    EXPECT_TRUE(Follows(1.0f, switchFrame + kBypassRampFrames, mRender.Frames()));
    EXPECT_FALSE(Follows(1.0f, switchFrame + kBypassRampFrames - 2, mRender.Frames()));
    const float ownStep = MaxStep(mRender.Dry(0));
    EXPECT_LT(MaxStep(mRender.Out(0), switchFrame - 1, mRender.Frames()), ownStep);
    EXPECT_LT(MaxStep(mRender.Out(1), switchFrame - 1, mRender.Frames()), ownStep);

    // Back: the alternative is cleared first, then blended in over the same time.
    const int resets = Invert().mResets;
    const std::size_t backFrame = mRender.Frames();
    mSlot.SetParameterValue(kBypass, 0.0f);
    mRender.Run(mSlot, 60);
    EXPECT_EQ(Invert().mResets, resets + 1);
    EXPECT_TRUE(Follows(-1.0f, backFrame + kBypassRampFrames, mRender.Frames()));
    EXPECT_LT(MaxStep(mRender.Out(0), backFrame - 1, mRender.Frames()), ownStep);
}

TEST_F(VariantTest, WithoutCrossfadeTheSameBypassClicks)
{
    Start({{kType, 1.0f}, {kCopy, 1.0f}});
    mRender.Run(mSlot, 5);
    const std::size_t switchFrame = mRender.Frames();
    mSlot.SetParameterValue(kBypass, 1.0f);
    mRender.Run(mSlot, 5);
    EXPECT_TRUE(Follows(1.0f, switchFrame, mRender.Frames()));
    EXPECT_GT(MaxStep(mRender.Out(0), switchFrame - 1, mRender.Frames()), 5.0f * MaxStep(mRender.Dry(0)));
}

// Switching from the passing to the inverting alternative: faded out over 25 ms while the old
// one keeps running, silent at the end of the block where the fade-out ends, then the new one
// fades in over 25 ms. The requested alternative is cleared when the change arrives.
TEST_F(VariantTest, ModuleChangeFadesOutAndInWithoutAClick)
{
    Start({{kFade, 1.0f}});
    mRender.Run(mSlot, 4);
    const std::size_t changeFrame = mRender.Frames();
    const int resets = Invert().mResets;
    mSlot.SetParameterValue(kType, 1.0f);
    mRender.Run(mSlot, 1);
    EXPECT_EQ(Invert().mResets, resets + 1);
    EXPECT_EQ(Invert().mProcesses, 0);

    const std::size_t fadeOutBlocks = (kChangeRampFrames + kBlock - 1) / kBlock;
    mRender.Run(mSlot, static_cast<int>(fadeOutBlocks) - 1);
    EXPECT_EQ(Pass().mProcesses, 4 + static_cast<int>(fadeOutBlocks));
    EXPECT_EQ(Invert().mProcesses, 0);
    EXPECT_EQ(mRender.Out(0).back(), 0.0f);
    EXPECT_EQ(mSlot.GetCurrentAlternative(), 1u);

    mRender.Run(mSlot, 40);
    EXPECT_GT(Invert().mProcesses, 0);
    EXPECT_EQ(Pass().mProcesses, 4 + static_cast<int>(fadeOutBlocks));
    const std::size_t fadeInEnd = changeFrame + fadeOutBlocks * kBlock + kChangeRampFrames;
    EXPECT_TRUE(Follows(-1.0f, fadeInEnd, mRender.Frames()));
    EXPECT_FALSE(Follows(-1.0f, fadeInEnd - 2, mRender.Frames()));
    EXPECT_LT(MaxStep(mRender.Out(0), changeFrame - 1, mRender.Frames()), MaxStep(mRender.Dry(0)));
}

TEST_F(VariantTest, WithoutFadeAChangeSwitchesAtTheNextBlockAndClicks)
{
    Start({});
    mRender.Run(mSlot, 4);
    const std::size_t changeFrame = mRender.Frames();
    mSlot.SetParameterValue(kType, 1.0f);
    mRender.Run(mSlot, 2);
    EXPECT_EQ(Invert().mResets - Invert().mHardResets, 1);
    EXPECT_TRUE(Follows(-1.0f, changeFrame, mRender.Frames()));
    EXPECT_GT(MaxStep(mRender.Out(0), changeFrame - 1, mRender.Frames()), 5.0f * MaxStep(mRender.Dry(0)));
}

// During a fade-out the request may change again: the fade-out goes on and the value at its end
// is the one switched to. Going back to the fading alternative clears it, and it fades in again.
TEST_F(VariantTest, RequestsDuringAFadeOutTakeTheLastValue)
{
    struct Case
    {
        float second;
        uint64_t landing;
    };
    for (const Case c : {Case{1.0f, 2}, Case{0.0f, 0}})
    {
        Slot slot("Slot", {}, ProbeSpec{"Pass", 2, 2, 1.0f}, ProbeSpec{"Invert", 2, 2, -1.0f},
                  ProbeSpec{"Half", 2, 2, 0.5f});
        slot.SetParameterValue(kFade, 1.0f);
        slot.Init(kBlock, kRate);
        SineRender render;
        render.Run(slot, 2);
        slot.SetParameterValue(kType, 1.0f); // invert
        render.Run(slot, 5);
        const int passResets = slot.Member<0>().mResets;
        slot.SetParameterValue(kType, c.landing == 2 ? 2.0f : 0.0f);
        render.Run(slot, 1);
        if (c.landing == 0)
        {
            EXPECT_EQ(slot.Member<0>().mResets, passResets + 1) << "the fading alternative is cleared at once";
        }
        EXPECT_EQ(slot.GetCurrentAlternative(), 0u) << "the fade-out goes on";
        render.Run(slot, 60);
        EXPECT_EQ(slot.GetCurrentAlternative(), c.landing);
        EXPECT_EQ(slot.Member<1>().mProcesses, 0);
        EXPECT_EQ(render.Out(0).back(), (c.landing == 2 ? 0.5f : 1.0f) * render.Dry(0).back());
        EXPECT_LT(MaxStep(render.Out(0)), MaxStep(render.Dry(0)));
    }
}

TEST_F(VariantTest, SwitchingTheFadeOffDuringAFadeSwitchesAtFullLevel)
{
    Start({{kFade, 1.0f}});
    mRender.Run(mSlot, 2);
    mSlot.SetParameterValue(kType, 1.0f);
    mRender.Run(mSlot, 5);
    EXPECT_LT(mSlot.GetModuleChangeGain(), 1.0f);
    const std::size_t offFrame = mRender.Frames();
    mSlot.SetParameterValue(kFade, 0.0f);
    mRender.Run(mSlot, 2);
    EXPECT_EQ(mSlot.GetModuleChangeGain(), 1.0f);
    EXPECT_TRUE(Follows(-1.0f, offFrame, mRender.Frames()));
}

// Switching the cross-fade on while active takes effect only from the next reset (the gain
// stays at 0): the first bypass is immediate, the return from it is blended.
TEST_F(VariantTest, CrossfadeSwitchedOnWhileActiveBlendsFromTheReturnOn)
{
    Start({{kCopy, 1.0f}, {kType, 1.0f}});
    mRender.Run(mSlot, 2);
    mSlot.SetParameterValue(kCrossfade, 1.0f);
    mRender.Run(mSlot, 2);
    const std::size_t bypassFrame = mRender.Frames();
    mSlot.SetParameterValue(kBypass, 1.0f);
    mRender.Run(mSlot, 2);
    EXPECT_TRUE(Follows(1.0f, bypassFrame, mRender.Frames()));
    const std::size_t backFrame = mRender.Frames();
    mSlot.SetParameterValue(kBypass, 0.0f);
    mRender.Run(mSlot, 60);
    EXPECT_LT(MaxStep(mRender.Out(0), backFrame - 1, mRender.Frames()), MaxStep(mRender.Dry(0)));
    EXPECT_TRUE(Follows(-1.0f, backFrame + kBypassRampFrames, mRender.Frames()));
}

TEST_F(VariantTest, CrossfadeSwitchedOffMidRampCompletesTheSwitchAtOnce)
{
    Start({{kCopy, 0.0f}, {kCrossfade, 1.0f}});
    mRender.Run(mSlot, 2);
    mSlot.SetParameterValue(kBypass, 1.0f);
    mRender.Run(mSlot, 10);
    EXPECT_GT(mSlot.GetBypassGain(), 0.0f);
    const std::size_t offFrame = mRender.Frames();
    const int runs = Pass().mProcesses;
    mSlot.SetParameterValue(kCrossfade, 0.0f);
    mRender.Run(mSlot, 2);
    EXPECT_EQ(Pass().mProcesses, runs);
    EXPECT_TRUE(Follows(0.0f, offFrame, mRender.Frames()));
}

// A block in which no alternative runs gives what the bypass would give (dry copy or silence),
// never the stale content of the output buffers; Process reports false.
TEST_F(VariantTest, AnAlternativeThatDoesNotRunLeavesNoStaleOutput)
{
    struct Case
    {
        const char* what;
        bool copy;
        bool refuse;
        float moduleType; // plain value
    };
    const Case cases[] = {
        {"refused, copy", true, true, 0.0f},
        {"refused, silence", false, true, 0.0f},
        {"no such type, copy", true, false, 5.0f},
        {"negative type, silence", false, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        Slot slot("Slot", {}, ProbeSpec{"Pass", 2, 2, 1.0f}, "B", "C");
        slot.SetParameterValue(kCopy, c.copy ? 1.0f : 0.0f);
        slot.SetParameterValue(kType, c.moduleType);
        slot.Member<0>().mRefuse = c.refuse;
        slot.Init(kBlock, kRate);
        SineRender render;
        render.Run(slot, 1);
        dsp::ModuleProcessContext& context = render.Harness().Context();
        EXPECT_TRUE(slot.UpdateParameters(context)) << c.what;
        EXPECT_FALSE(slot.Process(context)) << c.what;
        for (std::size_t i = 0; i < render.Frames(); ++i)
            ASSERT_EQ(render.Out(1)[i], c.copy ? render.Dry(1)[i] : 0.0f) << c.what << " frame " << i;
        EXPECT_EQ(slot.Member<0>().mProcesses, 0) << c.what;
    }
}

TEST_F(VariantTest, TooFewInputChannelsWriteNothing)
{
    ModuleVariant<3, 2, Probe<1>, Probe<1>> slot("Slot", {}, ProbeSpec{"A", 3, 2}, ProbeSpec{"B", 5, 2});
    slot.Init(kBlock, kRate);
    EXPECT_EQ(slot.GetInputCount(), 5u);
    dsp::test::BlockHarness harness(4, 2, kBlock);
    std::fill(harness.Out(0), harness.Out(0) + kBlock, SineRender::kStale);
    ASSERT_TRUE(slot.UpdateParameters(harness.Context()));
    EXPECT_FALSE(slot.Process(harness.Context()));
    EXPECT_EQ(harness.Out(0)[0], SineRender::kStale);
    EXPECT_EQ(slot.Member<0>().mProcesses, 0);
}

// ResetModule resets the alternative that is to run (not the others) and the gains; an
// un-bypass right after a reset does not clear that alternative a second time.
TEST_F(VariantTest, ResetModuleResetsOnlyTheAlternativeToRun)
{
    Start({{kType, 2.0f}, {kCrossfade, 1.0f}});
    mRender.Run(mSlot, 2);
    const int passResets = Pass().mResets, halfResets = Half().mResets;
    mSlot.ResetModule(true);
    EXPECT_EQ(Half().mResets, halfResets + 1);
    EXPECT_EQ(Pass().mResets, passResets);
    EXPECT_TRUE(mSlot.IsFirstBlock());

    mSlot.SetParameterValue(kBypass, 1.0f);
    mRender.Run(mSlot, 60);
    EXPECT_EQ(mSlot.GetBypassGain(), 0.0f);
    mSlot.ResetModule(false);
    EXPECT_EQ(Half().mResets, halfResets + 2);
    mSlot.SetParameterValue(kBypass, 0.0f);
    mRender.Run(mSlot, 1);
    EXPECT_EQ(Half().mResets, halfResets + 2);
    EXPECT_GT(mSlot.GetBypassGain(), 0.0f);
}

// Every alternative keeps its parameters; an unselected one applies them when it first runs.
TEST_F(VariantTest, UnselectedAlternativesKeepTheirParameters)
{
    Start({});
    mRender.Run(mSlot, 1);
    constexpr unsigned kHalfP0 = Slot::MemberOffset<2>();
    mSlot.SetParameterNormalized(kHalfP0, 0.3f);
    mSlot.SetParameterNormalized(Slot::MemberOffset<1>(), 0.6f);
    mRender.Run(mSlot, 2);
    EXPECT_FLOAT_EQ(mSlot.GetParameterNormalized(kHalfP0), 0.3f);
    EXPECT_FLOAT_EQ(Invert().GetParameterNormalized(0), 0.6f);
    EXPECT_EQ(Half().mAppliedP0, -1.0f);
    mSlot.SetParameterNormalized(kType, 1.0f);
    mRender.Run(mSlot, 1);
    EXPECT_FLOAT_EQ(Half().mAppliedP0, 0.3f);
}

} // namespace
} // namespace Quorvel::engine::test
