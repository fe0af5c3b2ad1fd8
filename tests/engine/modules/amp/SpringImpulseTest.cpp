#include "engine/modules/amp/FenderTwin.h"
#include "engine/modules/amp/SpringImpulse.h"

#include <gtest/gtest.h>

#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Quorvel::dsp;
constexpr double kPi = 3.14159265358979323846;

double Energy(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t n = from; n < to; ++n)
        e += static_cast<double>(x[n]) * x[n];
    return e;
}

TEST(SpringImpulse, LoaderHandsOverTheBuiltInMonoImpulse)
{
    AlignedFloatVector left, right(3, 1.0f);
    float rate = 0.0f;
    std::optional<ConvolutionReverb::IrDecayData> decay;
    EXPECT_TRUE(FenderTwin::SpringImpulseLoader("any name at all", left, right, rate, decay));
    EXPECT_EQ(left.size(), 144000u);
    EXPECT_TRUE(right.empty());
    EXPECT_EQ(rate, 44100.0f);
    EXPECT_FALSE(decay.has_value());
    const std::vector<float>& impulse = SpringTankImpulse();
    EXPECT_TRUE(std::equal(left.begin(), left.end(), impulse.begin()));
}

// A tank's tail: silent at first (the wave has to run the spring, over 30 ms), then a dense decay that is
// more than 60 dB down by the end, and no DC.
TEST(SpringImpulse, TravelsThenDecays)
{
    const std::vector<float>& h = SpringTankImpulse();
    ASSERT_EQ(h.size(), kSpringImpulseLength);
    for (float v : h)
        ASSERT_TRUE(std::isfinite(v));
    const std::size_t tenth = 4410;
    EXPECT_LT(Energy(h, 0, 1300), 1e-6 * Energy(h, 0, h.size()));
    const double early = Energy(h, 0, tenth * 5);
    const double late = Energy(h, h.size() - tenth * 5, h.size());
    EXPECT_LT(10.0 * std::log10(late / early), -60.0);
    double sum = 0.0;
    for (float v : h)
        sum += v;
    EXPECT_LT(std::fabs(sum), 1e-3 * std::sqrt(Energy(h, 0, h.size())));
}

// Dispersion: along a spring the higher frequencies travel slower, so in the first echo the
// energy around 3 kHz arrives after the energy around 500 Hz (the chirp of a spring tank).
TEST(SpringImpulse, HighFrequenciesArriveLaterInTheFirstEcho)
{
    const std::vector<float>& h = SpringTankImpulse();
    const auto centroid = [&](double f) {
        // Complex demodulation at f, smoothed by a one-pole low-pass of about f / 4.
        const double w = 2 * kPi * f / 44100.0;
        const double p = std::exp(-2 * kPi * (f / 4) / 44100.0);
        std::complex<double> s = 0.0;
        double weighted = 0.0, total = 0.0;
        for (std::size_t n = 1400; n < 3000; ++n) // the first echoes of both springs
        {
            s = p * s + (1 - p) * static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
            const double e = std::norm(s);
            weighted += e * static_cast<double>(n);
            total += e;
        }
        return weighted / total;
    };
    EXPECT_GT(centroid(3000.0), centroid(500.0) + 100.0);
}

// The tank's impulse at an engine's rate, made once for the process, sounds exactly as the
// stored impulse converted by the reverb's own build: a reverb handed the converted samples
// at the engine's rate gives the same output, bit for bit, as one handed the stored ones.
struct ConvertedCase
{
    float rate;
    unsigned factor; // the engine's decimation at that rate
};

class SpringImpulseConverted : public testing::TestWithParam<ConvertedCase>
{
};

std::vector<float> RenderTank(ConvolutionReverb::Loader loader, float rate)
{
    Quorvel::test::FlushDenormals flush;
    ConvolutionReverb reverb("Tank");
    reverb.SetParameterNormalized(ConvolutionReverb::kWet, 1.0f);
    reverb.RequestImpulse("p", 1, false, false, 0.0f);
    reverb.mLoader = std::move(loader);
    Quorvel::test::ModuleRunner runner(reverb, 2, 2, 256, rate);
    runner.Context().mOffline = 1;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    const auto length = static_cast<std::size_t>(0.5f * rate);
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    for (std::size_t i = 0; i < length / 4; ++i)
    {
        left[i] = noise(random);
        right[i] = noise(random);
    }
    auto out = runner.Run({left, right});
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

TEST_P(SpringImpulseConverted, SoundsAsTheBuildsOwnConversion)
{
    const ConvertedCase c = GetParam();
    const auto f = static_cast<double>(c.factor);
    const double ratio = static_cast<double>(c.rate) / (static_cast<double>(kSpringImpulseRate) * f);
    const std::vector<float> reference = RenderTank(&FenderTwin::SpringImpulseLoader, c.rate);
    const std::vector<float> shared = RenderTank(
        [&](const std::string&, AlignedFloatVector& left, AlignedFloatVector& right, float& rate,
            std::optional<ConvolutionReverb::IrDecayData>&) {
            const AlignedFloatVector& impulse = SpringTankImpulseAt(ratio);
            left.assign(impulse.begin(), impulse.end());
            right.clear();
            rate = c.rate / static_cast<float>(c.factor);
            return true;
        },
        c.rate);
    ASSERT_EQ(shared.size(), reference.size());
    double energy = 0.0;
    for (float x : reference)
        energy += static_cast<double>(x) * x;
    EXPECT_GT(energy, 1.0);
    EXPECT_TRUE(shared == reference);
    EXPECT_EQ(&SpringTankImpulseAt(ratio), &SpringTankImpulseAt(ratio));
}

INSTANTIATE_TEST_SUITE_P(Rates, SpringImpulseConverted,
                         testing::Values(ConvertedCase{48000.0f, 1}, ConvertedCase{32000.0f, 1},
                                         ConvertedCase{96000.0f, 2}),
                         [](const testing::TestParamInfo<ConvertedCase>& info) {
                             return std::to_string(static_cast<int>(info.param.rate)) + "Hz";
                         });
} // namespace
