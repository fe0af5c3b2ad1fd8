#include "engine/modules/effects/Waveshaper.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Quorvel::test {
namespace {

using dsp::Waveshaper;

constexpr double kRate = 48000.0;
constexpr std::size_t kLength = 32768;
constexpr std::size_t kSettle = 8192;

// Harmonic h (1-based) peak amplitude of curve(a sin t), by a dense sum in double.
double CurveHarmonic(const std::function<double(double)>& curve, double a, unsigned h)
{
    const int n = 1 << 14;
    double b = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / n;
        b += curve(a * std::sin(t)) * std::sin(h * t);
    }
    return std::fabs(2.0 * b / n);
}

double CubicClip(double v)
{
    return std::fabs(v) <= 1.0 ? 1.5 * v - 0.5 * v * v * v : (v > 0 ? 1.0 : -1.0);
}

struct Shaped
{
    std::vector<float> left, right;
};

Shaped RunShaper(float driveDb, float wet, float stereo, const std::vector<float>& in, float autoComp = 0.0f)
{
    Waveshaper shaper;
    shaper.SetParameterValue(Waveshaper::kDrive, driveDb);
    shaper.SetParameterValue(Waveshaper::kWet, wet);
    shaper.SetParameterNormalized(Waveshaper::kStereo, stereo);
    shaper.SetParameterNormalized(Waveshaper::kAutoComp, autoComp);
    ModuleRunner runner(shaper, 2, 2, 64, static_cast<float>(kRate));
    auto out = runner.Run({in, in});
    return {out[0], out[1]};
}

struct HarmonicCase
{
    double amplitude;
    float driveDb;
};

class WaveshaperHarmonics : public ::testing::TestWithParam<HarmonicCase>
{
};

// Soft region (cubic alone), edge of the knee and deep clipping: the low harmonics of the
// running module match the curve's own Fourier series.
TEST_P(WaveshaperHarmonics, MatchTheCurveEvaluatedInDouble)
{
    const auto [amplitude, driveDb] = GetParam();
    const double f = Spectrum::BinCentred(220.0, kLength - kSettle, kRate);
    const auto out = RunShaper(driveDb, 1.0f, 1.0f, Signals::Sine(kLength, f, kRate, amplitude));
    Spectrum spectrum(out.left.data() + kSettle, kLength - kSettle, kRate);
    const double a = amplitude * std::pow(10.0, driveDb / 20.0);
    for (unsigned h : {1u, 3u, 5u})
    {
        const double expected = CurveHarmonic(CubicClip, a, h);
        if (expected < 1e-4)
            EXPECT_LT(spectrum.Magnitude(h * f), 2e-4) << "harmonic " << h;
        else
            EXPECT_NEAR(ToDb(spectrum.Magnitude(h * f)), ToDb(expected), 0.25) << "harmonic " << h;
    }
    EXPECT_LT(spectrum.Magnitude(2 * f), 1e-4); // odd curve, odd harmonics only
}

INSTANTIATE_TEST_SUITE_P(Curve, WaveshaperHarmonics,
                         ::testing::Values(HarmonicCase{0.5, 0.0f}, HarmonicCase{0.95, 0.0f},
                                           HarmonicCase{0.5, 12.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("amplitude", p.amplitude, "drive", p.driveDb, "dB"); });

TEST(Waveshaper, AntiAliasedOversampledShaperAliasesFarLessThanTheBareCurve)
{
    const double f = 4987.0;
    const auto in = Signals::Sine(kLength, f, kRate, 1.0);
    const float driveDb = 18.0f;
    const auto out = RunShaper(driveDb, 1.0f, 1.0f, in);
    std::vector<float> bare(in.size());
    const double g = std::pow(10.0, driveDb / 20.0);
    for (std::size_t i = 0; i < in.size(); ++i)
        bare[i] = static_cast<float>(CubicClip(g * in[i]));
    const double moduleAliases = Spectrum(out.left.data() + kSettle, kLength - kSettle, kRate).InharmonicFraction(f);
    const double bareAliases = Spectrum(bare.data() + kSettle, kLength - kSettle, kRate).InharmonicFraction(f);
    EXPECT_LT(moduleAliases, bareAliases * 0.1) << moduleAliases << " vs " << bareAliases;
}

TEST(Waveshaper, AntiAliasedStepHandlesNearEqualInputs)
{
    EXPECT_FLOAT_EQ(Waveshaper::ShapeAntiAliased(3.0f, 3.00005f), 1.0f);
    EXPECT_FLOAT_EQ(Waveshaper::ShapeAntiAliased(-2.0f, -2.0f), -1.0f);
    EXPECT_NEAR(Waveshaper::ShapeAntiAliased(0.5f, 0.5f), CubicClip(0.5), 1e-6);
    // A wide step is the mean of the curve over the step: from 0 to 1, 0.625.
    EXPECT_NEAR(Waveshaper::ShapeAntiAliased(1.0f, 0.0f), 0.625, 1e-6);
}

TEST(Waveshaper, WetZeroIsTheDryInputAndMonoFeedsBothOutputs)
{
    const auto in = Signals::Noise(4096, 11, 0.9);
    const auto dry = RunShaper(12.0f, 0.0f, 1.0f, in);
    EXPECT_EQ(dry.left, in);
    EXPECT_EQ(dry.right, in);
    const auto mono = RunShaper(6.0f, 1.0f, 0.0f, in);
    EXPECT_NE(mono.left, in);
    EXPECT_EQ(mono.right, mono.left);
}

TEST(Waveshaper, MakeUpGainFollowsItsCurveAndOverloadLights)
{
    // At 0 dB drive the make-up is -2.939394 dB; at +20 dB: -0.0017424242*20 etc.
    EXPECT_NEAR(ToDb(Waveshaper::MakeUpGain(1.0f)), -2.939394, 1e-4);
    const double d = 20.0;
    EXPECT_NEAR(ToDb(Waveshaper::MakeUpGain(10.0f)),
                ((-0.0017424242 * d / 20 + 0.013674242) * d - 0.67045456) * d - 2.939394, 1e-3);

    Waveshaper shaper;
    shaper.SetParameterValue(Waveshaper::kWet, 1.0f);
    ModuleRunner runner(shaper, 2, 2, 64, static_cast<float>(kRate));
    runner.Run({Signals::Sine(4800, 440.0, kRate, 0.05)});
    EXPECT_EQ(shaper.GetParameterValue(Waveshaper::kOverload), 0.0f);
    runner.Run({Signals::Sine(4800, 440.0, kRate, 0.9)});
    EXPECT_EQ(shaper.GetParameterValue(Waveshaper::kOverload), 1.0f);
}

} // namespace
} // namespace Quorvel::test
