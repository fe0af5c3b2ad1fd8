// The dry/wet blend (endpoints, 2 ms glide, modulation input, a member that does not run) and
// the channel-subset narrowing.
#include "engine/modules/IOSubset.h"
#include "engine/modules/Render.h"
#include "engine/modules/TestModules.h"
#include "engine/modules/WithDryWet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::engine::test {
namespace {

// Shaped like the bus distortion: 9 parameters, 4 inputs, 4 outputs.
using Wrapped = WithDryWet<Probe<9>, 0, 2, 0>;

ProbeSpec Distortion(float gain)
{
    return ProbeSpec{"KelvorDisto", 4, 4, gain};
}

TEST(WithDryWet, BlendsInputAndMemberOutput)
{
    struct Case
    {
        float dryWet;
        float gain; // output / input
    };
    // The member inverts: dry 1, wet -1, halfway 0.
    for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, -1.0f}, Case{0.5f, 0.0f}, Case{0.25f, 0.5f}})
    {
        Wrapped wrapped("KelvorDisto", Distortion(-1.0f));
        wrapped.SetParameterValue(Wrapped::kDryWet, c.dryWet);
        wrapped.Init(kBlock, kRate); // starts at the value, without a glide
        SineRender render(5, 4);
        render.Run(wrapped, 3);
        for (std::size_t i = 0; i < render.Frames(); ++i)
            for (unsigned ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(render.Out(ch)[i], c.gain * render.Dry(ch)[i], 1e-7f) << c.dryWet << " frame " << i;
    }
}

TEST(WithDryWet, ShapeFollowsTheMember)
{
    Wrapped wrapped("KelvorDisto", Distortion(1.0f));
    EXPECT_EQ(wrapped.GetInputCount(), 5u);
    EXPECT_EQ(wrapped.GetOutputCount(), 4u);
    EXPECT_EQ(wrapped.GetModulationChannel(), 4u);
    EXPECT_EQ(Wrapped::NumParams, 10u);
    EXPECT_EQ(NameOf(wrapped, 9), "KelvorDisto_DryWet");
    EXPECT_EQ(NameOf(wrapped, 8), "KelvorDisto_KelvorDisto_P8");
}

// With a silent member and a constant input of 1 the output is 1 - blend.
class Glide : public testing::Test
{
protected:
    Glide() : mWrapped("AutoWah", ProbeSpec{"AutoWah", 2, 2, 0.0f}), mHarness(3, 2, kBlock)
    {
        mWrapped.Init(kBlock, kRate);
        mHarness.Fill(0, 1.0f);
        mHarness.Fill(1, 1.0f);
    }
    float Block()
    {
        dsp::RunModuleBlock(mWrapped, mHarness.Context());
        return 1.0f - mHarness.Out(0)[kBlock - 1];
    }
    WithDryWet<Probe<19>, 0, 2, 0> mWrapped;
    dsp::test::BlockHarness mHarness;
};

TEST_F(Glide, MovesWithATwoMillisecondTimeConstant)
{
    EXPECT_EQ(Block(), 0.0f);
    mWrapped.SetParameterNormalized(19, 1.0f);
    Block();
    // 88 frames: 2 ms at 44100 Hz.
    EXPECT_NEAR(Block(), 1.0f - std::exp(-1.0f), 0.005f);
    for (int b = 0; b < 40; ++b)
        Block();
    EXPECT_EQ(Block(), 1.0f);
}

TEST_F(Glide, ResetJumpsToTheValue)
{
    mWrapped.SetParameterNormalized(19, 0.75f);
    mWrapped.ResetModule(false);
    dsp::RunModuleBlock(mWrapped, mHarness.Context());
    EXPECT_FLOAT_EQ(mHarness.Out(0)[0], 0.25f);
}

// The input after the member's own moves "DryWet" when a signal is marked on it: 0.3 + 0.9 is
// clamped to 1. Unmarked, it is ignored.
TEST_F(Glide, ModulationInputCountsOnlyWhenMarked)
{
    for (const bool marked : {false, true})
    {
        mWrapped.SetParameterNormalized(19, 0.3f);
        mWrapped.ResetModule(false);
        mHarness.Fill(2, 0.9f);
        mHarness.SetActive(2, marked);
        for (int b = 0; b < 60; ++b)
            Block();
        EXPECT_NEAR(Block(), marked ? 1.0f : 0.3f, 1e-6f) << marked;
    }
}

// A member that refuses the block would leave its outputs as they were; the wrapper gives the
// dry input on the blended channels and silence on the others.
TEST(WithDryWet, AMemberThatDoesNotRunGivesTheDryInput)
{
    Wrapped wrapped("KelvorDisto", Distortion(-1.0f));
    wrapped.SetParameterValue(Wrapped::kDryWet, 1.0f);
    wrapped.Init(kBlock, kRate);
    wrapped.GetMember().mRefuse = true;
    SineRender render(5, 4);
    for (unsigned c = 2; c < 4; ++c)
        std::fill(render.Harness().Out(c), render.Harness().Out(c) + kBlock, SineRender::kStale);
    render.Run(wrapped, 1);
    for (std::size_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ(render.Out(0)[i], render.Dry(0)[i]);
        ASSERT_EQ(render.Out(1)[i], render.Dry(1)[i]);
        ASSERT_EQ(render.Harness().Out(3)[i], 0.0f);
    }
    EXPECT_FALSE(wrapped.Process(render.Harness().Context()));
}

// The rig's bus distortion: a 4-in/4-out effect with its dry/wet, shown as 5 inputs and 2
// outputs. The effect gets 4 inputs and four output entries, the last two empty; input 4 is
// the blend's modulation.
TEST(IOSubset, NarrowsTheChannelsHandedToTheModule)
{
    IOSubset<Wrapped, 5, 2> narrowed("KelvorDisto", Distortion(-1.0f));
    narrowed.SetParameterValue(Wrapped::kDryWet, 1.0f);
    narrowed.Init(kBlock, kRate);
    EXPECT_EQ(narrowed.GetInputCount(), 5u);
    EXPECT_EQ(narrowed.GetOutputCount(), 2u);

    dsp::test::BlockHarness harness(5, 2, kBlock);
    for (unsigned c = 0; c < 5; ++c)
        harness.Fill(c, 0.1f * static_cast<float>(c + 1));
    ASSERT_TRUE(dsp::RunModuleBlock(narrowed, harness.Context()));
    const Probe<9>& effect = narrowed.GetMember();
    EXPECT_EQ(effect.mSeenInputCount, 4u);
    EXPECT_EQ(effect.mSeenOutputCount, 4u);
    EXPECT_EQ(effect.mSeenOutputs[0], harness.Out(0));
    EXPECT_EQ(effect.mSeenOutputs[1], harness.Out(1));
    EXPECT_EQ(effect.mSeenOutputs[2], nullptr);
    EXPECT_EQ(effect.mSeenOutputs[3], nullptr);
    EXPECT_FLOAT_EQ(effect.mSeenInputs[3], 0.4f);
    EXPECT_FLOAT_EQ(harness.Out(1)[5], -0.2f);

    // A plain module narrowed the same way (the bit crusher: 10 inputs, 4 outputs).
    IOSubset<Probe<16>, 10, 2> crusher(ProbeSpec{"BitCrusher", 10, 4});
    crusher.Init(kBlock, kRate);
    dsp::test::BlockHarness wide(10, 2, kBlock);
    ASSERT_TRUE(dsp::RunModuleBlock(crusher, wide.Context()));
    EXPECT_EQ(crusher.mSeenInputCount, 10u);
    EXPECT_EQ(crusher.mSeenOutputCount, 4u);
    EXPECT_EQ(crusher.mSeenOutputs[2], nullptr);
}

} // namespace
} // namespace Quorvel::engine::test
