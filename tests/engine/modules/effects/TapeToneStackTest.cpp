#include "engine/modules/effects/TapeToneStack.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::TapeToneStack;

constexpr double kRate = 48000.0;

TapeToneStack Stack(float bass, float treble)
{
    TapeToneStack stack;
    stack.Design(TapeToneStack::PotToOhms(bass), TapeToneStack::PotToOhms(treble), kRate);
    return stack;
}

// Steady-state gain of the stack for a sine, in dB.
double GainDb(float bass, float treble, double frequency)
{
    constexpr std::size_t kSettle = 96000; // the bass poles sit at a few hertz
    constexpr std::size_t kLength = 65536;
    const double f = Spectrum::BinCentred(frequency, kLength, kRate);
    TapeToneStack stack = Stack(bass, treble);
    std::vector<float> out(kLength);
    const double w = 2.0 * 3.141592653589793 * f / kRate;
    for (std::size_t n = 0; n < kSettle + kLength; ++n)
    {
        const float y = stack.Tick(static_cast<float>(0.1 * std::sin(w * static_cast<double>(n))));
        if (n >= kSettle)
            out[n - kSettle] = y;
    }
    return ToDb(Spectrum(out, kRate).Magnitude(f) / 0.1);
}

struct ResponseCase
{
    float bass;
    float treble;
    double frequency;
    double db;
};

class TapeToneStackResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(TapeToneStackResponse, MatchesTheNetworkAt48kHz)
{
    const auto c = GetParam();
    EXPECT_NEAR(GainDb(c.bass, c.treble, c.frequency), c.db, 0.15)
        << "bass " << c.bass << " treble " << c.treble << " at " << c.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Pots, TapeToneStackResponse,
    ::testing::Values(ResponseCase{0.0f, 0.0f, 50.0, 0.18}, ResponseCase{0.0f, 0.0f, 1000.0, 0.18},
                      ResponseCase{0.0f, 0.0f, 16000.0, 0.18}, ResponseCase{-1.0f, 0.0f, 50.0, -16.17},
                      ResponseCase{-1.0f, 0.0f, 200.0, -6.54}, ResponseCase{-1.0f, 0.0f, 1000.0, 0.11},
                      ResponseCase{-0.5f, 0.0f, 100.0, -2.28}, ResponseCase{0.5f, 0.0f, 50.0, 5.45},
                      ResponseCase{1.0f, 0.0f, 100.0, 12.00}, ResponseCase{1.0f, 0.0f, 500.0, 1.68},
                      ResponseCase{1.0f, 0.0f, 10000.0, 0.12}, ResponseCase{0.0f, -1.0f, 1000.0, -2.70},
                      ResponseCase{0.0f, -1.0f, 5000.0, -11.68}, ResponseCase{0.0f, -1.0f, 16000.0, -16.63},
                      ResponseCase{0.0f, -0.5f, 2000.0, -2.54}, ResponseCase{0.0f, 0.5f, 5000.0, 3.50},
                      ResponseCase{0.0f, 1.0f, 2000.0, 6.16}, ResponseCase{0.0f, 1.0f, 10000.0, 15.93}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("bass", p.bass, "treble", p.treble, "at", p.frequency, "Hz"); });

TEST(TapeToneStack, GainAtZeroHertzFollowsTheBassPotAlone)
{
    struct Case
    {
        float bass;
        double dc;
    };
    for (const Case c : {Case{-1.0f, -0.0929}, Case{0.0f, -1.0204}, Case{1.0f, -12.348}})
        for (const float treble : {-1.0f, 0.0f, 1.0f})
        {
            TapeToneStack stack = Stack(c.bass, treble);
            float y = 0.0f;
            for (int n = 0; n < 5 * 48000; ++n)
                y = stack.Tick(0.01f);
            EXPECT_NEAR(y / 0.01, c.dc, std::fabs(c.dc) * 2e-3) << c.bass << " " << treble;
        }
}

TEST(TapeToneStack, CentrePotsAreFlatAndInvertThePolarity)
{
    TapeToneStack stack = Stack(0.0f, 0.0f);
    EXPECT_NEAR(stack.Gain(), -1.0204, 1e-4);
    // An impulse comes out as one inverted sample: numerator and denominator cancel.
    EXPECT_NEAR(stack.Tick(1.0f), -1.0204f, 1e-4f);
    for (int n = 0; n < 100; ++n)
        EXPECT_NEAR(stack.Tick(0.0f), 0.0f, 1e-5f) << n;
}

TEST(TapeToneStack, DigitalGainMatchesTheExtremePots)
{
    struct Case
    {
        float bass, treble;
        double gain;
    };
    for (const Case c : {Case{-1.0f, 0.0f, -1.0071}, Case{1.0f, 0.0f, -1.0339}, Case{0.0f, -1.0f, -0.20135},
                         Case{0.0f, 1.0f, -5.3491}})
        EXPECT_NEAR(Stack(c.bass, c.treble).Gain(), c.gain, std::fabs(c.gain) * 1e-3) << c.bass << " " << c.treble;
}

} // namespace
} // namespace Quorvel::test
