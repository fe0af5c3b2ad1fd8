#include "engine/modules/effects/BitCrusher.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::BitCrusher;

TEST(BitCrusher, QuantizerPlacesLevelsAtBinCentresWithADeadZone)
{
    struct Case
    {
        float v, bits, expected;
    };
    const Case cases[] = {
        {0.5f, 3.0f, 0.625f},      {-0.5f, 3.0f, -0.625f},   {0.1f, 3.0f, 0.125f},
        {0.003f, 8.0f, 0.0f},      {-0.0039f, 6.0f, 0.0f},   {0.00001f, 16.0f, 0.0f},
        {0.2f, 1.5f, 0.35355339f}, {0.9f, 1.5f, 1.0606602f}, // clamped later by the module
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BitCrusher::Quantize(c.v, c.bits), c.expected, 1e-6) << c.v << " at " << c.bits;
}

TEST(BitCrusher, SixteenBitsAtFullRateIsTheDcBlockedInputOnTheGrid)
{
    BitCrusher crusher;
    crusher.SetParameterNormalized(BitCrusher::kWet, 1.0f);
    EXPECT_FLOAT_EQ(crusher.GetParameterValue(BitCrusher::kBitdepth), 16.0f);
    ModuleRunner runner(crusher, 2, 2, 64, 44100.0f);
    const auto in = Signals::Sine(4096, 997.0, 44100.0, 0.7);
    const auto out = runner.Run({in, in});
    EXPECT_EQ(out[0][0], 0.0f); // the held value after a reset
    // First-order 10 Hz high-pass by the bilinear transform, in double.
    const double fs = 44100.0, w = 2 * M_PI * 10.0 / 2.0;
    const double b = fs / (fs + w), a = (w - fs) / (fs + w);
    double h = 0.0;
    for (std::size_t k = 0; k < in.size(); ++k)
    {
        const double u = b * in[k], dcBlocked = h + u;
        h = -(a * dcBlocked + u);
        if (k == 0)
            continue;
        ASSERT_NEAR(out[0][k], dcBlocked, 1.01 / 32768.0) << k; // half a step of 2^-15, plus rounding
        const double grid = out[0][k] * 32768.0 - 0.5;
        ASSERT_NEAR(grid, std::round(grid), 1e-3) << k;
    }
    EXPECT_EQ(out[1], out[0]);
}

TEST(BitCrusher, DownsampleHoldsEachSampleForItsPeriodOnBothChannelsAlike)
{
    BitCrusher crusher;
    crusher.SetParameterNormalized(BitCrusher::kWet, 1.0f);
    crusher.SetParameterValue(BitCrusher::kDownsample, 4.0f);
    crusher.SetParameterValue(BitCrusher::kMode, 1.0f);
    ModuleRunner runner(crusher, 2, 2, 64, 44100.0f);
    const auto in = Signals::Noise(4096, 2, 0.5);
    const auto out = runner.Run({in, in});
    std::size_t changes = 0;
    for (std::size_t k = 1; k < out[0].size(); ++k)
        if (out[0][k] != out[0][k - 1])
            ++changes;
    EXPECT_NEAR(static_cast<double>(changes), 4096.0 / 4.0, 4.0);
    EXPECT_EQ(out[1], out[0]); // no jitter: both channels sample at the same instants
}

TEST(BitCrusher, JitterMovesTheSamplingInstantsAndOutputStaysInRange)
{
    BitCrusher crusher;
    crusher.SetParameterNormalized(BitCrusher::kWet, 1.0f);
    crusher.SetParameterValue(BitCrusher::kDownsample, 6.0f);
    crusher.SetParameterValue(BitCrusher::kMode, 1.0f);
    crusher.SetParameterValue(BitCrusher::kJitter, 100.0f);
    crusher.SetParameterValue(BitCrusher::kJitterMode, 1.0f);
    crusher.SetParameterValue(BitCrusher::kBitdepth, 1.5f);
    ModuleRunner runner(crusher, 2, 2, 64, 44100.0f);
    const auto in = Signals::Sine(8192, 300.0, 44100.0, 1.0);
    const auto out = runner.Run({in, in});
    EXPECT_NE(out[1], out[0]);
    EXPECT_LE(Peak(out[0]), 1.0);
    EXPECT_LE(Peak(out[1]), 1.0);
}

TEST(BitCrusher, FeedbackRoutingNeedsItsChannels)
{
    BitCrusher crusher;
    crusher.SetParameterNormalized(BitCrusher::kWet, 1.0f);
    crusher.SetParameterNormalized(BitCrusher::kConfFeedbackOn, 1.0f);
    {
        ModuleRunner subset(crusher, 2, 2, 64, 44100.0f); // a wrapper with no returns and sends
        const auto out = subset.Run({Signals::Sine(512, 440.0, 44100.0, 0.5)});
        EXPECT_TRUE(AllFinite(out[0]));
    }
    ModuleRunner full(crusher, 10, 4, 64, 44100.0f);
    for (unsigned i = 2; i < 8; ++i)
        full.SetInputActive(i, false);
    std::vector<ModuleRunner::Signal> inputs(10, Signals::Silence(512));
    inputs[8] = Signals::Sine(512, 440.0, 44100.0, 0.5); // only the return carries a signal
    const auto out = full.Run(inputs);
    EXPECT_GT(Rms(out[0], 64), 0.2);
    EXPECT_EQ(out[2], out[0]); // the send is the crushed signal (wet 1, 0 dB staging)
}

} // namespace
} // namespace Quorvel::test
