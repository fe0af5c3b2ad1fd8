#include "engine/modules/ContainerTable.h"
#include "engine/modules/effects/ModulationMeasures.h"
#include "engine/modules/effects/Phaser.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace Quorvel::test {
namespace {

using dsp::LFO;
using dsp::Phaser;

TEST(Phaser, FlatIndicesFollowTheContainerTable)
{
    Phaser phaser;
    engine::test::ExpectMatchesRow(phaser, Phaser::NumParams, phaser.GetParameterCount(), "Phaser");
}

TEST(Phaser, ThirtyHertzAt44100GivesTheBilinearAllPassCoefficient)
{
    EXPECT_NEAR(Phaser::AllPassCoefficient(30.0f, 44100.0f), (88200.0 - 188.496) / (88200.0 + 188.496), 1e-6);
    EXPECT_NEAR(Phaser::AllPassCoefficient(30.0f, 44100.0f), 0.99573, 1e-5);
}

// |1 + c H(f)^N| / 2 for the static chain, H the stage y = a y1 - a x + x1.
double ExpectedGain(double a, int poles, double frequency, double rate, double compensation)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * frequency / rate);
    const std::complex<double> h = (-a + z1) / (1.0 - a * z1);
    return std::abs(1.0 + compensation * std::pow(h, poles)) / 2.0;
}

struct ResponseCase
{
    float freq;
    float poles;
    double rate;
};

class PhaserResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// "Gain" 1, no feedback, no sweep: (in + 1.05925 x chain(in)) / 2 with notches where the chain
// turns by an odd multiple of 180 degrees. Measured with sines across the band.
TEST_P(PhaserResponse, StaticChainMatchesTheAllPassPrototype)
{
    const auto c = GetParam();
    const double a = (2.0 * c.rate - 2.0 * M_PI * c.freq) / (2.0 * c.rate + 2.0 * M_PI * c.freq);
    const std::size_t length = 1 << 16, settle = 16384;
    for (const double wanted : {0.5 * c.freq, 1.0 * c.freq, 2.0 * c.freq, 5.0 * c.freq, 3000.0})
    {
        const double f = Spectrum::BinCentred(wanted, length, c.rate);
        Phaser phaser;
        phaser.SetParameterValue(Phaser::kGain, 1.0f);
        phaser.SetParameterValue(Phaser::kFreq, c.freq);
        phaser.SetParameterValue(Phaser::kNPoles, c.poles);
        ModuleRunner runner(phaser, 6, 2, 64, static_cast<float>(c.rate));
        AudioInputsOnly(runner, 6);
        const auto in = Signals::Sine(length + settle, f, c.rate, 0.5);
        const auto out = runner.Run({in, in});
        const double measured = Spectrum(out[0].data() + settle, length, c.rate).Magnitude(f) / 0.5;
        const double expected = ExpectedGain(a, static_cast<int>(c.poles), f, c.rate, 1.05925);
        EXPECT_NEAR(measured, expected, 0.01 + 0.01 * expected) << "freq " << c.freq << " poles " << c.poles << " at " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, PhaserResponse,
                         ::testing::Values(ResponseCase{30.0f, 2.0f, 44100.0}, ResponseCase{1000.0f, 4.0f, 48000.0},
                                           ResponseCase{400.0f, 12.0f, 96000.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.freq, "Hz", p.poles, "poles_at", p.rate); });

TEST(Phaser, ZeroGainReturnsTheInputExactlyWhateverTheSweep)
{
    Phaser phaser;
    phaser.SetParameterValue(Phaser::kFeedback, 0.9f);
    phaser.SetParameterValue(Phaser::kLFOAmount, 1.0f);
    phaser.SetParameterValue(LFO::kRateUnSynced, 5.0f);
    ModuleRunner runner(phaser, 6, 2, 64, 44100.0f);
    const auto in = Signals::Noise(8192, 5, 0.9);
    const auto out = runner.Run({in, in});
    EXPECT_EQ(out[0], in);
    EXPECT_EQ(out[1], in);
}

// Feedback plain values beyond the table's end (set directly) read the table's last entry and
// keep the loop below 1: the same sound as the largest feedback the range allows.
TEST(Phaser, FeedbackBeyondTheRangeActsAsItsMaximum)
{
    auto render = [](float feedback) {
        Phaser phaser;
        phaser.SetParameterValue(Phaser::kGain, 1.0f);
        phaser.SetParameterValue(Phaser::kFreq, 800.0f);
        phaser.SetParameterValue(Phaser::kNPoles, 6.0f);
        phaser.SetParameterValue(Phaser::kFeedback, feedback);
        ModuleRunner runner(phaser, 6, 2, 64, 44100.0f);
        AudioInputsOnly(runner, 6);
        const auto in = Signals::Noise(22050, 6, 0.5);
        return runner.Run({in, in})[0];
    };
    const auto maximum = render(0.99f);
    const auto beyond = render(5.0f);
    EXPECT_TRUE(AllFinite(beyond));
    EXPECT_EQ(beyond, maximum);
    EXPECT_NEAR(Phaser::FeedbackCompensation(0.99f), 0.2873f, 1e-6f);
    EXPECT_NEAR(Phaser::FeedbackCompensation(5.0f), 0.2873f, 1e-6f);
    EXPECT_NEAR(Phaser::FeedbackCompensation(-1.0f), 1.05925f, 1e-6f);
}

// With "Stereo" at 180 degrees the LFO sweeps the sides apart; with "LFOAmount" 0 both sides
// use the static coefficient and stay identical.
TEST(Phaser, LfoSweepsTheSidesApartOnlyWhenItHasDepth)
{
    for (const float amount : {0.0f, 1.0f})
    {
        Phaser phaser;
        phaser.SetParameterValue(Phaser::kGain, 1.0f);
        phaser.SetParameterValue(Phaser::kFreq, 500.0f);
        phaser.SetParameterValue(Phaser::kNPoles, 4.0f);
        phaser.SetParameterValue(Phaser::kStereo, 180.0f);
        phaser.SetParameterValue(Phaser::kLFOAmount, amount);
        phaser.SetParameterValue(LFO::kRateUnSynced, 2.0f);
        ModuleRunner runner(phaser, 6, 2, 64, 44100.0f);
        AudioInputsOnly(runner, 6);
        const auto in = Signals::Noise(44100, 7, 0.5);
        const auto out = runner.Run({in, in});
        if (amount == 0.0f)
            EXPECT_EQ(out[0], out[1]);
        else
        {
            std::vector<float> difference(out[0].size());
            for (std::size_t i = 0; i < difference.size(); ++i)
                difference[i] = out[0][i] - out[1][i];
            EXPECT_GT(Rms(difference), 0.05);
        }
    }
}

// Modulation input 5 adds to the normalized "Freq": 0.8 + 0.5 is clamped to 1, i.e. 15 kHz.
TEST(Phaser, ExternalSweepInputIsClampedToTheTopOfTheRange)
{
    const auto in = Signals::Noise(8192, 8, 0.5);
    Phaser modulated, reference;
    for (Phaser* p : {&modulated, &reference})
    {
        p->SetParameterValue(Phaser::kGain, 1.0f);
        p->SetParameterValue(Phaser::kNPoles, 4.0f);
    }
    modulated.SetParameterNormalized(Phaser::kFreq, 0.8f);
    reference.SetParameterValue(Phaser::kFreq, 15000.0f);
    ModuleRunner a(modulated, 6, 2, 64, 44100.0f), b(reference, 6, 2, 64, 44100.0f);
    AudioInputsOnly(a, 6);
    AudioInputsOnly(b, 6);
    a.SetInputActive(5, true);
    const std::vector<float> silence(in.size(), 0.0f), half(in.size(), 0.5f);
    const auto outA = a.Run({in, in, silence, silence, silence, half});
    const auto outB = b.Run({in, in});
    // The coefficient glides from the static one in the first milliseconds; compare after it.
    double largest = 0.0;
    for (std::size_t i = 4096; i < in.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(outA[0][i] - outB[0][i])));
    EXPECT_LT(largest, 1e-4);
}

// An owner with fewer channels: two inputs (no LFO, gain or sweep inputs) and one output. The
// left channel is the same as in a full layout and nothing is written beyond the output given.
TEST(Phaser, RunsWithAudioChannelsOnlyAndASingleOutput)
{
    const auto in = Signals::Noise(8192, 9, 0.5);
    Phaser full, narrow;
    for (Phaser* p : {&full, &narrow})
    {
        p->SetParameterValue(Phaser::kGain, 1.0f);
        p->SetParameterValue(Phaser::kLFOAmount, 0.7f);
        p->SetParameterValue(LFO::kRateUnSynced, 3.0f);
        p->SetParameterValue(Phaser::kFeedback, 0.5f);
    }
    ModuleRunner a(full, 6, 2, 64, 44100.0f), b(narrow, 2, 1, 64, 44100.0f);
    AudioInputsOnly(a, 6);
    const auto outA = a.Run({in, in});
    const auto outB = b.Run({in, in});
    EXPECT_EQ(outA[0], outB[0]);
}

} // namespace
} // namespace Quorvel::test
