#include "engine/modules/effects/Chorus.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "engine/modules/effects/ModulationMeasures.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::Chorus;

// One voice heard alone: wet only, no feedback, filters off.
void WetOnly(Chorus& chorus)
{
    chorus.SetParameterValue(Chorus::kDryWet, 1.0f);
    chorus.SetParameterValue(Chorus::kFeedback, 0.0f);
    chorus.SetParameterValue(Chorus::kVoices, 1.0f);
}

struct DelayCase
{
    float delayMs, depthMs, rate;
    double samples; // expected delay of the voice
};

class ChorusDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(ChorusDelay, VoiceDelayFollowsDelayWithinTheTwoSampleFloor)
{
    const auto c = GetParam();
    Chorus chorus;
    WetOnly(chorus);
    chorus.SetParameterValue(Chorus::kDelay, c.delayMs);
    chorus.SetParameterValue(Chorus::kDepth, c.depthMs);
    ModuleRunner runner(chorus, 5, 2, 64, c.rate);
    AudioInputsOnly(runner, 5);
    const std::size_t at = 4096;
    const auto in = Signals::Impulse(at + 2048, at);
    const auto out = runner.Run({in, in});
    EXPECT_NEAR(Centroid(out[0], at, at + 2048), c.samples, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, ChorusDelay,
    ::testing::Values(DelayCase{0.6f, 0.0f, 44100.0f, 26.46}, DelayCase{5.0f, 0.0f, 44100.0f, 220.5},
                      DelayCase{13.3f, 0.0f, 96000.0f, 1276.8},
                      // Plain values below the range (set directly) stop at 2 samples.
                      DelayCase{0.01f, 0.0f, 44100.0f, 2.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.delayMs, "ms_depth", p.depthMs, "at", p.rate); });

TEST(Chorus, MonoModeCarriesTheProcessedMidSignalOnBothOutputs)
{
    const auto left = Signals::Noise(8192, 3, 0.5), right = Signals::Sine(8192, 330.0, 44100.0, 0.5);
    std::vector<float> mid(left.size());
    for (std::size_t i = 0; i < mid.size(); ++i)
        mid[i] = (left[i] + right[i]) * 0.5f;

    Chorus stereoIn, monoIn;
    for (Chorus* c : {&stereoIn, &monoIn})
    {
        c->SetParameterValue(Chorus::kVoices, 3.0f);
        c->SetParameterValue(Chorus::kFeedback, 0.5f);
    }
    ModuleRunner a(stereoIn, 5, 2, 64, 44100.0f), b(monoIn, 1, 1, 64, 44100.0f);
    AudioInputsOnly(a, 5);
    const auto outA = a.Run({left, right});
    const auto outB = b.Run({mid});
    EXPECT_EQ(outA[0], outA[1]);
    EXPECT_EQ(outA[0], outB[0]);
    EXPECT_GT(Rms(outA[0]), 0.1);
}

// The second pass through the line carries -F x the first with "FBPolarity" 0, +F with 1.
TEST(Chorus, FeedbackPolarityDecidesTheSignOfTheSecondRepeat)
{
    for (const float polarity : {0.0f, 1.0f})
    {
        Chorus chorus;
        WetOnly(chorus);
        chorus.SetParameterValue(Chorus::kDelay, 2.0f); // 96 whole samples at 48 kHz
        chorus.SetParameterValue(Chorus::kDepth, 0.0f);
        chorus.SetParameterValue(Chorus::kFeedback, 0.5f);
        chorus.SetParameterNormalized(Chorus::kFBPolarity, polarity);
        ModuleRunner runner(chorus, 5, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 5);
        const auto impulse = Signals::Impulse(400, 0);
        const auto out = runner.Run({impulse, impulse});
        EXPECT_NEAR(out[0][96], 1.0f, 1e-4f);
        EXPECT_NEAR(out[0][192], polarity < 0.5f ? -0.5f : 0.5f, 1e-4f) << polarity;
        EXPECT_NEAR(out[0][150], 0.0f, 1e-4f);
    }
}

// The LFO moves the delay at "Freq": the periods of a sine through one voice shorten and
// lengthen once per LFO cycle. Measured from the output's zero crossings, with hysteresis.
double MeasuredVibratoRate(const std::vector<float>& out, std::size_t begin, double sampleRate)
{
    std::vector<double> crossings;
    for (std::size_t i = begin + 1; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]));
    std::vector<double> periods;
    for (std::size_t k = 1; k < crossings.size(); ++k)
        periods.push_back(crossings[k] - crossings[k - 1]);
    double mean = 0.0, amplitude = 0.0;
    for (double p : periods)
        mean += p / static_cast<double>(periods.size());
    for (double p : periods)
        amplitude = std::max(amplitude, std::fabs(p - mean));
    std::vector<double> rises; // times at which the period crosses its mean upward
    bool low = false;
    for (std::size_t k = 0; k < periods.size(); ++k)
    {
        if (periods[k] - mean < -0.5 * amplitude)
            low = true;
        else if (low && periods[k] - mean > 0.5 * amplitude)
        {
            rises.push_back(crossings[k]);
            low = false;
        }
    }
    if (rises.size() < 2)
        return 0.0;
    return sampleRate * static_cast<double>(rises.size() - 1) / (rises.back() - rises.front());
}

TEST(Chorus, VibratoRateFollowsFreqForBothShapes)
{
    struct Case
    {
        float freq;
        float shape;
    };
    const double rate = 48000.0;
    for (const Case c : {Case{0.5f, 0.0f}, Case{1.0f, 0.0f}, Case{2.5f, 1.0f}, Case{4.0f, 0.0f}})
    {
        Chorus chorus;
        WetOnly(chorus);
        chorus.SetParameterValue(Chorus::kDelay, 8.0f);
        chorus.SetParameterValue(Chorus::kDepth, 3.0f);
        chorus.SetParameterValue(Chorus::kFreq, c.freq);
        chorus.SetParameterValue(Chorus::kLFOShape, c.shape);
        ModuleRunner runner(chorus, 5, 2, 64, static_cast<float>(rate));
        AudioInputsOnly(runner, 5);
        const auto length = static_cast<std::size_t>(rate * (0.5 + 3.0 / c.freq));
        const auto sine = Signals::Sine(length, 1000.0, rate, 0.5);
        const auto out = runner.Run({sine, sine});
        EXPECT_NEAR(MeasuredVibratoRate(out[0], static_cast<std::size_t>(rate * 0.5), rate), c.freq, 0.02 * c.freq)
            << c.freq << (c.shape > 0.5f ? " triangle" : " sine");
    }
}

// Voice j starts at 360 j / N degrees: with the voices' fixed offsets (5 ms apart) taken away,
// their delay deviations cancel at every moment (0/180 degrees for two, 0/120/240 for three).
TEST(Chorus, VoicesSpreadTheirSweepsEvenlyOverTheCycle)
{
    const float rate = 48000.0f;
    const double centre = 384.0, depth = 96.0, offset = 240.0; // 8 ms, 2 ms and 5 ms
    const std::size_t windows[][2] = {{0, 504}, {504, 744}, {744, 1000}};
    for (const unsigned voices : {2u, 3u})
    {
        Chorus chorus;
        WetOnly(chorus);
        chorus.SetParameterValue(Chorus::kVoices, static_cast<float>(voices));
        chorus.SetParameterValue(Chorus::kDelay, 8.0f);
        chorus.SetParameterValue(Chorus::kDepth, 2.0f);
        // The slowest rate: a voice's echo comes 5 ms after the one before it, and the sweep
        // should barely move in between.
        chorus.SetParameterValue(Chorus::kFreq, 0.1f);
        ModuleRunner runner(chorus, 5, 2, 64, rate);
        AudioInputsOnly(runner, 5);
        const std::size_t spacing = 2048, settle = 24000, length = 24000 + 6 * 48000;
        std::vector<float> in(length, 0.0f);
        for (std::size_t i = settle; i + spacing <= length; i += spacing)
            in[i] = 1.0f;
        const auto out = runner.Run({in, in});
        double largest = 0.0;
        for (std::size_t i = settle; i + spacing <= length; i += spacing)
        {
            double sum = 0.0;
            for (unsigned v = 0; v < voices; ++v)
            {
                const double deviation =
                    static_cast<double>(windows[v][0]) + Centroid(out[0], i + windows[v][0], i + windows[v][1]) -
                    (offset * v + centre);
                sum += deviation;
                if (v == 0)
                    largest = std::max(largest, std::fabs(deviation));
            }
            EXPECT_NEAR(sum, 0.0, 1.5) << voices << " voices, impulse at " << i;
        }
        EXPECT_GT(largest, 0.8 * depth) << voices; // the voices do move
    }
}

struct FilterCase
{
    Chorus::Param on, cutoffParam;
    float cutoff;
    double passed, stopped; // test frequencies
};

class ChorusFilters : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(ChorusFilters, WetFilterPassesOneSideOfItsCutoff)
{
    const auto c = GetParam();
    auto level = [&](double frequency) {
        Chorus chorus;
        WetOnly(chorus);
        chorus.SetParameterValue(Chorus::kDepth, 0.0f);
        chorus.SetParameterNormalized(c.on, 1.0f);
        chorus.SetParameterValue(c.cutoffParam, c.cutoff);
        ModuleRunner runner(chorus, 5, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 5);
        const auto sine = Signals::Sine(48000, frequency, 48000.0, 1.0);
        const auto out = runner.Run({sine, sine});
        return Rms(out[0], 24000);
    };
    const double passed = level(c.passed), stopped = level(c.stopped);
    EXPECT_GT(passed, 0.65);
    EXPECT_LT(stopped, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Filters, ChorusFilters,
                         ::testing::Values(FilterCase{Chorus::kLPFOn, Chorus::kLPFfc, 500.0f, 100.0, 8000.0},
                                           FilterCase{Chorus::kHPFOn, Chorus::kHPFfc, 2000.0f, 10000.0, 100.0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.on == Chorus::kLPFOn ? "Lowpass" : "Highpass"); });

// A 20 kHz low-pass corner lies above Nyquist at low rates; the filter must stay stable there.
TEST(Chorus, LowPassCornerAboveNyquistStaysStable)
{
    Chorus chorus;
    WetOnly(chorus);
    chorus.SetParameterNormalized(Chorus::kLPFOn, 1.0f);
    chorus.SetParameterValue(Chorus::kLPFfc, 20000.0f);
    chorus.SetParameterValue(Chorus::kFeedback, 0.9f);
    ModuleRunner runner(chorus, 5, 2, 64, 22050.0f);
    AudioInputsOnly(runner, 5);
    const auto out = runner.Run({Signals::Noise(44100, 4, 1.0)});
    EXPECT_TRUE(AllFinite(out[0]));
    EXPECT_LT(Peak(out[0]), 20.0);
}

TEST(Chorus, ResetReadsSilenceUntilTheLinesAreWrittenAgain)
{
    Chorus chorus;
    WetOnly(chorus);
    chorus.SetParameterValue(Chorus::kDelay, 10.0f);
    chorus.SetParameterValue(Chorus::kDepth, 0.0f);
    ModuleRunner runner(chorus, 5, 2, 64, 48000.0f);
    AudioInputsOnly(runner, 5);
    runner.Run({Signals::Noise(9600, 1, 1.0)});
    chorus.ResetModule(true);
    const auto impulse = Signals::Impulse(960, 0);
    const auto out = runner.Run({impulse, impulse});
    for (std::size_t i = 0; i < 470; ++i)
        ASSERT_EQ(out[0][i], 0.0f) << i;
    EXPECT_GT(Peak(out[0], 470), 0.5);
}

} // namespace
} // namespace Quorvel::test
