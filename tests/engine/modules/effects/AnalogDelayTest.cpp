#include "engine/modules/ContainerTable.h"
#include "engine/modules/effects/AnalogDelay.h"
#include "engine/modules/effects/ModulationMeasures.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::AnalogDelay;
using dsp::LFO;

constexpr double kCentre = 0.0517767; // the modulation line's centre delay, seconds

TEST(AnalogDelay, FlatIndicesFollowTheContainerTable)
{
    AnalogDelay delay;
    engine::test::ExpectMatchesRow(delay, AnalogDelay::NumParams, delay.GetParameterCount(), "AnalogDelay");
}

void WetOnly(AnalogDelay& delay)
{
    delay.SetParameterValue(AnalogDelay::kDryWet, 1.0f);
    delay.SetParameterValue(AnalogDelay::kFeedbackAmount, 0.0f);
    delay.SetParameterValue(AnalogDelay::kFeedbackTone, 1.0f);
}

// A 1 kHz burst of 10 ms; its energy centre in the output, seconds after its centre in the input.
double BurstDelay(AnalogDelay& delay, double rate, double seconds, float tempo = 120.0f)
{
    ModuleRunner runner(delay, 3, 2, 64, static_cast<float>(rate));
    AudioInputsOnly(runner, 3);
    runner.Context().mTempo = tempo;
    const auto start = static_cast<std::size_t>(0.2 * rate), burst = static_cast<std::size_t>(0.01 * rate);
    const auto length = static_cast<std::size_t>((seconds + 0.4) * rate);
    std::vector<float> in(length, 0.0f);
    for (std::size_t i = 0; i < burst; ++i)
        in[start + i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / rate) *
                                           std::sin(M_PI * static_cast<double>(i) / static_cast<double>(burst)));
    const auto out = runner.Run({in, in});
    // Look around the expected time only, past the dry burst and its filter tails.
    const auto from = static_cast<std::size_t>((0.2 + 0.5 * seconds) * rate);
    double energy = 0.0, moment = 0.0;
    for (std::size_t i = from; i < length; ++i)
    {
        const double e = static_cast<double>(out[0][i]) * out[0][i];
        energy += e;
        moment += e * static_cast<double>(i);
    }
    const double inputCentre = static_cast<double>(start) + 0.5 * static_cast<double>(burst);
    return energy > 0.0 ? (moment / energy - inputCentre) / rate : -1.0;
}

struct TotalCase
{
    const char* name;
    float delayTime;  // free time, or -1 for synced
    float note;       // synced note index
    float kind;       // synced kind
    float tempo;
    double rate;
    double expected;  // seconds
};

class AnalogDelayTotal : public ::testing::TestWithParam<TotalCase>
{
};

// The bucket brigade holds the time minus the modulation centre, the modulation line adds it
// back: repeats land on the time set, free or synced.
TEST_P(AnalogDelayTotal, RepeatArrivesAfterTheWholeDelay)
{
    const auto c = GetParam();
    AnalogDelay delay;
    WetOnly(delay);
    if (c.delayTime >= 0.0f)
        delay.SetParameterValue(AnalogDelay::kDelayTime, c.delayTime);
    else
    {
        delay.SetParameterNormalized(LFO::kMidiSync, 1.0f);
        delay.SetParameterValue(AnalogDelay::kDelayTimeSynced, c.note);
        delay.SetParameterValue(AnalogDelay::kRateSyncedType, c.kind);
    }
    EXPECT_NEAR(BurstDelay(delay, c.rate, c.expected, c.tempo), c.expected, 0.0015) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Times, AnalogDelayTotal,
    ::testing::Values(TotalCase{"shortest", 0.1f, 0, 0, 120.0f, 48000.0, 0.1},
                      TotalCase{"half", 0.5f, 0, 0, 120.0f, 44100.0, 0.5},
                      TotalCase{"longest", 1.5f, 0, 0, 120.0f, 96000.0, 1.5},
                      TotalCase{"wholeNoteAt120", -1.0f, 5, 0, 120.0f, 48000.0, 2.0},
                      TotalCase{"dottedQuarterAt120", -1.0f, 3, 2, 120.0f, 48000.0, 1.5 * (0.5 - kCentre) + kCentre},
                      TotalCase{"tripletHalfAt90", -1.0f, 4, 1, 90.0f, 44100.0,
                                2.0 / 3.0 * (4.0 / 3.0 - kCentre) + kCentre}),
    [](const auto& info) { return std::string(info.param.name); });

// Synced with a host that reports tempo 0: the delay keeps the length it had.
TEST(AnalogDelay, TempoZeroWhileSyncedKeepsTheLastLength)
{
    AnalogDelay delay;
    WetOnly(delay);
    delay.SetParameterNormalized(LFO::kMidiSync, 1.0f);
    delay.SetParameterValue(AnalogDelay::kDelayTimeSynced, 3.0f); // a quarter note: 0.5 s at 120
    ModuleRunner runner(delay, 3, 2, 64, 48000.0f);
    AudioInputsOnly(runner, 3);
    runner.Context().mTempo = 120.0f;
    const auto noise = Signals::Noise(48000, 3, 0.3);
    runner.Run({noise, noise});
    const float settled = delay.GetBucketBrigadeDelay();
    EXPECT_NEAR(settled, 0.5 - kCentre, 1e-4);
    for (const float tempo : {0.0f, -5.0f, std::nanf("")})
    {
        runner.Context().mTempo = tempo;
        const auto out = runner.Run({noise, noise});
        EXPECT_TRUE(AllFinite(out[0]));
        EXPECT_EQ(delay.GetBucketBrigadeDelay(), settled);
        delay.SetParameterValue(AnalogDelay::kDelayTimeSynced, 5.0f); // a new note needs a tempo
        runner.Run({noise, noise});
        EXPECT_EQ(delay.GetBucketBrigadeDelay(), settled);
        delay.ResetModule(true);
        EXPECT_EQ(delay.GetBucketBrigadeDelay(), settled);
        delay.SetParameterValue(AnalogDelay::kDelayTimeSynced, 3.0f);
    }
}

TEST(AnalogDelay, FeedbackAddsRepeatsAtMultiplesOfTheDelay)
{
    auto secondRepeat = [](float feedback) {
        AnalogDelay delay;
        WetOnly(delay);
        delay.SetParameterValue(AnalogDelay::kDelayTime, 0.1f);
        delay.SetParameterValue(AnalogDelay::kFeedbackAmount, feedback);
        ModuleRunner runner(delay, 3, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 3);
        std::vector<float> in(48000, 0.0f);
        for (std::size_t i = 0; i < 480; ++i)
            in[9600 + i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        const auto out = runner.Run({in, in});
        // The first repeat 0.1 s (4800 samples) after the burst, the second 0.1 s later.
        return Rms(out[0], 9600 + 2 * 4800, 480) / Rms(out[0], 9600 + 4800, 480);
    };
    EXPECT_LT(secondRepeat(0.0f), 0.01);
    EXPECT_GT(secondRepeat(1.0f), 0.1);
}

// "FeedbackTone" 0 leaves the repeats dark, 1 full bandwidth.
TEST(AnalogDelay, ToneDarkensTheRepeats)
{
    auto level = [](float tone, double frequency) {
        AnalogDelay delay;
        WetOnly(delay);
        delay.SetParameterValue(AnalogDelay::kFeedbackTone, tone);
        ModuleRunner runner(delay, 3, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 3);
        const auto sine = Signals::Sine(48000, frequency, 48000.0, 0.3);
        return Rms(runner.Run({sine, sine})[0], 24000);
    };
    const double dark = level(0.0f, 3000.0) / level(0.0f, 300.0);
    const double full = level(1.0f, 3000.0) / level(1.0f, 300.0);
    EXPECT_LT(dark, 0.5 * full);
}

// The inner LFO's amplitude is reachable from outside; far beyond 1 the sweep stays inside the
// modulation line and the output stays finite and bounded.
TEST(AnalogDelay, OversizedLfoAmplitudeStaysInsideTheModulationLine)
{
    for (const float amplitude : {1.0f, 50.0f})
    {
        AnalogDelay delay;
        WetOnly(delay);
        delay.SetParameterValue(AnalogDelay::kLFODepth, 1.0f);
        delay.SetParameterValue(LFO::kAmp, amplitude);
        ModuleRunner runner(delay, 3, 2, 64, 48000.0f);
        AudioInputsOnly(runner, 3);
        const auto sine = Signals::Sine(96000, 440.0, 48000.0, 0.5);
        const auto out = runner.Run({sine, sine});
        EXPECT_TRUE(AllFinite(out[0]));
        EXPECT_LT(Peak(out[0]), 30.0);
        EXPECT_GT(Rms(out[0], 48000), 0.01);
    }
}

// The bucket brigade's storage is cleared only when the delay runs: after playing, a new rate
// (the same 32768 stages, on the memory that held the old audio) starts from silence.
TEST(AnalogDelay, ANewRateAfterPlayingStartsFromSilence)
{
    AnalogDelay delay;
    WetOnly(delay);
    delay.SetParameterValue(AnalogDelay::kFeedbackAmount, 0.5f);
    const auto noise = Signals::Noise(24000, 3, 0.5);
    const std::vector<float> silence(24000, 0.0f);
    {
        ModuleRunner runner(delay, 3, 2, 64, 44100.0f);
        AudioInputsOnly(runner, 3);
        runner.Run({noise, noise});
    }
    ModuleRunner runner(delay, 3, 2, 64, 48000.0f);
    AudioInputsOnly(runner, 3);
    const auto out = runner.Run({silence, silence});
    EXPECT_EQ(Peak(out[0]), 0.0);
    EXPECT_EQ(Peak(out[1]), 0.0);
}

} // namespace
} // namespace Quorvel::test
