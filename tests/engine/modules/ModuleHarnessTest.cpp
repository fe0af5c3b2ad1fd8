// The shared effect harness measured on modules whose output is known in closed form.
#include "engine/dsp/UnitModule.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

// y = g x + k x^3 on every channel, plus a delay of `mDelay` samples on channel 0 only.
class CubicModule : public dsp::UnitModule
{
public:
    CubicModule() : UnitModule("Cubic", 2, 2, std::vector<std::string>{"Gain", "Cube"}) {}
    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override { mHistory.assign(64, 0.0f); }
    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }
    bool Process(const dsp::ModuleProcessContext& context) override
    {
        const float g = GetParameterValue(0), k = GetParameterValue(1);
        for (unsigned c = 0; c < context.mOutputCount; ++c)
            for (unsigned i = 0; i < context.mFrameCount; ++i)
            {
                const float x = context.mInputs[c][i];
                float y = g * x + k * x * x * x;
                if (c == 0)
                {
                    mHistory.insert(mHistory.begin(), y);
                    y = mHistory[mDelay];
                    mHistory.pop_back();
                }
                context.mOutputs[c][i] = y;
            }
        mSawMarker = dsp::IsInputActive(context, 1);
        return true;
    }
    unsigned mDelay = 0;
    bool mSawMarker = false;
    std::vector<float> mHistory;
};

TEST(ModuleHarness, SpectrumMeasuresHarmonicsOfAKnownPolynomial)
{
    CubicModule module;
    module.SetParameterValue(0, 0.5f);
    module.SetParameterValue(1, 0.25f);
    ModuleRunner runner(module, 2, 2, 64, 48000.0f);
    const double f = 1000.3; // between bins on purpose
    const double a = 0.8;
    auto out = runner.Run({Signals::Sine(16384, f, 48000.0, a), Signals::Sine(16384, f, 48000.0, a)});
    Spectrum spectrum(out[1], 48000.0);
    // g a sin + k a^3 (3 sin - sin 3)/4
    EXPECT_NEAR(spectrum.Magnitude(f), 0.5 * a + 0.75 * 0.25 * a * a * a, 1e-3);
    EXPECT_NEAR(spectrum.Magnitude(3 * f), 0.25 * 0.25 * a * a * a, 1e-4);
    EXPECT_LT(spectrum.Magnitude(2 * f), 1e-5);
    const double h1 = 0.5 * a + 0.75 * 0.25 * a * a * a, h3 = 0.25 * 0.25 * a * a * a;
    EXPECT_NEAR(spectrum.Thd(f), h3 / h1, 1e-3);
    EXPECT_LT(spectrum.InharmonicFraction(f), 1e-8);
    EXPECT_GT(Spectrum(Signals::Noise(16384, 3), 48000.0).InharmonicFraction(f), 0.5);
}

TEST(ModuleHarness, RunCutsBlocksAndKeepsDelayAndMarkers)
{
    CubicModule module;
    module.SetParameterValue(0, 1.0f);
    module.mDelay = 37;
    ModuleRunner runner(module, 2, 2, 20, 44100.0f); // 20: blocks cut signals at odd places
    runner.SetInputActive(1, false);
    auto out = runner.Run({Signals::Impulse(203, 5), Signals::Impulse(203, 5, 0.5f)});
    ASSERT_EQ(out[0].size(), 203u);
    EXPECT_FLOAT_EQ(out[0][42], 1.0f);
    EXPECT_FLOAT_EQ(out[1][5], 0.5f);
    EXPECT_DOUBLE_EQ(Rms(out[0]) * Rms(out[0]) * 203.0, 1.0);
    EXPECT_FALSE(module.mSawMarker);
    runner.SetInputActive(1, true);
    runner.Run({Signals::Silence(8)});
    EXPECT_TRUE(module.mSawMarker);
}

TEST(ModuleHarness, SignalsHaveTheirNominalLevelAndFrequency)
{
    const double sr = 48000.0;
    const double f = Spectrum::BinCentred(3000.0, 8192, sr);
    Spectrum sine(Signals::Sine(8192, f, sr, 0.5), sr);
    EXPECT_NEAR(sine.Magnitude(f), 0.5, 1e-6);
    EXPECT_NEAR(sine.Rms(), 0.5 / std::sqrt(2.0), 1e-4);
    auto sweep = Signals::Sweep(48000, 100.0, 10000.0, sr);
    EXPECT_NEAR(Peak(sweep), 1.0, 1e-3);
    Spectrum early(sweep.data(), 4096, sr), late(sweep.data() + 43000, 4096, sr);
    EXPECT_GT(early.Magnitude(110.0), late.Magnitude(110.0) * 100.0);
    auto noise = Signals::Noise(48000, 7, 0.5);
    EXPECT_NEAR(Rms(noise), 0.5 / std::sqrt(3.0), 0.01);
    EXPECT_EQ(noise, Signals::Noise(48000, 7, 0.5));
}

} // namespace
} // namespace Quorvel::test
