#include "engine/modules/ContainerTable.h"
#include "engine/modules/effects/ModulationMeasures.h"
#include "engine/modules/effects/StereoPan.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::LFO;
using dsp::StereoPan;

TEST(StereoPan, FlatIndicesFollowTheContainerTable)
{
    StereoPan pan;
    engine::test::ExpectMatchesRow(pan, StereoPan::NumParams, pan.GetParameterCount(), "StereoPan");
}

struct LawCase
{
    float mode, pan;
    double left, right; // gains on a constant input
};

class PanLaw : public ::testing::TestWithParam<LawCase>
{
};

TEST_P(PanLaw, StaticPanGivesTheLawsGains)
{
    const auto c = GetParam();
    StereoPan pan;
    pan.SetParameterValue(StereoPan::kPanMode, c.mode);
    pan.SetParameterValue(StereoPan::kPan, c.pan);
    ModuleRunner runner(pan, 5, 2, 64, 48000.0f);
    AudioInputsOnly(runner, 5);
    const auto one = Signals::Constant(4800, 1.0f);
    const auto out = runner.Run({one, one});
    EXPECT_NEAR(out[0].back(), c.left, 1e-4);
    EXPECT_NEAR(out[1].back(), c.right, 1e-4);
}

const double kSineHalf = std::sin(M_PI / 8.0) / std::sin(3.0 * M_PI / 8.0); // 0.414

INSTANTIATE_TEST_SUITE_P(Laws, PanLaw,
                         ::testing::Values(LawCase{0.0f, 0.0f, 1.0, 1.0}, LawCase{1.0f, 0.0f, 1.0, 1.0},
                                           LawCase{0.0f, 1.0f, 0.0, 2.0}, LawCase{1.0f, 1.0f, 0.0, 1.0},
                                           LawCase{0.0f, 0.5f, 0.5, 1.5}, LawCase{1.0f, 0.5f, kSineHalf, 1.0},
                                           LawCase{1.0f, -0.5f, 1.0, kSineHalf}, LawCase{0.0f, -1.0f, 2.0, 0.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("mode", p.mode, "pan", p.pan); });

// With the LFO's two outputs 180 degrees apart, the linear law's two gains always add up to 2,
// and "Invert" mirrors each side's swing around 1.
TEST(StereoPan, LinearSwingMovesTheSidesInOppositeDirections)
{
    auto render = [](float invert) {
        StereoPan pan;
        pan.SetParameterValue(StereoPan::kAmount, 1.0f);
        pan.SetParameterValue(StereoPan::kInvert, invert);
        pan.SetParameterValue(LFO::kRateUnSynced, 2.0f);
        ModuleRunner runner(pan, 5, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 5);
        const auto one = Signals::Constant(48000, 1.0f);
        return runner.Run({one, one});
    };
    const auto plain = render(0.0f), inverted = render(1.0f);
    double low = 2.0, high = 0.0;
    for (std::size_t i = 4800; i < plain[0].size(); ++i)
    {
        ASSERT_NEAR(plain[0][i] + plain[1][i], 2.0f, 1e-5f) << i;
        ASSERT_NEAR(plain[0][i] + inverted[0][i], 2.0f, 1e-5f) << i;
        low = std::min(low, static_cast<double>(plain[0][i]));
        high = std::max(high, static_cast<double>(plain[0][i]));
    }
    EXPECT_LT(low, 0.05); // a full swing: 0 to 2
    EXPECT_GT(high, 1.95);
}

// At full pan the swing is multiplied by 1 - |pan| = 0: the LFO has no effect.
TEST(StereoPan, FullPanSilencesTheSwing)
{
    for (const float mode : {0.0f, 1.0f})
    {
        StereoPan pan;
        pan.SetParameterValue(StereoPan::kAmount, 1.0f);
        pan.SetParameterValue(StereoPan::kPan, 1.0f);
        pan.SetParameterValue(StereoPan::kPanMode, mode);
        pan.SetParameterValue(LFO::kRateUnSynced, 3.0f);
        ModuleRunner runner(pan, 5, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 5);
        const auto one = Signals::Constant(24000, 1.0f);
        const auto out = runner.Run({one, one});
        for (std::size_t i = 4800; i < out[0].size(); ++i)
        {
            ASSERT_NEAR(out[0][i], 0.0f, 1e-6f) << i;
            ASSERT_NEAR(out[1][i], mode < 0.5f ? 2.0f : 1.0f, 1e-5f) << i;
        }
    }
}

// "LoMono": the band below the crossover reaches both sides as half the sum of the two input
// bands, unpanned; the band above follows the pan.
TEST(StereoPan, LowBandStaysCentredWhateverThePan)
{
    const double rate = 48000.0;
    const std::size_t length = 1 << 16, settle = 9600;
    const double low = Spectrum::BinCentred(40.0, length, rate), high = Spectrum::BinCentred(2000.0, length, rate);
    auto left = Signals::Sine(length + settle, low, rate, 0.4), right = Signals::Sine(length + settle, low, rate, 0.2);
    const auto highTone = Signals::Sine(length + settle, high, rate, 0.3);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] += highTone[i];
        right[i] += highTone[i];
    }
    StereoPan pan;
    pan.SetParameterValue(StereoPan::kLoMono, 1.0f);
    pan.SetParameterValue(StereoPan::kLoMonoCutoff, 150.0f);
    pan.SetParameterValue(StereoPan::kPan, 1.0f);
    ModuleRunner runner(pan, 5, 2, 64, static_cast<float>(rate));
    AudioInputsOnly(runner, 5);
    const auto out = runner.Run({left, right});
    const Spectrum l(out[0].data() + settle, length, rate), r(out[1].data() + settle, length, rate);
    EXPECT_NEAR(l.Magnitude(low), 0.3, 0.01);  // (0.4 + 0.2) / 2 on both sides
    EXPECT_NEAR(r.Magnitude(low), 0.3, 0.01);
    EXPECT_LT(l.Magnitude(high), 0.003);       // panned hard right
    EXPECT_NEAR(r.Magnitude(high), 0.6, 0.01); // the linear law doubles it
}

// A mono owner: one input, one output. The single output gets the left law, and the right
// channel is neither read nor written.
TEST(StereoPan, MonoOwnerGetsTheLeftSide)
{
    StereoPan pan;
    pan.SetParameterValue(StereoPan::kPan, 0.5f);
    ModuleRunner runner(pan, 1, 1, 64, 48000.0f);
    const auto out = runner.Run({Signals::Constant(4800, 1.0f)});
    EXPECT_NEAR(out[0].back(), 0.5f, 1e-4f);
}

} // namespace
} // namespace Quorvel::test
