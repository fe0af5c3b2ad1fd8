#include "engine/modules/effects/TapeDistortion.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::TapeDistortion;

constexpr double kRate = 48000.0;

double Saturation(double x)
{
    const double a = std::fabs(x), s = x < 0.0 ? -1.0 : 1.0;
    if (a <= 1.0)
        return x * (1.0 - 0.13519187 * a - 0.10321397 * a * a);
    if (a <= 2.0)
        return ((0.08575832 * a - 0.5605742) * a + 1.2838478) * x - 0.04743774 * s;
    return (x - 1.5091578 * s) / (a - 1.4908422);
}

double CompensationDb(double d)
{
    return d * ((0.0001716667 * d + 0.007720238) * d - 0.9129881) + 20.0 * std::log10(std::exp2(0.038993124));
}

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

// Steady-state amplitude of a filter at frequency f (0: DC, Nyquist: alternating signs).
double ShelfGain(const TapeDistortion::Shelf& design, double f, double rate = kRate)
{
    TapeDistortion::Shelf shelf = design;
    shelf.Clear();
    const std::size_t n = 32768, settle = 8192;
    std::vector<float> x;
    double fc = f;
    if (f == 0.0)
        x.assign(n, 0.5f);
    else if (f >= rate / 2)
        for (std::size_t k = 0; k < n; ++k)
            x.push_back(k % 2 ? 0.5f : -0.5f);
    else
    {
        fc = Spectrum::BinCentred(f, n - settle, rate);
        x = Signals::Sine(n, fc, rate, 0.5);
    }
    shelf.Run(x.data(), static_cast<unsigned>(n), 0);
    if (f == 0.0 || f >= rate / 2)
        return std::fabs(x.back()) / 0.5;
    return Spectrum(x.data() + settle, n - settle, rate).Magnitude(fc) / 0.5;
}

// Cookbook shelves at 6 kHz: 0 dB at DC, half the shelf gain at the corner, the whole of it at
// Nyquist; the de-emphasis is the exact inverse of the pre-emphasis.
TEST(TapeDistortion, EmphasisShelvesAreTwelveDecibelsAndInverse)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        TapeDistortion::Shelf pre, de;
        pre.Design(TapeDistortion::kPreEmphasisGain, TapeDistortion::kPreEmphasisSin, static_cast<float>(rate));
        de.Design(TapeDistortion::kDeEmphasisGain, TapeDistortion::kDeEmphasisSin, static_cast<float>(rate));
        struct Point
        {
            double f, db;
        };
        for (const Point p : {Point{0.0, 0.0}, Point{6000.0, 6.0}, Point{rate / 2, 12.0}})
        {
            EXPECT_NEAR(ToDb(ShelfGain(pre, p.f, rate)), p.db, 0.01) << rate << " " << p.f;
            EXPECT_NEAR(ToDb(ShelfGain(de, p.f, rate)), -p.db, 0.01) << rate << " " << p.f;
        }
        for (double f : {100.0, 3000.0, 9000.0, 18000.0})
        {
            TapeDistortion::Shelf both = pre;
            // pre then de on one signal
            const std::size_t n = 32768, settle = 8192;
            const double fc = Spectrum::BinCentred(f, n - settle, rate);
            auto x = Signals::Sine(n, fc, rate, 0.5);
            both.Clear();
            both.Run(x.data(), static_cast<unsigned>(n), 0);
            TapeDistortion::Shelf undo = de;
            undo.Clear();
            undo.Run(x.data(), static_cast<unsigned>(n), 0);
            EXPECT_NEAR(ToDb(Spectrum(x.data() + settle, n - settle, rate).Magnitude(fc) / 0.5), 0.0, 0.01) << f;
        }
    }
}

TEST(TapeDistortion, CurveIsOddContinuousAndMeetsTanh)
{
    EXPECT_NEAR(TapeDistortion::Saturate(1.0f), std::tanh(1.0), 1e-6);
    EXPECT_NEAR(TapeDistortion::Saturate(2.0f), std::tanh(2.0), 1e-6);
    EXPECT_NEAR(TapeDistortion::Saturate(1000.0f), 1.0, 1e-3);
    for (float x : {0.3f, 1.0f, 1.7f, 2.0f, 5.0f})
        EXPECT_EQ(TapeDistortion::Saturate(-x), -TapeDistortion::Saturate(x)) << x;
    for (float edge : {1.0f, 2.0f})
        EXPECT_NEAR(TapeDistortion::Saturate(std::nextafter(edge, 0.0f)), TapeDistortion::Saturate(std::nextafter(edge, 3.0f)),
                    1e-6);
}

struct HarmonicCase
{
    float driveDb;
    double amplitude;
};

class TapeHarmonics : public ::testing::TestWithParam<HarmonicCase>
{
};

// At a low frequency the emphasis pair is transparent around the curve: the harmonics are the
// curve's Fourier series times the level compensation of the drive.
TEST_P(TapeHarmonics, MatchTheCurveEvaluatedInDouble)
{
    const auto [driveDb, amplitude] = GetParam();
    TapeDistortion module;
    module.SetParameterValue(TapeDistortion::kDrive, driveDb);
    ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
    const std::size_t n = 65536, settle = 16384;
    const double f = Spectrum::BinCentred(40.0, n - settle, kRate);
    const auto in = Signals::Sine(n, f, kRate, amplitude);
    const auto out = runner.Run({in, in});
    const Spectrum spectrum(out[0].data() + settle, n - settle, kRate);
    const double a = amplitude * std::pow(10.0, driveDb / 20.0);
    const double scale = std::pow(10.0, CompensationDb(driveDb) / 20.0);
    for (unsigned h : {1u, 3u, 5u, 7u})
    {
        const double expected = scale * CurveHarmonic(Saturation, a, h);
        if (expected < 1e-4)
            EXPECT_LT(spectrum.Magnitude(h * f), 2e-4) << "harmonic " << h;
        else
            EXPECT_NEAR(ToDb(spectrum.Magnitude(h * f)), ToDb(expected), 0.1) << "harmonic " << h;
    }
    EXPECT_LT(spectrum.Magnitude(2 * f), 1e-4 * spectrum.Magnitude(f)); // odd curve
}

INSTANTIATE_TEST_SUITE_P(Curve, TapeHarmonics,
                         ::testing::Values(HarmonicCase{0.0f, 0.5}, HarmonicCase{0.0f, 0.9}, HarmonicCase{6.0f, 0.8},
                                           HarmonicCase{20.0f, 0.5}, HarmonicCase{-20.0f, 0.9}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("drive", p.driveDb, "dB_amplitude", p.amplitude); });

// Far below saturation the module is the drive gain times its compensation (and output gain).
TEST(TapeDistortion, SmallSignalGainIsDriveTimesCompensation)
{
    for (float drive : {-30.0f, -10.0f, 0.0f, 12.0f, 30.0f})
    {
        TapeDistortion module;
        module.SetParameterValue(TapeDistortion::kDrive, drive);
        module.SetParameterValue(TapeDistortion::kOutputGain, -3.0f);
        ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
        const std::size_t n = 16384, settle = 4096;
        const double f = Spectrum::BinCentred(1000.0, n - settle, kRate);
        const auto out = runner.Run({Signals::Sine(n, f, kRate, 1e-5)});
        const double gainDb = ToDb(Spectrum(out[0].data() + settle, n - settle, kRate).Magnitude(f) / 1e-5);
        EXPECT_NEAR(gainDb, drive + CompensationDb(drive) - 3.0, 0.02) << drive;
    }
}

// The drive glides over about 10 ms (seen on the send, before the compensation), and the
// compensated output lands on the new drive's level.
TEST(TapeDistortion, DriveChangesGlideAndTheCompensationFollows)
{
    TapeDistortion module;
    module.SetParameterValue(TapeDistortion::kDrive, -20.0f);
    module.SetParameterNormalized(TapeDistortion::kConfFeedbackOn, 1.0f);
    ModuleRunner runner(module, 5, 4, 64, static_cast<float>(kRate));
    runner.SetInputActive(2, false);
    const auto tone = Signals::Sine(4800, 1000.0, kRate, 1e-4), silence = Signals::Silence(4800);
    runner.Run({tone, tone, silence, silence, silence});
    module.SetParameterValue(TapeDistortion::kDrive, 10.0f);
    const auto out = runner.Run({tone, tone, silence, silence, silence});
    auto levelDb = [&](const std::vector<float>& x, std::size_t start, std::size_t length) {
        return ToDb(Rms(x, start, length) * std::sqrt(2.0) / 1e-4);
    };
    const double early = levelDb(out[2], 48, 48); // 1 to 2 ms after the change
    EXPECT_GT(early, -20.0 + 3.0);
    EXPECT_LT(early, 10.0 - 3.0);
    EXPECT_NEAR(levelDb(out[2], 2400, 2400), 10.0, 0.05);
    EXPECT_NEAR(levelDb(out[0], 2400, 2400), 10.0 + CompensationDb(10.0), 0.05);
}

// Mono processes channel 0 and feeds both outputs, also when the context has no right input.
TEST(TapeDistortion, MonoFeedsBothOutputs)
{
    const auto left = Signals::Sine(2048, 300.0, kRate, 0.8), right = Signals::Noise(2048, 2, 0.5);
    TapeDistortion mono, single;
    mono.SetParameterNormalized(TapeDistortion::kStereo, 0.0f);
    const auto out = ModuleRunner(mono, 2, 2, 64, static_cast<float>(kRate)).Run({left, right});
    EXPECT_EQ(out[1], out[0]);
    const auto one = ModuleRunner(single, 1, 2, 64, static_cast<float>(kRate)).Run({left});
    EXPECT_EQ(one[0], out[0]);
    EXPECT_EQ(one[1], one[0]);
}

// The loop: sends carry the saturated signal before compensation and output gain, returns are
// added after the drive. Without loop channels in the context nothing is read or written.
TEST(TapeDistortion, FeedbackLoopUsesOnlyChannelsThatExist)
{
    const auto in = Signals::Sine(2048, 300.0, kRate, 0.5), ret = Signals::Sine(2048, 1700.0, kRate, 0.3);
    const auto silence = Signals::Silence(2048);
    TapeDistortion looped, plain, bare;
    looped.SetParameterNormalized(TapeDistortion::kConfFeedbackOn, 1.0f);
    looped.SetParameterValue(TapeDistortion::kOutputGain, 6.0f);
    plain.SetParameterValue(TapeDistortion::kOutputGain, 6.0f);
    ModuleRunner loopRunner(looped, 5, 4, 64, static_cast<float>(kRate));
    loopRunner.SetInputActive(2, false);
    const auto out = loopRunner.Run({silence, silence, silence, ret, ret});
    // Drive 0 dB: a return alone sounds like the same signal at the input.
    const auto reference = ModuleRunner(plain, 2, 2, 64, static_cast<float>(kRate)).Run({ret, ret});
    EXPECT_EQ(out[0], reference[0]);
    const float gain = TapeDistortion::Compensation(0.0f) * std::exp2(6.0f * 0.1660964f);
    for (std::size_t k = 0; k < in.size(); ++k)
        ASSERT_NEAR(out[2][k] * gain, out[0][k], 1e-6) << k;

    bare.SetParameterNormalized(TapeDistortion::kConfFeedbackOn, 1.0f);
    TapeDistortion off;
    const auto narrow = ModuleRunner(bare, 2, 2, 64, static_cast<float>(kRate)).Run({in, in});
    EXPECT_EQ(narrow[0], ModuleRunner(off, 2, 2, 64, static_cast<float>(kRate)).Run({in, in})[0]);
}

} // namespace
} // namespace Quorvel::test
