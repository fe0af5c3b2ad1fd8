#include "engine/modules/effects/PolySinCos.h"
#include "engine/modules/effects/Reverb.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::Reverb;
constexpr unsigned kBlock = 64;

// The pedal with every modulation input disconnected.
std::unique_ptr<ModuleRunner> Connect(Reverb& reverb, float rate, unsigned block = kBlock)
{
    auto runner = std::make_unique<ModuleRunner>(reverb, 11, 2, block, rate);
    for (unsigned i = 2; i < 11; ++i)
        runner->SetInputActive(i, false);
    return runner;
}

TEST(PolyTrig, SineAndCosineFollowTheLibraryOverSeveralTurns)
{
    double worst = 0.0;
    for (double x = -20.0; x <= 20.0; x += 0.0007)
    {
        const auto f = static_cast<float>(x);
        worst = std::max(worst, std::fabs(dsp::PolySin(f) - std::sin(static_cast<double>(f))));
        worst = std::max(worst, std::fabs(dsp::PolyCos(f) - std::cos(static_cast<double>(f))));
    }
    EXPECT_LT(worst, 4e-7);
}

// The four-lane sine and cosine are the scalar ones in every lane, bit for bit: both signs, every
// octant, the octant edges (where the rounding picks the polynomial) and the turns the modulators
// reach.
TEST(PolyTrig, FourLaneFormsAreTheScalarFormsInEveryLane)
{
    std::vector<float> angles = {0.0f, -0.0f, 1e-30f, -1e-30f, 6.2831855f, -6.2831855f, 100.0f, -8000.0f};
    for (int octant = -40; octant <= 40; ++octant)
        for (float nudge : {-1e-6f, 0.0f, 1e-6f})
            angles.push_back(static_cast<float>(octant) * 0.78539816f + nudge);
    for (double x = -20.0; x <= 20.0; x += 0.00131)
        angles.push_back(static_cast<float>(x));
    while (angles.size() % 4 != 0)
        angles.push_back(0.5f);
    int mismatches = 0;
    for (std::size_t i = 0; i < angles.size(); i += 4)
    {
        const dsp::PolyLanes x{angles[i], angles[i + 1], angles[i + 2], angles[i + 3]};
        const dsp::PolyLanes sines = dsp::PolySin4(x), cosines = dsp::PolyCos4(x);
        for (int k = 0; k < 4; ++k)
        {
            const float sine = dsp::PolySin(angles[i + k]), cosine = dsp::PolyCos(angles[i + k]);
            mismatches += std::memcmp(&sine, &sines[k], sizeof sine) != 0 ? 1 : 0;
            mismatches += std::memcmp(&cosine, &cosines[k], sizeof cosine) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Reverb, DefaultsGiveAnOpenBandHalfWetAndUnityGain)
{
    Reverb reverb;
    EXPECT_NEAR(reverb.GetParameterValue(Reverb::kLPBandWith), 19940.0f, 10.0f);
    EXPECT_NEAR(reverb.GetParameterValue(Reverb::kHPBandWith), 30.07f, 0.01f);
    EXPECT_FLOAT_EQ(reverb.GetParameterValue(Reverb::kWet), 0.5f);
    EXPECT_FLOAT_EQ(reverb.GetParameterValue(Reverb::kOutputGain), 0.0f);
    EXPECT_FLOAT_EQ(reverb.GetParameterValue(Reverb::kMSMix), 0.5f);
}

// Ids 0 .. 12 are the plate's; its fourteenth parameter is not reachable and the pedal's own
// follow directly.
TEST(Reverb, FlatIndicesExposeThirteenPlateParametersThenTheOwnFive)
{
    Reverb reverb;
    auto name = [&](unsigned index) {
        char text[128];
        dsp::ParamNameBuffer buffer(text, sizeof text);
        reverb.GetParameterName(index, buffer);
        return std::string(buffer.View());
    };
    EXPECT_EQ(name(0), "Reverb_DattorroCore_Predelay");
    EXPECT_EQ(name(12), "Reverb_DattorroCore_Freeze");
    EXPECT_EQ(name(13), "Reverb_LPBandWith");
    EXPECT_EQ(name(17), "Reverb_MSMix");
    EXPECT_EQ(reverb.GetParameterCount(), 18u);

    reverb.SetParameterNormalized(12, 1.0f);
    EXPECT_EQ(reverb.Plate().GetParameterNormalized(dsp::DattorroCore::kFreeze), 1.0f);
    reverb.SetParameterNormalized(15, 0.25f);
    EXPECT_EQ(reverb.GetParameterNormalized(Reverb::kWet), 0.25f);
    EXPECT_EQ(reverb.Plate().GetParameterNormalized(dsp::DattorroCore::kInterpType), 0.0f);
}

TEST(Reverb, WetZeroReturnsTheDryInputExactly)
{
    Reverb reverb;
    reverb.SetParameterNormalized(Reverb::kWet, 0.0f);
    auto runner = Connect(reverb, 44100.0f);
    const auto left = Signals::Noise(8192, 1, 0.8), right = Signals::Sine(8192, 440.0, 44100.0, 0.8);
    const auto out = runner->Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// Equal-power crossfade: at 0.5 both parts at cos(pi/4), so the half-wet output is
// 0.7071 x (dry + the fully wet output).
TEST(Reverb, HalfWetIsTheEqualPowerSumOfDryAndFullyWet)
{
    const auto left = Signals::Noise(16384, 2, 0.5), right = Signals::Noise(16384, 3, 0.5);
    auto render = [&](float wet) {
        Reverb reverb;
        reverb.SetParameterNormalized(Reverb::kWet, wet);
        auto runner = Connect(reverb, 48000.0f);
        return runner->Run({left, right});
    };
    const auto full = render(1.0f);
    const auto half = render(0.5f);
    ASSERT_GT(Rms(full[0], 4096), 1e-3);
    for (std::size_t i = 0; i < left.size(); i += 13)
    {
        EXPECT_NEAR(half[0][i], 0.70710678f * (left[i] + full[0][i]), 2e-5) << i;
        EXPECT_NEAR(half[1][i], 0.70710678f * (right[i] + full[1][i]), 2e-5) << i;
    }
}

TEST(Reverb, MidSideZeroGivesIdenticalSides)
{
    Reverb reverb;
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    reverb.SetParameterValue(Reverb::kMSMix, 0.0f);
    auto runner = Connect(reverb, 44100.0f);
    const auto in = Signals::Noise(8192, 4, 0.5);
    const auto out = runner->Run({in, in});
    ASSERT_GT(Rms(out[0], 2048), 1e-3);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[0][i], out[1][i], 1e-6) << i;

    Reverb wide;
    wide.SetParameterNormalized(Reverb::kWet, 1.0f);
    auto wideRunner = Connect(wide, 44100.0f);
    const auto stereo = wideRunner->Run({in, in});
    double difference = 0.0;
    for (std::size_t i = 2048; i < in.size(); ++i)
        difference += std::fabs(stereo[0][i] - stereo[1][i]);
    EXPECT_GT(difference, 1.0); // the plate's own stereo image
}

// Below 40 kHz the default low-pass cutoff lies above Nyquist; a rate of 0 runs everything at
// the plate's reference rate. Both must stay stable.
TEST(Reverb, RateZeroRunsAtTheReferenceRateAndStaysStable)
{
    const auto in = Signals::Noise(8192, 5, 0.5);
    auto render = [&](float rate) {
        Reverb reverb;
        reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
        auto runner = Connect(reverb, rate);
        return runner->Run({in, in});
    };
    const auto atZero = render(0.0f);
    EXPECT_TRUE(AllFinite(atZero[0]));
    EXPECT_LT(Peak(atZero[0]), 4.0);
    EXPECT_EQ(atZero, render(29761.0f));
    const auto at32k = render(32000.0f);
    EXPECT_TRUE(AllFinite(at32k[0]));
    EXPECT_LT(Peak(at32k[0]), 4.0);
}

// The plate hears the input through a first-order low-pass and high-pass: a tone at a corner
// reaches the return 3 dB down against the default open band, a decade beyond it about 20 dB.
TEST(Reverb, InputFiltersBandLimitWhatReachesThePlate)
{
    struct Case
    {
        unsigned index;
        float cutoff;
        double tone;
        double expectedDb;
    };
    const Case cases[] = {
        {Reverb::kLPBandWith, 1000.0f, 1000.0, -3.01},
        {Reverb::kLPBandWith, 400.0f, 4000.0, -20.0},
        {Reverb::kHPBandWith, 2000.0f, 2000.0, -3.01},
        {Reverb::kHPBandWith, 3000.0f, 300.0, -20.0},
    };
    const float rate = 48000.0f;
    for (const auto& c : cases)
    {
        auto level = [&](bool filtered) {
            Reverb reverb;
            reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
            if (filtered)
                reverb.SetParameterValue(c.index, c.cutoff);
            auto runner = Connect(reverb, rate);
            const auto tone = Signals::Sine(2 * static_cast<std::size_t>(rate), c.tone, rate, 0.5);
            const auto out = runner->Run({tone, tone});
            return Rms(out[0], static_cast<std::size_t>(rate)) + Rms(out[1], static_cast<std::size_t>(rate));
        };
        EXPECT_NEAR(ToDb(level(true) / level(false)), c.expectedDb, 0.4) << c.index << " " << c.cutoff;
    }
}

// Treble reaching the plate, with the low-pass cutoff pulled down by its modulation input for a
// while: after the input is disconnected the filter is back at the parameter's cutoff, though
// the parameter never changed.
TEST(Reverb, DisconnectingTheLowPassModulationRestoresTheCutoff)
{
    const float rate = 48000.0f;
    const double f = Spectrum::BinCentred(9000.0, 8192, rate);
    const auto tone = Signals::Sine(8192, f, rate, 0.5);
    auto setUp = [&](Reverb& reverb) {
        reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
        reverb.SetParameterNormalized(dsp::DattorroCore::kDecay, 0.0f);
        return Connect(reverb, rate);
    };
    Reverb plain, modulated;
    auto plainRunner = setUp(plain);
    auto modulatedRunner = setUp(modulated);
    const std::vector<float> none;
    modulatedRunner->SetInputActive(3, true);
    const auto pulled = modulatedRunner->Run({tone, tone, none, Signals::Constant(8192, -0.6f)});
    const auto reference = plainRunner->Run({tone, tone});
    EXPECT_LT(Rms(pulled[0], 4096), 0.3 * Rms(reference[0], 4096));

    // Long enough for the plate's paths to fill with the unfiltered tone.
    modulatedRunner->SetInputActive(3, false);
    const auto longTone = Signals::Sine(6 * 8192, f, rate, 0.5);
    const auto after = modulatedRunner->Run({longTone, longTone, none, Signals::Constant(longTone.size(), -0.6f)});
    const auto referenceAfter = plainRunner->Run({longTone, longTone});
    EXPECT_NEAR(ToDb(Rms(after[0], 5 * 8192) / Rms(referenceAfter[0], 5 * 8192)), 0.0, 0.5);
}

// The output gain moves once per block (2 ms settle time): constant inside each block, a few
// blocks to arrive.
TEST(Reverb, OutputGainStepsPerBlockAndArrivesWithinAFewBlocks)
{
    const float rate = 48000.0f;
    Reverb reverb;
    reverb.SetParameterNormalized(Reverb::kWet, 0.0f);
    auto runner = Connect(reverb, rate);
    const auto in = Signals::Constant(16 * kBlock, 0.25f);
    runner->Run({in, in});
    reverb.SetParameterValue(Reverb::kOutputGain, 6.0206f); // x 2
    const auto out = runner->Run({in, in});
    double previous = 1.0;
    for (unsigned b = 0; b < 16; ++b)
    {
        const double gain = out[0][b * kBlock] / 0.25;
        for (unsigned i = 1; i < kBlock; ++i)
            ASSERT_EQ(out[0][b * kBlock + i], out[0][b * kBlock]) << "block " << b;
        EXPECT_GE(gain, previous);
        previous = gain;
        if (b == 0)
        {
            EXPECT_LT(gain, 1.999);
        }
    }
    EXPECT_NEAR(previous, 2.0, 1e-3);
}

TEST(Reverb, MonoSourceFeedsBothSides)
{
    const auto in = Signals::Noise(4096, 6, 0.4);
    Reverb stereo, mono;
    auto stereoRunner = Connect(stereo, 44100.0f);
    ModuleRunner monoRunner(mono, 1, 2, kBlock, 44100.0f);
    EXPECT_EQ(monoRunner.Run({in}), stereoRunner->Run({in, in}));
}

TEST(Reverb, SilenceInGivesSilenceOut)
{
    Reverb reverb;
    reverb.SetParameterNormalized(Reverb::kWet, 1.0f);
    auto runner = Connect(reverb, 96000.0f);
    const auto out = runner->Run({Signals::Silence(16384), Signals::Silence(16384)});
    EXPECT_EQ(Peak(out[0]), 0.0);
    EXPECT_EQ(Peak(out[1]), 0.0);
}

} // namespace
} // namespace Quorvel::test
