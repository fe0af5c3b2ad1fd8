#include "engine/dsp/Resampler.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using Quorvel::dsp::Resampler;

std::vector<float> Tone(std::size_t count, double cyclesPerSample)
{
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i)));
    return v;
}

// Cycles per sample from the rising zero crossings of a stretch, interpolated between samples.
double MeasuredFrequency(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from; i + 1 < to; ++i)
        if (x[i] <= 0.0f && x[i + 1] > 0.0f)
        {
            const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) / (last - first) : 0.0;
}

struct RateCase
{
    double from;
    double to;
};

class ResamplerRates : public testing::TestWithParam<RateCase>
{
};

// An impulse response recorded at one rate keeps its pitch at the other: a 1 kHz tone stays a
// 1 kHz tone, and the length scales with the ratio.
TEST_P(ResamplerRates, KeepsPitchAndScalesLength)
{
    const RateCase c = GetParam();
    const double ratio = c.to / c.from;
    const std::vector<float> input = Tone(8000, 1000.0 / c.from);
    Resampler resampler;
    ASSERT_TRUE(resampler.BeginImpulseResponse(ratio));
    EXPECT_DOUBLE_EQ(resampler.CurrentFactor(), ratio);
    const std::vector<float> output = resampler.ProcessChannel(input.data(), input.size());

    const auto expectedLength = static_cast<std::size_t>(std::trunc(ratio * static_cast<double>(input.size())));
    EXPECT_LE(output.size(), expectedLength);
    EXPECT_GE(output.size(), expectedLength - 2);
    const double measuredHz = MeasuredFrequency(output, output.size() / 4, output.size() * 3 / 4) * c.to;
    EXPECT_NEAR(measuredHz, 1000.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         testing::Values(RateCase{44100, 48000}, RateCase{48000, 44100}, RateCase{44100, 96000},
                                         RateCase{96000, 44100}, RateCase{22050, 192000}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.from, "to", p.to); });

// Every channel starts clean: two channels with the same samples come out the same, also when
// the first one ended loud; a second impulse response is not coloured by the first.
TEST(Resampler, ChannelsAndImpulseResponsesDoNotLeakIntoEachOther)
{
    Resampler resampler;
    const std::vector<float> left = Tone(3000, 0.02);
    std::vector<float> loud(3000, 0.9f);
    ASSERT_TRUE(resampler.BeginImpulseResponse(48000.0 / 44100.0));
    const std::vector<float> first = resampler.ProcessChannel(left.data(), left.size());
    resampler.ProcessChannel(loud.data(), loud.size());
    const std::vector<float> again = resampler.ProcessChannel(left.data(), left.size());
    EXPECT_EQ(first, again);

    ASSERT_TRUE(resampler.BeginImpulseResponse(48000.0 / 44100.0));
    EXPECT_TRUE(resampler.IsFresh());
    EXPECT_EQ(resampler.ProcessChannel(left.data(), left.size()), first);
    EXPECT_FALSE(resampler.IsFresh());
}

TEST(Resampler, RatiosOutsideTheRange)
{
    Resampler resampler;
    EXPECT_FALSE(resampler.BeginImpulseResponse(1.0));
    EXPECT_FALSE(resampler.BeginImpulseResponse(0.0));
    EXPECT_FALSE(resampler.BeginImpulseResponse(-2.0));
    EXPECT_FALSE(resampler.BeginImpulseResponse(std::nan("")));
    EXPECT_TRUE(resampler.BeginImpulseResponse(1000.0));
    EXPECT_DOUBLE_EQ(resampler.CurrentFactor(), 256.0);
    EXPECT_TRUE(resampler.BeginImpulseResponse(1e-6));
    EXPECT_DOUBLE_EQ(resampler.CurrentFactor(), 1.0 / 256.0);
    const std::vector<float> shortInput(100, 0.5f);
    EXPECT_TRUE(resampler.ProcessChannel(shortInput.data(), shortInput.size()).empty()); // trunc(100 / 256) = 0
    EXPECT_TRUE(resampler.ProcessChannel(nullptr, 10).empty());
}
} // namespace
