#include "engine/vozarodu/ImpulseBankData.h"
#include "engine/vozarodu/ImpulseBankFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

namespace Figures = VozarOduEngine::ImpulseBankFigures;
using Figures::Character;

struct View
{
    const float* left;
    const float* right;
    std::size_t frames;
    double rate;
    const Figures::Impulse& figures;
};

View Impulse(std::size_t i)
{
    const float* samples = VozarOduEngine::ImpulseSamples();
    const auto& f = Figures::kImpulses[i];
    return {samples + Figures::LeftOffset(i), samples + Figures::RightOffset(i), f.frames, f.sampleRate, f};
}

double Energy(const float* s, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i)
        e += static_cast<double>(s[i]) * s[i];
    return e;
}

// Energy above `hz` (second-order high-pass) over [from, to).
double EnergyAbove(const float* s, std::size_t from, std::size_t to, double hz, double rate)
{
    const double w = 2.0 * 3.141592653589793 * hz / rate;
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / (2.0 * a0), b1 = -(1.0 + c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double x = s[i];
        const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        e += y * y;
    }
    return e;
}

std::string Label(std::size_t i)
{
    return "impulse " + std::to_string(i);
}

TEST(ImpulseCharacter, ChannelsAreDecorrelated)
{
    for (std::size_t i = 0; i < Figures::kImpulses.size(); ++i)
    {
        const View v = Impulse(i);
        double lr = 0.0;
        for (std::size_t n = 0; n < v.frames; ++n)
            lr += static_cast<double>(v.left[n]) * v.right[n];
        const double correlation = lr / std::sqrt(Energy(v.left, 0, v.frames) * Energy(v.right, 0, v.frames));
        EXPECT_LT(std::fabs(correlation), 0.3) << Label(i);
    }
}

TEST(ImpulseCharacter, RoomsAndHallsOpenWithDiscreteReflections)
{
    for (std::size_t i = 0; i < Figures::kImpulses.size(); ++i)
    {
        const View v = Impulse(i);
        const Character c = v.figures.character;
        if (c != Character::Room && c != Character::Hall && c != Character::Church)
            continue;
        // Before the dense tail: a few strong spikes over a quiet build-up.
        const auto end = static_cast<std::size_t>(v.figures.decayStartSeconds * v.rate);
        float peak = 0.0f;
        for (std::size_t n = 0; n < end; ++n)
            peak = std::max(peak, std::fabs(v.left[n]));
        const double rms = std::sqrt(Energy(v.left, 0, end) / static_cast<double>(end));
        EXPECT_GT(peak / rms, 4.0) << Label(i);
        // Walls and air absorb the highs first: the tail darkens as it decays.
        const std::size_t window = static_cast<std::size_t>(0.05 * v.rate);
        const std::size_t late = end + static_cast<std::size_t>(30.0 / v.figures.decayDbPerSecond * v.rate);
        const double earlyShare = EnergyAbove(v.left, end, end + window, 8000.0, v.rate) / Energy(v.left, end, end + window);
        const double lateShare =
            EnergyAbove(v.left, late, late + window, 8000.0, v.rate) / Energy(v.left, late, late + window);
        EXPECT_LT(lateShare, 0.7 * earlyShare) << Label(i);
    }
}

TEST(ImpulseCharacter, PlatesAndSpringsSoundAtOnce)
{
    for (std::size_t i = 0; i < Figures::kImpulses.size(); ++i)
    {
        const View v = Impulse(i);
        const Character c = v.figures.character;
        if (c != Character::Plate && c != Character::Spring)
            continue;
        // No pre-delay and no build-up: the first 20 ms are among the loudest of the response.
        const std::size_t window = static_cast<std::size_t>(0.02 * v.rate);
        double loudest = 0.0;
        for (std::size_t n = 0; n + window < v.frames; n += window)
            loudest = std::max(loudest, Energy(v.left, n, n + window));
        EXPECT_GT(Energy(v.left, 0, window), 0.3 * loudest) << Label(i);

        const double highShare = EnergyAbove(v.left, 0, v.frames, 8000.0, v.rate) / Energy(v.left, 0, v.frames);
        if (c == Character::Plate)
            EXPECT_GT(highShare, 0.1) << Label(i); // bright metal
        else
            EXPECT_LT(highShare, 0.03) << Label(i); // a spring's transducers stop around 4.5 kHz
    }
}

TEST(ImpulseCharacter, SpringsRepeatAtTheirRoundTrip)
{
    for (std::size_t i = 0; i < Figures::kImpulses.size(); ++i)
    {
        const View v = Impulse(i);
        if (v.figures.character != Character::Spring)
            continue;
        // The energy envelope (5 ms frames) correlates with itself one round trip (31 ms) later
        // better than half a round trip later.
        const std::size_t hop = static_cast<std::size_t>(0.001 * v.rate);
        std::vector<double> envelope;
        for (std::size_t n = 0; n + 5 * hop < std::min<std::size_t>(v.frames, static_cast<std::size_t>(0.6 * v.rate));
             n += hop)
            envelope.push_back(Energy(v.left, n, n + 5 * hop));
        auto correlation = [&](std::size_t lag) {
            double sum = 0.0;
            for (std::size_t n = 0; n + lag < envelope.size(); ++n)
                sum += envelope[n] * envelope[n + lag];
            return sum;
        };
        EXPECT_GT(correlation(31), 1.2 * correlation(16)) << Label(i);
    }
}

} // namespace
} // namespace Quorvel::test
