#include "engine/modules/effects/Wavefolder.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::Wavefolder;

constexpr double kRate = 48000.0;

struct FolderSetup
{
    float type = 0.0f;
    float driveDb = 0.0f;
    float wet = 1.0f;
    float upsample = 1.0f;
    float antiAlias = 1.0f;
    float stereo = 1.0f;
};

std::vector<std::vector<float>> RunFolder(const FolderSetup& s, const std::vector<float>& in, Wavefolder* keep = nullptr)
{
    Wavefolder local;
    Wavefolder& folder = keep ? *keep : local;
    folder.SetParameterValue(Wavefolder::kType, s.type);
    folder.SetParameterValue(Wavefolder::kDrive, s.driveDb);
    folder.SetParameterValue(Wavefolder::kWet, s.wet);
    folder.SetParameterValue(Wavefolder::kUpsmp, s.upsample);
    folder.SetParameterValue(Wavefolder::kAntiAl, s.antiAlias);
    folder.SetParameterNormalized(Wavefolder::kStereo, s.stereo);
    ModuleRunner runner(folder, 2, 2, 64, static_cast<float>(kRate));
    return runner.Run({in, in});
}

double TriangleFold(double v)
{
    const double k = std::floor(v / 2 + 0.5);
    return std::fmod(std::fabs(k), 2.0) != 0 ? 2 * k - v : v - 2 * k;
}

TEST(Wavefolder, TriangleFoldAndItsAntiderivativeStep)
{
    for (double v : {-0.7, 0.3, 1.5, 2.5, -3.25, 7.9, 500.0})
        EXPECT_NEAR(Wavefolder::FoldTriangle(static_cast<float>(v)), TriangleFold(v), 1e-4) << v;
    // A wide step is the mean of the triangle over it: over one full period (4) it is 0.
    EXPECT_NEAR(Wavefolder::FoldTriangleAntiAliased(3.0f, -1.0f), 0.0, 1e-6);
    EXPECT_NEAR(Wavefolder::FoldTriangleAntiAliased(1.0f, 0.0f), 0.5, 1e-6);
    EXPECT_NEAR(Wavefolder::FoldTriangleAntiAliased(2.0f, 1.0f), 0.5, 1e-6);
    EXPECT_NEAR(Wavefolder::FoldTriangleAntiAliased(1.2f, 1.20005f), TriangleFold(1.200025), 1e-5);
    // Beyond the limit the fold index stays inside the constant table.
    EXPECT_TRUE(std::isfinite(Wavefolder::FoldTriangleAntiAliased(1e9f, -1e9f)));
}

TEST(Wavefolder, MakeUpTableInterpolatesAndHoldsItsEnds)
{
    EXPECT_NEAR(ToDb(Wavefolder::MakeUpGain(false, 0.0f)), 0.0, 1e-4);
    EXPECT_NEAR(ToDb(Wavefolder::MakeUpGain(true, 1.5f)), (-3.298322 - 5.524099) / 2, 1e-4);
    EXPECT_NEAR(ToDb(Wavefolder::MakeUpGain(true, 300.0f)), -0.408865, 1e-4);
    EXPECT_NEAR(ToDb(Wavefolder::MakeUpGain(false, -1000.0f)), 54.09378, 1e-3);
    EXPECT_TRUE(std::isfinite(Wavefolder::MakeUpGain(false, NAN)));
}

// Folded sine harmonics against the curve evaluated in double (the drive G^(5/4) in front
// and G^(-1/4) behind the fold, as the module stages it).
TEST(Wavefolder, HarmonicsMatchTheFoldingCurves)
{
    struct Case
    {
        float type, driveDb;
        double (*curve)(double);
    };
    const Case cases[] = {{0.0f, 0.0f, [](double v) { return std::sin(v * M_PI / 2); }},
                          {0.0f, 6.0f, [](double v) { return std::sin(v * M_PI / 2); }},
                          {1.0f, 8.0f, TriangleFold}};
    const std::size_t length = 32768, settle = 8192;
    const double f = Spectrum::BinCentred(150.0, length - settle, kRate);
    for (const auto& c : cases)
    {
        const double a = 0.7;
        const auto out = RunFolder({c.type, c.driveDb}, Signals::Sine(length, f, kRate, a));
        Spectrum spectrum(out[0].data() + settle, length - settle, kRate);
        const double g = std::pow(10.0, c.driveDb / 20.0);
        for (unsigned h : {1u, 3u, 5u})
        {
            double b = 0.0;
            const int n = 1 << 14;
            for (int i = 0; i < n; ++i)
            {
                const double t = 2 * M_PI * i / n;
                b += c.curve(g * std::pow(g, 0.25) * a * std::sin(t)) * std::sin(h * t);
            }
            const double expected = std::fabs(2 * b / n) / std::pow(g, 0.25);
            if (expected > 1e-3)
            {
                EXPECT_NEAR(ToDb(spectrum.Magnitude(h * f)), ToDb(expected), 0.3)
                    << "type " << c.type << " drive " << c.driveDb << " harmonic " << h;
            }
        }
    }
}

TEST(Wavefolder, AntiAliasingAndUpsamplingReduceInharmonicEnergy)
{
    const std::size_t length = 32768, settle = 8192;
    const double f = 3011.0;
    const auto in = Signals::Sine(length, f, kRate, 0.9);
    auto aliases = [&](float upsample, float antiAlias) {
        const auto out = RunFolder({1.0f, 12.0f, 1.0f, upsample, antiAlias}, in);
        return Spectrum(out[0].data() + settle, length - settle, kRate).InharmonicFraction(f);
    };
    const double bare = aliases(0.0f, 0.0f);
    EXPECT_LT(aliases(0.0f, 1.0f), bare * 0.5);
    EXPECT_LT(aliases(1.0f, 1.0f), bare * 0.2);
}

TEST(Wavefolder, OverloadHoldsForItsWindowAndMonoFeedsBothOutputs)
{
    Wavefolder folder;
    const auto loud = Signals::Sine(480, 440.0, kRate, 1.0);
    auto out = RunFolder({0.0f, 12.0f, 1.0f, 1.0f, 1.0f, 0.0f}, loud, &folder);
    EXPECT_EQ(folder.GetParameterValue(Wavefolder::kOverload), 1.0f);
    EXPECT_EQ(out[1], out[0]);
    ModuleRunner runner(folder, 2, 2, 64, static_cast<float>(kRate));
    runner.Run({Signals::Sine(480, 440.0, kRate, 0.0)}); // right after Init: cleared by Reset
    EXPECT_EQ(folder.GetParameterValue(Wavefolder::kOverload), 0.0f);
    runner.Run({loud});
    runner.Run({Signals::Silence(64 * 20)}); // 20 blocks of 64 < 50 ms window (37 blocks)
    EXPECT_EQ(folder.GetParameterValue(Wavefolder::kOverload), 1.0f);
    runner.Run({Signals::Silence(64 * 40)});
    EXPECT_EQ(folder.GetParameterValue(Wavefolder::kOverload), 0.0f);
}

} // namespace
} // namespace Quorvel::test
