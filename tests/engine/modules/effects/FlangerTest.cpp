#include "engine/modules/ContainerTable.h"
#include "engine/modules/effects/Flanger.h"
#include "engine/modules/effects/ModulationMeasures.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::Chorus;
using dsp::Flanger;

// One voice heard alone through the flanger: wet only, no feedback, wet filters off.
void WetOnly(Flanger& flanger)
{
    flanger.SetParameterValue(Chorus::kDryWet, 1.0f);
    flanger.SetParameterValue(Chorus::kFeedback, 0.0f);
    flanger.SetParameterNormalized(Chorus::kLPFOn, 0.0f);
    flanger.SetParameterNormalized(Chorus::kHPFOn, 0.0f);
}

TEST(Flanger, FlatIndicesFollowTheContainerTable)
{
    Flanger flanger;
    engine::test::ExpectMatchesRow(flanger, Flanger::NumParams, flanger.GetParameterCount(), "Flanger");
}

struct SweepCase
{
    float minimumMs, depthMs, rate;
    double lowMs, highMs; // the sweep's ends
};

class FlangerSweep : public ::testing::TestWithParam<SweepCase>
{
};

// Impulses every 1024 samples over two LFO cycles: the delays they come back with span
// m to m + 2d milliseconds.
TEST_P(FlangerSweep, DelaySweepsFromTheMinimumOverTwiceTheDepth)
{
    const auto c = GetParam();
    Flanger flanger;
    WetOnly(flanger);
    flanger.SetParameterValue(Flanger::kMinDelay, c.minimumMs);
    flanger.SetParameterValue(Flanger::kDepthFlanger, c.depthMs);
    flanger.SetParameterValue(Chorus::kFreq, 1.0f);
    ModuleRunner runner(flanger, 5, 2, 64, c.rate);
    AudioInputsOnly(runner, 5);
    const std::size_t spacing = 1024, settle = static_cast<std::size_t>(c.rate); // smoothers settle
    const std::size_t length = settle + 2 * static_cast<std::size_t>(c.rate);
    std::vector<float> in(length, 0.0f);
    for (std::size_t i = settle; i + spacing <= length; i += spacing)
        in[i] = 1.0f;
    const auto out = runner.Run({in});
    double low = 1e9, high = 0.0;
    for (std::size_t i = settle; i + spacing <= length; i += spacing)
    {
        const double ms = Centroid(out[0], i, i + spacing) * 1000.0 / c.rate;
        low = std::min(low, ms);
        high = std::max(high, ms);
    }
    const double tolerance = 1.5 * 1000.0 / c.rate; // the LFO is sampled, not swept continuously
    EXPECT_NEAR(low, c.lowMs, tolerance);
    EXPECT_NEAR(high, c.highMs, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, FlangerSweep,
                         ::testing::Values(SweepCase{0.5f, 1.0f, 44100.0f, 0.5, 2.5},
                                           SweepCase{1.0f, 0.5f, 48000.0f, 1.0, 2.0},
                                           SweepCase{0.2f, 1.0f, 96000.0f, 0.2, 2.2},
                                           // Depth 44.1 samples exceeds delay - 2: limited to it, so
                                           // the sweep runs from 2 samples to 2 x 44.1 - 2.
                                           SweepCase{0.0f, 1.0f, 44100.0f, 2.0 / 44.1, 86.2 / 44.1}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("minimum", p.minimumMs, "depth", p.depthMs, "at", p.rate); });

TEST(Flanger, ZeroDelayAndDepthLeaveTheChorusFloorOfTwoSamples)
{
    Flanger flanger;
    WetOnly(flanger);
    ModuleRunner runner(flanger, 5, 2, 64, 44100.0f);
    AudioInputsOnly(runner, 5);
    const auto out = runner.Run({Signals::Impulse(20000, 16000)});
    EXPECT_NEAR(Centroid(out[0], 16000, 20000), 2.0, 0.01);
}

TEST(Flanger, StartsFullyDryWithBothWetFiltersOn)
{
    Flanger flanger;
    EXPECT_EQ(flanger.GetChorus().GetParameterValue(Chorus::kDryWet), 0.0f);
    EXPECT_EQ(flanger.GetParameterNormalized(Chorus::kLPFOn), 1.0f);
    EXPECT_EQ(flanger.GetParameterNormalized(Chorus::kHPFOn), 1.0f);
    EXPECT_EQ(flanger.GetChorus().GetParameterValue(Chorus::kFeedback), -1.0f);
    ModuleRunner runner(flanger, 5, 2, 64, 44100.0f);
    AudioInputsOnly(runner, 5);
    const auto in = Signals::Noise(4096, 2, 0.7);
    const auto out = runner.Run({in, in});
    EXPECT_EQ(out[0], in);
    EXPECT_EQ(out[1], in);
}

// "Voices" reaches 8 on the flanger, but the chorus holds three voices: 4 to 8 sound as 3, and
// a plain 0 set directly as one voice.
TEST(Flanger, VoicesBeyondTheChorusVoicesSoundAsThree)
{
    auto render = [](float voices) {
        Flanger flanger;
        flanger.SetParameterValue(Chorus::kDryWet, 0.7f);
        flanger.SetParameterValue(Flanger::kMinDelay, 0.5f);
        flanger.SetParameterValue(Flanger::kDepthFlanger, 1.0f);
        flanger.SetParameterNormalized(Chorus::kLPFOn, 0.0f);
        flanger.SetParameterValue(Chorus::kVoices, voices);
        ModuleRunner runner(flanger, 5, 2, 64, 44100.0f);
        AudioInputsOnly(runner, 5);
        auto out = runner.Run({Signals::Noise(8192, 8, 0.5)})[0];
        EXPECT_EQ(flanger.GetChorus().GetVoiceCount(), std::clamp(static_cast<unsigned>(voices), 1u, 3u));
        return out;
    };
    const auto three = render(3.0f);
    EXPECT_TRUE(AllFinite(three));
    EXPECT_EQ(render(8.0f), three);
    EXPECT_EQ(render(5.0f), three);
    const auto none = render(0.0f);
    EXPECT_TRUE(AllFinite(none));
    EXPECT_EQ(none, render(1.0f));
}

} // namespace
} // namespace Quorvel::test
