#include "engine/modules/effects/TubeScreamer808.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <complex>
#include <cmath>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::TubeScreamer808;

constexpr double kRate = 48000.0;

// The tone stage's analog prototype, evaluated in double at the frequency that the bilinear
// transform (without pre-warp) maps onto `f`.
double AnalogToneMagnitude(double tone, double f, double fs)
{
    const double b0 = 10000.0, b1 = 0.484 + 57.2 * tone - 55.0 * tone * tone;
    const double a0 = 11000.0, a1 = 4.9324 + 58.3 * tone - 60.5 * tone * tone;
    const double a2 = 0.00010648 + 0.0121 * tone - 0.0121 * tone * tone;
    const std::complex<double> s(0.0, 2.0 * fs * std::tan(M_PI * f / fs));
    return std::abs((b1 * s + b0) / ((a2 * s + a1) * s + a0));
}

struct ToneCase
{
    double tone, frequency;
};

class OverdriveTone : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P(OverdriveTone, FollowsTheAnalogPrototype)
{
    const auto [tone, frequency] = GetParam();
    TubeScreamer808::ToneFilter filter;
    filter.SetSampleRate(static_cast<float>(kRate));
    filter.Design(static_cast<float>(tone));
    const std::size_t n = 32768, settle = 8192;
    const double f = Spectrum::BinCentred(frequency, n - settle, kRate);
    auto signal = Signals::Sine(n, f, kRate, 0.5);
    float z1 = 0.0f, z2 = 0.0f;
    for (float& x : signal)
        x = filter.Tick(x, z1, z2);
    const double measured = Spectrum(signal.data() + settle, n - settle, kRate).Magnitude(f) / 0.5;
    EXPECT_NEAR(ToDb(measured), ToDb(AnalogToneMagnitude(tone, f, kRate)), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Prototype, OverdriveTone,
                         ::testing::Values(ToneCase{0.0, 100.0}, ToneCase{0.0, 2000.0}, ToneCase{0.0, 8000.0},
                                           ToneCase{0.5, 1000.0}, ToneCase{0.5, 6000.0}, ToneCase{1.0, 300.0},
                                           ToneCase{1.0, 4000.0}, ToneCase{1.0, 15000.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("tone", p.tone, "at", p.frequency, "Hz"); });

TEST(OverdriveTone, PassesTenEleventhsAtDcAndNothingAtNyquist)
{
    for (float tone : {0.0f, 0.3f, 1.0f})
    {
        TubeScreamer808::ToneFilter filter;
        filter.SetSampleRate(44100.0f);
        filter.Design(tone);
        float z1 = 0.0f, z2 = 0.0f, dc = 0.0f;
        for (int k = 0; k < 20000; ++k)
            dc = filter.Tick(1.0f, z1, z2);
        EXPECT_NEAR(dc, 10.0 / 11.0, 1e-4) << tone;
        z1 = z2 = 0.0f;
        float nyquist = 0.0f;
        for (int k = 0; k < 20000; ++k)
            nyquist = filter.Tick(k % 2 ? 1.0f : -1.0f, z1, z2);
        EXPECT_LT(std::fabs(nyquist), 1e-3) << tone;
    }
}

std::vector<std::vector<float>> RunOverdrive(TubeScreamer808& drive, const std::vector<float>& left,
                                             const std::vector<float>& right, unsigned inputs = 2,
                                             float rate = static_cast<float>(kRate))
{
    ModuleRunner runner(drive, inputs, 2, 64, rate);
    if (inputs == 1)
        return runner.Run({left});
    return runner.Run({left, right});
}

void Configure(TubeScreamer808& module, float drive, float tone = 0.5f, float level = 1.0f, float wet = 1.0f)
{
    module.SetParameterNormalized(TubeScreamer808::kDryWet, wet);
    module.SetParameterNormalized(TubeScreamer808::kDrive, drive);
    module.SetParameterNormalized(TubeScreamer808::kTone, tone);
    module.SetParameterNormalized(TubeScreamer808::kLevel, level);
}

// The diode pair is symmetric: clipping adds odd harmonics, more with more drive, and the output
// stays near the diodes' forward voltage however hard the input.
TEST(Overdrive, SymmetricClippingGrowsWithDrive)
{
    const std::size_t n = 32768, settle = 8192;
    const double f = Spectrum::BinCentred(220.0, n - settle, kRate);
    const auto in = Signals::Sine(n, f, kRate, 0.5);
    double previousThd = 0.0;
    for (float drive : {0.0f, 0.5f, 1.0f})
    {
        TubeScreamer808 module;
        Configure(module, drive);
        const auto out = RunOverdrive(module, in, in);
        const Spectrum spectrum(out[0].data() + settle, n - settle, kRate);
        const auto h = spectrum.Harmonics(f, 5);
        EXPECT_GT(spectrum.Thd(f), previousThd) << drive;
        previousThd = spectrum.Thd(f);
        EXPECT_LT(h[1], 0.02 * h[2]) << drive; // second far below third
        EXPECT_LT(Peak(out[0], settle), 1.0) << drive;
    }
    EXPECT_GT(previousThd, 0.1);
}

// A signal too small to reach the diodes keeps its level whatever "InGainCompensated" says; a
// larger one is driven harder. (Far below -60 dB the closed-form diode solution has a small
// dead band of its own, so the small signal stays above it.)
TEST(Overdrive, CompensatedInputGainDrivesHarderAtTheSameLevel)
{
    const std::size_t n = 32768, settle = 8192;
    const double f = Spectrum::BinCentred(440.0, n - settle, kRate);
    struct Result
    {
        double smallRms, largeThd;
    };
    auto measure = [&](float gainDb) {
        Result r{};
        for (double amplitude : {1e-3, 0.05})
        {
            TubeScreamer808 module;
            Configure(module, 0.0f);
            module.SetParameterValue(TubeScreamer808::kInGainCompensated, gainDb);
            const auto in = Signals::Sine(n, f, kRate, amplitude);
            const auto out = RunOverdrive(module, in, in);
            if (amplitude < 0.01)
                r.smallRms = Rms(out[0], settle);
            else
                r.largeThd = Spectrum(out[0].data() + settle, n - settle, kRate).Thd(f);
        }
        return r;
    };
    const Result plain = measure(0.0f), hot = measure(20.0f);
    EXPECT_NEAR(ToDb(hot.smallRms / plain.smallRms), 0.0, 0.15);
    EXPECT_GT(hot.largeThd, 3.0 * plain.largeThd);
}

TEST(Overdrive, MonoProcessesTheLeftChannelIntoBothOutputs)
{
    const auto left = Signals::Sine(4096, 330.0, kRate, 0.3), right = Signals::Noise(4096, 3, 0.3);
    {
        TubeScreamer808 module;
        Configure(module, 0.7f);
        module.SetParameterNormalized(TubeScreamer808::kStereo, 0.0f);
        const auto out = RunOverdrive(module, left, right);
        EXPECT_GT(Rms(out[0]), 0.01);
        EXPECT_EQ(out[1], out[0]);
    }
    {
        // No right input in the context at all.
        TubeScreamer808 module;
        Configure(module, 0.7f);
        const auto out = RunOverdrive(module, left, right, 1);
        EXPECT_GT(Rms(out[0]), 0.01);
        EXPECT_EQ(out[1], out[0]);
    }
}

TEST(Overdrive, ClippingIndicatorFollowsDriveAndLevel)
{
    struct Case
    {
        float drive;
        double amplitude;
        float led;
    };
    for (const Case c : {Case{1.0f, 0.0, 0.0f}, Case{0.0f, 0.9, 0.0f}, Case{1.0f, 0.9, 1.0f}})
    {
        TubeScreamer808 module;
        Configure(module, c.drive);
        const auto in = Signals::Sine(9600, 440.0, kRate, c.amplitude);
        RunOverdrive(module, in, in);
        EXPECT_EQ(module.GetParameterValue(TubeScreamer808::kClippingLED), c.led) << c.drive << " " << c.amplitude;
    }
}

// A jump of the drive pot glides over about a quarter of a second.
TEST(Overdrive, DriveChangesGlide)
{
    TubeScreamer808 module;
    Configure(module, 0.0f);
    ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
    const auto tone = Signals::Sine(24000, 500.0, kRate, 0.002);
    const double before = Rms(runner.Run({tone, tone})[0], 12000);
    module.SetParameterNormalized(TubeScreamer808::kDrive, 1.0f);
    std::vector<double> rms;
    for (int i = 0; i < 8; ++i)
        rms.push_back(Rms(runner.Run({Signals::Sine(4800, 500.0, kRate, 0.002)})[0], 2400));
    EXPECT_GT(rms[0], before * 1.2);          // moving after 0.1 s
    EXPECT_LT(rms[0], rms[3] * 0.9);          // still short of its end
    EXPECT_NEAR(rms[6], rms[7], rms[7] * 0.01); // settled after 0.7 s
}

// The pots arrive as records without a range: positions beyond 0..1 act as the nearest end
// instead of making the feedback resistance negative or the tone denominator zero.
TEST(Overdrive, PotPositionsOutsideTheirTravelActAsItsEnds)
{
    const auto in = Signals::Sine(4096, 440.0, kRate, 0.5);
    struct Case
    {
        float drive, tone, level;
        float clampedDrive, clampedTone, clampedLevel;
    };
    for (const Case c : {Case{7.0f, -3.0f, 2.0f, 1.0f, 0.0f, 1.0f}, Case{-1.0f, 40.0f, -0.5f, 0.0f, 1.0f, 0.0f}})
    {
        TubeScreamer808 wild, reference;
        Configure(wild, c.drive, c.tone, c.level);
        Configure(reference, c.clampedDrive, c.clampedTone, c.clampedLevel);
        const auto out = RunOverdrive(wild, in, in);
        EXPECT_TRUE(AllFinite(out[0]));
        EXPECT_EQ(out[0], RunOverdrive(reference, in, in)[0]) << c.drive;
    }
}

} // namespace
} // namespace Quorvel::test
