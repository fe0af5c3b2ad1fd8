#include "engine/processor/HarloweOutputAmp.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Quorvel::dsp::HarloweOutputAmp;
using Quorvel::test::ModuleRunner;
namespace Signals = Quorvel::test::Signals;

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;
constexpr std::size_t kLength = kBlock * 40;

struct Setting
{
    float onOff, depth, volume, leftModulator, rightModulator;
    float leftGain, rightGain; // output / input once settled, after the cross-feed
};

class OutputAmpGains : public testing::TestWithParam<Setting>
{
};

// Gains on a constant input with constant modulators: the tremolo-off level is about 1.21 over
// the depth range, the tremolo's gain swings exponentially with the modulator, and unequal
// sides are narrowed by the cross-feed (left' = 0.81 L + 0.19 R, right' = 0.81 R + 0.19 left').
TEST_P(OutputAmpGains, SettleToTheGainLaw)
{
    const Setting s = GetParam();
    HarloweOutputAmp amp("HarloweOutAmp");
    amp.SetParameterValue(HarloweOutputAmp::kTremoloOnOff, s.onOff);
    amp.SetParameterValue(HarloweOutputAmp::kTremoloDepth, s.depth);
    amp.SetParameterValue(HarloweOutputAmp::kVolume, s.volume);
    ModuleRunner runner(amp, 3, 2, kBlock, kRate);
    const auto out = runner.Run({Signals::Constant(kLength, 0.5f), Signals::Constant(kLength, s.leftModulator),
                                 Signals::Constant(kLength, s.rightModulator)});
    EXPECT_NEAR(out[0].back() / 0.5f, s.leftGain, 0.01f);
    EXPECT_NEAR(out[1].back() / 0.5f, s.rightGain, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputAmpGains,
    testing::Values(Setting{0, 0, 1, 0, 0, 1.2132f, 1.2132f},        // off: 1.2619 x 1.176 / h(0.176)
                    Setting{0, 1, 1, 0.9f, -0.9f, 1.2125f, 1.2125f}, // off ignores the modulators; ~1.21 at any depth
                    Setting{0, 0.5f, 0.5f, 0, 0, 0.5914f, 0.5914f},   // 1.18 x volume at depth 0.5
                    Setting{0, 1, 0, 1, 1, 0.0f, 0.0f},              // volume 0 silences
                    Setting{1, 1, 1, -1, -1, 0.35f, 0.35f},          // depth 0.73: -1 gives 0.35
                    Setting{1, 1, 1, 0, 0, 0.76f, 0.76f},            // 0 gives 0.76
                    Setting{1, 1, 1, 1, 1, 2.14f, 2.14f},            // +1 gives 2.14
                    Setting{1, 1, 1, 1, -1, 1.800f, 0.627f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("on", p.onOff, "depth", p.depth, "volume", p.volume, "modulators", p.leftModulator, p.rightModulator); });       // sides cross-fed

TEST(HarloweOutputAmp, DepthTaper)
{
    EXPECT_NEAR(HarloweOutputAmp::ShapeDepth(0.0f), 0.176f, 1e-6f);
    EXPECT_NEAR(HarloweOutputAmp::ShapeDepth(0.5f), 0.4f, 2e-3f);
    EXPECT_NEAR(HarloweOutputAmp::ShapeDepth(1.0f), 0.73f, 2e-3f);
}

// Switching the tremolo on fades over one block plus the 1 ms low-pass instead of stepping.
TEST(HarloweOutputAmp, SwitchingFades)
{
    HarloweOutputAmp amp("HarloweOutAmp");
    amp.SetParameterValue(HarloweOutputAmp::kTremoloDepth, 1.0f);
    ModuleRunner runner(amp, 3, 2, kBlock, kRate);
    for (unsigned k = 0; k < kBlock; ++k)
    {
        runner.Input(0)[k] = 1.0f;
        runner.Input(1)[k] = -1.0f;
        runner.Input(2)[k] = -1.0f;
    }
    for (int b = 0; b < 10; ++b)
        runner.RunBlock(kBlock);
    const float before = runner.Output(0)[kBlock - 1];
    amp.SetParameterNormalized(HarloweOutputAmp::kTremoloOnOff, 1.0f);
    std::vector<float> after;
    for (int b = 0; b < 10; ++b)
    {
        runner.RunBlock(kBlock);
        after.insert(after.end(), runner.Output(0), runner.Output(0) + kBlock);
    }
    float largestStep = std::fabs(after[0] - before);
    for (std::size_t i = 1; i < after.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(after[i] - after[i - 1]));
    EXPECT_LT(largestStep, 0.05f * std::fabs(before - after.back()));
    EXPECT_NEAR(after.back(), 0.35f, 0.01f);
}

// The owner stops rendering the tremolo waves while the amplifier says they are unheard: only
// with the switch off and settled, never in a block that switches it on or while it fades out;
// and then the modulator inputs' values change no output bit.
TEST(HarloweOutputAmp, TremoloIsUnheardOnlyWhileSwitchedOffAndSettled)
{
    HarloweOutputAmp amp("HarloweOutAmp"), other("HarloweOutAmp");
    ModuleRunner runner(amp, 3, 2, kBlock, kRate), otherRunner(other, 3, 2, kBlock, kRate);
    const auto noise = Signals::Noise(kBlock, 9);
    for (unsigned k = 0; k < kBlock; ++k)
    {
        runner.Input(0)[k] = otherRunner.Input(0)[k] = noise[k];
        runner.Input(1)[k] = runner.Input(2)[k] = 0.9f;
        otherRunner.Input(1)[k] = otherRunner.Input(2)[k] = -0.7f;
    }
    EXPECT_TRUE(amp.IsTremoloUnheard()) << "fresh";
    int differingBits = 0;
    for (int block = 0; block < 5; ++block)
    {
        runner.RunBlock(kBlock);
        otherRunner.RunBlock(kBlock);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned k = 0; k < kBlock; ++k)
                differingBits += runner.Output(c)[k] != otherRunner.Output(c)[k] ? 1 : 0;
    }
    EXPECT_EQ(differingBits, 0) << "modulators heard while the tremolo is off";

    amp.SetParameterNormalized(HarloweOutputAmp::kTremoloOnOff, 1.0f);
    EXPECT_FALSE(amp.IsTremoloUnheard()) << "switched on, before the block";
    runner.RunBlock(kBlock);
    EXPECT_FALSE(amp.IsTremoloUnheard()) << "on";
    amp.SetParameterNormalized(HarloweOutputAmp::kTremoloOnOff, 0.0f);
    runner.RunBlock(kBlock);
    EXPECT_FALSE(amp.IsTremoloUnheard()) << "fading out";
    bool settled = false;
    for (int block = 0; block < 100 && !settled; ++block)
    {
        runner.RunBlock(kBlock);
        settled = amp.IsTremoloUnheard();
    }
    EXPECT_TRUE(settled) << "off again";
}

// Both paths of a block: sound through the gain law and silence (skipped).
TEST(HarloweOutputAmp, ProcessesWithoutAllocating)
{
    HarloweOutputAmp amp("HarloweOutAmp");
    ModuleRunner runner(amp, 3, 2, kBlock, kRate);
    const auto noise = Signals::Noise(kBlock, 5);
    runner.RunBlock(kBlock);
    Quorvel::test::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        amp.SetParameterNormalized(HarloweOutputAmp::kTremoloOnOff, static_cast<float>(block % 2));
        amp.SetParameterNormalized(HarloweOutputAmp::kTremoloDepth, (block % 5) / 5.0f);
        if (block % 3 == 0)
            std::fill(runner.Input(0), runner.Input(0) + kBlock, 0.0f);
        else
            std::copy(noise.begin(), noise.end(), runner.Input(0));
        runner.RunBlock(kBlock);
    }
    amp.ResetModule(true);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
