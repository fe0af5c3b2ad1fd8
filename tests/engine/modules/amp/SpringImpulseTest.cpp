#include "engine/modules/amp/FenderTwin.h"
#include "engine/modules/amp/SpringImpulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
} // namespace
