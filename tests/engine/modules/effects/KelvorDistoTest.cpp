#include "engine/modules/effects/KelvorDisto.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::KelvorDisto;

constexpr double kRate = 48000.0;

// --- the harmonic curves evaluated in double from their defining conditions ---

double TanhRational(double x)
{
    return std::clamp(x * (27.0 + x * x) / (27.0 + 9.0 * x * x), -1.0, 1.0);
}

struct CurveParameters
{
    double a, b, c, d, e, f, trim;
};

constexpr CurveParameters kCurves[] = {
    {0.170572922, 10.677083, 0.0572916679, 0.0442708321, 13.0859375, 0.00260416674, 1.00053},
    {0.08203125, 12.239583, 0.0390625, 0.106770836, 12.4348955, 0.0533854179, 0.999919951},
    {0.0325520821, 20.182291, 0.01, 0.0377604179, 20.8984375, 0.01953125, 1.00009},
};

// Value of the cubic through (x0, y0), (x1, y1) with slopes m0, m1, at x.
double Hermite(double x0, double y0, double m0, double x1, double y1, double m1, double x)
{
    const double h = x1 - x0, t = (x - x0) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * m1;
}

double CurveDouble(const CurveParameters& p, double x)
{
    const auto T = TanhRational;
    const double G = std::pow(10.0, p.b / 20.0), H = std::pow(10.0, p.e / 20.0);
    const double r = (T(p.a * p.a) - 1.0) / G, P = T(p.a) + r * T(p.a * G - p.a);
    const double v = (T(p.d * p.d) - 1.0) / H, Q = v * T(p.d - H * p.d) - T(p.d);
    if (x >= p.a + p.c)
        return P - r * T(G * x - p.a);
    if (x > p.a - p.c)
    {
        const double B = T(G * (p.a + p.c) - p.a), y0 = T(p.a - p.c);
        return Hermite(p.a - p.c, y0, 1.0 - y0 * y0, p.a + p.c, P - r * B, r * G * (B * B - 1.0), x);
    }
    if (x >= p.f - p.d)
        return T(x);
    if (x > -(p.d + p.f))
    {
        const double B = T(p.d - H * (p.d + p.f)), y1 = T(p.f - p.d);
        return Hermite(-(p.d + p.f), Q - v * B, v * H * (B * B - 1.0), p.f - p.d, y1, 1.0 - y1 * y1, x);
    }
    return Q - v * T(H * x + p.d);
}

double CompensationDb(int type, double g)
{
    if (type == 2)
        return (-0.48302975 * g + 3.770503) / ((0.00037487823 * g + 0.02401796) * g + 1.0);
    return (-0.8298245 * g + 0.95002043) / ((0.00017267543 * g + 0.009603872) * g + 1.0);
}

// Harmonic h (1-based) amplitude of curve(a sin t), by a dense sum in double.
double CurveHarmonic(const std::function<double(double)>& curve, double a, unsigned h)
{
    const int n = 1 << 14;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / n;
        const double y = curve(a * std::sin(t));
        re += y * std::cos(h * t);
        im += y * std::sin(h * t);
    }
    return 2.0 * std::hypot(re, im) / n;
}

struct SaturationCase
{
    int type;
    double top, bottom;
};

class BusDistortionCurves : public ::testing::TestWithParam<SaturationCase>
{
};

TEST_P(BusDistortionCurves, SaturateAsymmetricallyWithUnitSlopeAndNoSteps)
{
    const auto [type, top, bottom] = GetParam();
    const auto& curve = KelvorDisto::Curve(type);
    EXPECT_NEAR(curve(1000.0f), top, 5e-4);
    EXPECT_NEAR(curve(-1000.0f), bottom, 5e-4);
    EXPECT_NEAR(curve(1e-3f) / 1e-3f, 1.0, 1e-3);
    EXPECT_NEAR(curve(-1e-3f) / -1e-3f, 1.0, 1e-3);
    // Continuous in value across the knees (within float rounding of the cubic's end points).
    const auto& p = kCurves[type];
    for (double edge : {p.a - p.c, p.a + p.c, p.f - p.d, -(p.d + p.f)})
    {
        const auto x = static_cast<float>(edge);
        EXPECT_NEAR(curve(std::nextafter(x, -1.0f)), curve(std::nextafter(x, 1.0f)), 2e-5) << edge;
        EXPECT_NEAR(curve(x), CurveDouble(p, edge), 2e-5) << edge;
    }
    // Monotonic: more drive never lowers the output.
    float previous = curve(-2.0f);
    for (float x = -2.0f; x <= 2.0f; x += 1e-4f)
    {
        const float y = curve(x);
        ASSERT_GE(y, previous - 1e-6f) << x;
        previous = y;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, BusDistortionCurves,
                         ::testing::Values(SaturationCase{0, 0.3415, -0.2313}, SaturationCase{1, 0.2642, -0.2649},
                                           SaturationCase{2, 0.1018, -0.0949}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("type", p.type); });

struct Settings
{
    float hdDb = -25.0f, odDb = -25.0f, outDb = 0.0f, type = 0.0f;
};

void Apply(KelvorDisto& module, const Settings& s)
{
    module.SetParameterValue(KelvorDisto::kHarmDistGain, s.hdDb);
    module.SetParameterValue(KelvorDisto::kOverdriveGain, s.odDb);
    module.SetParameterValue(KelvorDisto::kOutputGain, s.outDb);
    module.SetParameterValue(KelvorDisto::kHarmDistType, s.type);
}

struct HarmonicCase
{
    int type;
    float driveDb;
    double amplitude;
};

class BusDistortionHarmonics : public ::testing::TestWithParam<HarmonicCase>
{
};

// The harmonic stage alone (overdrive at its minimum, skipped): every harmonic of the running
// module matches the curve's own Fourier series times its compensation and trim.
TEST_P(BusDistortionHarmonics, MatchTheCurveEvaluatedInDouble)
{
    const auto [type, driveDb, amplitude] = GetParam();
    KelvorDisto module;
    Apply(module, {driveDb, -25.0f, 0.0f, static_cast<float>(type)});
    ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
    const std::size_t n = 32768, settle = 8192;
    const double f = Spectrum::BinCentred(200.0, n - settle, kRate);
    const auto in = Signals::Sine(n, f, kRate, amplitude);
    const auto out = runner.Run({in, in});
    const Spectrum spectrum(out[0].data() + settle, n - settle, kRate);
    const auto& p = kCurves[type];
    const double gain = std::pow(10.0, driveDb / 20.0);
    const double scale = std::pow(10.0, CompensationDb(type, driveDb) / 20.0) * p.trim;
    for (unsigned h = 1; h <= 5; ++h)
    {
        const double expected = scale * CurveHarmonic([&](double x) { return CurveDouble(p, x); }, amplitude * gain, h);
        if (expected < 1e-4)
            EXPECT_LT(spectrum.Magnitude(h * f), 2e-4) << "harmonic " << h;
        else
            EXPECT_NEAR(ToDb(spectrum.Magnitude(h * f)), ToDb(expected), 0.05) << "harmonic " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, BusDistortionHarmonics,
                         ::testing::Values(HarmonicCase{0, 0.0f, 0.5}, HarmonicCase{0, 5.0f, 0.15},
                                           HarmonicCase{1, 0.0f, 0.5}, HarmonicCase{1, -10.0f, 0.3},
                                           HarmonicCase{2, 0.0f, 0.5}, HarmonicCase{2, 5.0f, 0.04}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("type", p.type, "drive", p.driveDb, "dB"); });

TEST(BusDistortion, DefaultsPassTheInputUntouchedWithSilentMeters)
{
    KelvorDisto module;
    ModuleRunner runner(module, 4, 4, 64, static_cast<float>(kRate));
    const auto left = Signals::Noise(4096, 4, 0.9), right = Signals::Sine(4096, 300.0, kRate, 0.7);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
    EXPECT_EQ(module.GetParameterValue(KelvorDisto::kHarmDistTHDLevel), 0.0f);
    EXPECT_EQ(module.GetParameterValue(KelvorDisto::kOverdriveTHDLevel), 0.0f);
}

// Leaving the minimum fades the stage in over 0.1 s; returning fades it out, then skips it.
TEST(BusDistortion, StagesFadeInAndOutAtTheirMinimum)
{
    const std::size_t block = 4800; // 0.1 s
    const auto tone = Signals::Sine(block, 500.0, kRate, 0.4);
    for (unsigned stage : {KelvorDisto::kHarmDistGain, KelvorDisto::kOverdriveGain})
    {
        KelvorDisto module, engaged;
        engaged.SetParameterValue(stage, -24.0f);
        ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
        ModuleRunner reference(engaged, 2, 2, 64, static_cast<float>(kRate));
        runner.Run({tone});
        module.SetParameterValue(stage, -24.0f);
        const auto fading = runner.Run({tone});
        const auto settled = runner.Run({tone});
        reference.Run({tone});
        reference.Run({tone});
        const auto target = reference.Run({tone});

        // The first millisecond is still (nearly) the input; half way the blend is half way.
        double early = 0.0;
        for (std::size_t k = 0; k < 48; ++k)
            early = std::max(early, std::fabs(double(fading[0][k]) - tone[k]));
        EXPECT_LT(early, 0.02 * Peak(target[0])) << stage;
        const std::size_t mid = 2400;
        for (std::size_t k = mid; k < mid + 200; ++k)
            ASSERT_NEAR(fading[0][k], tone[k] + 0.5 * (target[0][k] - tone[k]), 0.04 * Peak(target[0])) << stage;
        for (std::size_t k = 0; k < block; ++k)
            ASSERT_NEAR(settled[0][k], target[0][k], 1e-5) << stage;

        module.SetParameterValue(stage, -25.0f);
        runner.Run({tone});
        runner.Run({tone});
        EXPECT_EQ(runner.Run({tone})[0], tone) << stage; // skipped again
        EXPECT_EQ(module.GetParameterValue(stage == KelvorDisto::kHarmDistGain ? KelvorDisto::kHarmDistTHDLevel
                                                                                : KelvorDisto::kOverdriveTHDLevel),
                  0.0f);
    }
}

// A new curve fades only what the harmonic stage adds: the signal never drops out, and the new
// curve is in place after the two 10 ms fades.
TEST(BusDistortion, TypeChangeFadesOnlyTheStageContribution)
{
    const auto tone = Signals::Sine(4800, 250.0, kRate, 0.3);
    KelvorDisto module, reference;
    Apply(module, {0.0f, -25.0f, 0.0f, 0.0f});
    Apply(reference, {0.0f, -25.0f, 0.0f, 2.0f});
    ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
    ModuleRunner referenceRunner(reference, 2, 2, 64, static_cast<float>(kRate));
    const double steady = Rms(runner.Run({tone})[0], 2400);
    module.SetParameterValue(KelvorDisto::kHarmDistType, 2.0f);
    const auto switching = runner.Run({tone});
    for (std::size_t start = 0; start + 192 <= 1920; start += 96) // 4 ms windows over the first 40 ms
        EXPECT_GT(Rms(switching[0], start, 192), 0.6 * steady) << start;
    referenceRunner.Run({tone});
    const auto target = referenceRunner.Run({tone});
    for (std::size_t k = 2400; k < 4800; ++k)
        ASSERT_NEAR(switching[0][k], target[0][k], 1e-5) << k;

    // A skipped stage has nothing to fade: the input passes untouched through the switch.
    KelvorDisto idle;
    ModuleRunner idleRunner(idle, 2, 2, 64, static_cast<float>(kRate));
    idleRunner.Run({tone});
    idle.SetParameterValue(KelvorDisto::kHarmDistType, 1.0f);
    EXPECT_EQ(idleRunner.Run({tone})[0], tone);
}

TEST(BusDistortion, OverdriveCurveValues)
{
    struct Case
    {
        float u;
        double d;
    };
    for (const Case c : {Case{0.0f, 0.0}, Case{1.0f, 0.0880}, Case{-1.0f, -0.1519}, Case{10.0f, 0.1875},
                         Case{-10.0f, -0.3753}})
        EXPECT_NEAR(KelvorDisto::OverdriveCurve(c.u), c.d, 2e-4) << c.u;
    EXPECT_EQ(KelvorDisto::OverdriveCurve(1e6f), KelvorDisto::OverdriveCurve(1404.0f));
    EXPECT_EQ(KelvorDisto::OverdriveCurve(-1e6f), KelvorDisto::OverdriveCurve(-1404.0f));
    EXPECT_LT(KelvorDisto::OverdriveCurve(1000.0f), KelvorDisto::OverdriveCurve(1404.0f));
}

class OverdriveLowpassCorner : public ::testing::TestWithParam<double>
{
};

// First-order Butterworth: -3 dB at 19.85 kHz below a pass band of 0.9874; rates under twice the
// corner keep the corner under Nyquist instead of turning unstable.
TEST_P(OverdriveLowpassCorner, IsThreeDecibelsDownAtTheCorner)
{
    const double rate = GetParam();
    KelvorDisto::OverdriveLowpass lowpass;
    lowpass.Design(static_cast<float>(rate));
    auto response = [&](double f) {
        const std::size_t n = 16384, settle = 4096;
        const double fc = Spectrum::BinCentred(f, n - settle, rate);
        auto x = Signals::Sine(n, fc, rate, 0.5);
        float state = 0.0f;
        for (float& v : x)
            v = lowpass.Tick(v, state);
        EXPECT_TRUE(AllFinite(x));
        return Spectrum(x.data() + settle, n - settle, rate).Magnitude(fc) / 0.5;
    };
    const double dc = response(100.0);
    EXPECT_NEAR(dc, 0.9874, 2e-3);
    if (rate > 2.0 * 19850.0)
        EXPECT_NEAR(ToDb(response(19850.0) / dc), -3.0103, 0.05);
    else
        EXPECT_LT(response(0.45 * rate), dc);
}

INSTANTIATE_TEST_SUITE_P(Rates, OverdriveLowpassCorner, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0, 32000.0),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p, "Hz"); });

struct MeterCase
{
    unsigned stage; // the drive parameter set to 0 dB
    double levelDb;
    float meter;
};

class BusDistortionMeters : public ::testing::TestWithParam<MeterCase>
{
};

// A steady level into a stage reads (min(dB, top) + 60) / (top + 60): -60 dB reads 0, the top 1.
TEST_P(BusDistortionMeters, ReadTheDriveLevel)
{
    const auto [stage, levelDb, meter] = GetParam();
    KelvorDisto module;
    module.SetParameterValue(stage, 0.0f);
    ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
    const float level = levelDb <= -200.0 ? 0.0f : static_cast<float>(std::pow(10.0, levelDb / 20.0));
    runner.Run({Signals::Constant(9600, level), Signals::Constant(9600, level)});
    const unsigned reading =
        stage == KelvorDisto::kHarmDistGain ? KelvorDisto::kHarmDistTHDLevel : KelvorDisto::kOverdriveTHDLevel;
    EXPECT_NEAR(module.GetParameterValue(reading), meter, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Levels, BusDistortionMeters,
                         ::testing::Values(MeterCase{KelvorDisto::kHarmDistGain, -2.5, 1.0f},
                                           MeterCase{KelvorDisto::kHarmDistGain, 0.0, 1.0f},
                                           MeterCase{KelvorDisto::kHarmDistGain, -31.25, 0.5f},
                                           MeterCase{KelvorDisto::kHarmDistGain, -300.0, 0.0f},
                                           MeterCase{KelvorDisto::kOverdriveGain, -26.0, 1.0f},
                                           MeterCase{KelvorDisto::kOverdriveGain, -43.0, 0.5f},
                                           MeterCase{KelvorDisto::kOverdriveGain, -70.0, 0.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("stage", p.stage, "level", p.levelDb, "dB"); });

// Stereo is decided by the right input (channel 1): two channels are two independent paths;
// one channel is processed and copied.
TEST(BusDistortion, StereoFollowsTheRightInput)
{
    const auto left = Signals::Sine(4096, 200.0, kRate, 0.5), right = Signals::Sine(4096, 700.0, kRate, 0.2);
    const Settings hot{0.0f, 10.0f, 0.0f, 1.0f};
    KelvorDisto stereo, monoRight, mono;
    Apply(stereo, hot);
    Apply(monoRight, hot);
    Apply(mono, hot);
    const auto both = ModuleRunner(stereo, 2, 2, 64, static_cast<float>(kRate)).Run({left, right});
    const auto alone = ModuleRunner(monoRight, 1, 2, 64, static_cast<float>(kRate)).Run({right});
    EXPECT_EQ(both[1], alone[0]);
    EXPECT_NE(both[1], both[0]);
    const auto single = ModuleRunner(mono, 1, 2, 64, static_cast<float>(kRate)).Run({left});
    EXPECT_EQ(single[0], both[0]);
    EXPECT_EQ(single[1], single[0]);
}

// Feedback loop with both stages skipped: send i is input i plus return i, and the output is
// that sum times the output gain. Without loop channels in the context nothing is read.
TEST(BusDistortion, FeedbackLoopUsesOnlyChannelsThatExist)
{
    const auto in = Signals::Sine(1024, 440.0, kRate, 0.25), ret = Signals::Noise(1024, 8, 0.1);
    {
        KelvorDisto module;
        module.SetParameterValue(KelvorDisto::kOutputGain, -6.0f);
        module.SetParameterNormalized(KelvorDisto::kConfFeedbackOn, 1.0f);
        ModuleRunner runner(module, 4, 4, 64, static_cast<float>(kRate));
        const auto out = runner.Run({in, in, ret, ret});
        const float gain = std::exp2(-6.0f * 0.1660964f);
        for (std::size_t k = 0; k < in.size(); ++k)
        {
            ASSERT_FLOAT_EQ(out[2][k], in[k] + ret[k]) << k;
            ASSERT_NEAR(out[0][k], (in[k] + ret[k]) * gain, 1e-6) << k;
        }
    }
    {
        KelvorDisto module;
        module.SetParameterNormalized(KelvorDisto::kConfFeedbackOn, 1.0f);
        ModuleRunner runner(module, 2, 2, 64, static_cast<float>(kRate));
        EXPECT_EQ(runner.Run({in, in})[0], in);
    }
}

// The curve selector never leaves the three curves, whatever normalized value arrives.
TEST(BusDistortion, CurveSelectorStaysOnTheTable)
{
    const auto tone = Signals::Sine(2048, 300.0, kRate, 0.4);
    KelvorDisto wild, last;
    Apply(wild, {0.0f, -25.0f, 0.0f, 0.0f});
    Apply(last, {0.0f, -25.0f, 0.0f, 2.0f});
    wild.SetParameterNormalized(KelvorDisto::kHarmDistType, 9.0f);
    const auto out = ModuleRunner(wild, 2, 2, 64, static_cast<float>(kRate)).Run({tone});
    EXPECT_EQ(out[0], ModuleRunner(last, 2, 2, 64, static_cast<float>(kRate)).Run({tone})[0]);
    EXPECT_EQ(&KelvorDisto::Curve(-4), &KelvorDisto::Curve(0));
    EXPECT_EQ(&KelvorDisto::Curve(12), &KelvorDisto::Curve(2));
}

} // namespace
} // namespace Quorvel::test
