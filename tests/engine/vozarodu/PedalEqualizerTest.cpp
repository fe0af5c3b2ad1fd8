#include "engine/vozarodu/PedalEqualizer.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Quorvel::test {
namespace {

using Eq = dsp::ParamEq<3>;

std::unique_ptr<Eq> PedalEq()
{
    auto eq = std::make_unique<Eq>("ParamEq");
    VozarOduEngine::ConfigurePedalEqualizer(*eq);
    return eq;
}

TEST(PedalEqualizer, StartsWithTheSlotsBandsRangesAndValues)
{
    auto eq = PedalEq();
    EXPECT_EQ(eq->GetParam(12).GetName(), "Cutoff1");

    struct Case
    {
        unsigned index;
        float value, low, high;
    };
    const Case cases[] = {
        {Eq::kStereo, 1.0f, 0.0f, 1.0f},           {Eq::kScale, 0.0f, 0.0f, 1.0f},
        {Eq::kSmoothOn, 0.0f, 0.0f, 1.0f},         {Eq::OnIndex(0), 1.0f, 0.0f, 1.0f},
        {Eq::ModeIndex(0), 3.0f, 0.0f, 5.0f},      {Eq::ModeIndex(1), 4.0f, 0.0f, 5.0f},
        {Eq::ModeIndex(2), 5.0f, 0.0f, 5.0f},      {Eq::GainIndex(0), -15.0f, -15.0f, 15.0f},
        {Eq::GainIndex(1), 0.0f, -15.0f, 15.0f},   {Eq::GainIndex(2), 0.0f, -15.0f, 15.0f},
        {Eq::CutoffIndex(0), 50.0f, 50.0f, 500.0f}, {Eq::CutoffIndex(1), 3000.0f, 40.0f, 20000.0f},
        {Eq::CutoffIndex(2), 3000.0f, 1000.0f, 10000.0f}, {Eq::QIndex(0), 0.31953f, 0.1f, 2.0f},
        {Eq::QIndex(2), 0.31953f, 0.1f, 2.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(eq->GetParameterValue(c.index), c.value, 1e-3f) << eq->GetParam(c.index).GetName();
        EXPECT_EQ(eq->GetParam(c.index).GetLow(), c.low) << eq->GetParam(c.index).GetName();
        EXPECT_EQ(eq->GetParam(c.index).GetHigh(), c.high) << eq->GetParam(c.index).GetName();
    }
    EXPECT_EQ(eq->GetParameterNormalized(Eq::QIndex(1)), 0.5f);
    EXPECT_EQ(eq->GetParam(Eq::QIndex(1)).GetHigh(), 15.0f);
    // The cutoffs are exponential: the middle of the knob sits far below the middle of the range.
    eq->SetParameterNormalized(Eq::CutoffIndex(1), 0.5f);
    EXPECT_LT(eq->GetParameterValue(Eq::CutoffIndex(1)), 2000.0f);
}

// Gain of the configured equalizer at `frequency`, in dB, with "Scale" (the slot's wet) at 1.
double ResponseDb(float gain1, float gain2, float gain3, double frequency)
{
    auto eq = PedalEq();
    eq->SetParameterValue(Eq::kScale, 1.0f);
    eq->SetParameterValue(Eq::GainIndex(0), gain1);
    eq->SetParameterValue(Eq::GainIndex(1), gain2);
    eq->SetParameterValue(Eq::GainIndex(2), gain3);
    const double rate = 48000.0;
    ModuleRunner runner(*eq, 2, 2, 64, static_cast<float>(rate));
    const double f = Spectrum::BinCentred(frequency, 32768, rate);
    const auto in = Signals::Sine(32768 + 9600, f, rate, 0.25);
    const auto out = runner.Run({in, in});
    return ToDb(Spectrum(out[1].data() + 9600, 32768, rate).Magnitude(f) / 0.25);
}

TEST(PedalEqualizer, BandsActAroundTheirCornerFrequencies)
{
    struct Case
    {
        float g1, g2, g3;
        double frequency, db, tolerance;
    };
    const Case cases[] = {
        // Low shelf at 50 Hz, as configured (-15 dB): half its gain at the corner, flat far above.
        {-15.0f, 0.0f, 0.0f, 50.0, -7.5, 0.5},
        {-15.0f, 0.0f, 0.0f, 3000.0, 0.0, 0.3},
        // Bell at 3 kHz: its full gain at the centre, nothing two decades below.
        {0.0f, 12.0f, 0.0f, 3000.0, 12.0, 0.3},
        {0.0f, -12.0f, 0.0f, 3000.0, -12.0, 0.3},
        {0.0f, 12.0f, 0.0f, 50.0, 0.0, 0.3},
        // High shelf at 3 kHz: half its gain at the corner, flat far below.
        {0.0f, 0.0f, 12.0f, 3000.0, 6.0, 0.5},
        {0.0f, 0.0f, 12.0f, 50.0, 0.0, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ResponseDb(c.g1, c.g2, c.g3, c.frequency), c.db, c.tolerance)
            << c.g1 << " " << c.g2 << " " << c.g3 << " at " << c.frequency;
}

TEST(PedalEqualizer, ScaleZeroLeavesTheSignalAsItIs)
{
    // The slot's wet at 0 scales every band gain to 0 dB, so the -15 dB low shelf is gone too.
    auto eq = PedalEq();
    ModuleRunner runner(*eq, 2, 2, 64, 44100.0f);
    const auto in = Signals::Noise(8192, 9, 0.5);
    const auto out = runner.Run({in, in});
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_NEAR(out[0][i], in[i], 1e-5f) << i;
        ASSERT_NEAR(out[1][i], in[i], 1e-5f) << i;
    }
}

} // namespace
} // namespace Quorvel::test
