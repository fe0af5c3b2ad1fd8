#include "engine/modules/effects/Delay.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::test {
namespace {

using dsp::Delay;

std::size_t FirstNonZero(const std::vector<float>& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 1e-9f)
            return i;
    return s.size();
}

void WetOnly(Delay& delay)
{
    delay.SetParameterValue(Delay::kWet, 1.0f);
    delay.SetParameterValue(Delay::kHPFreq, 20.0f);
    delay.SetParameterValue(Delay::kLPFreq, 20000.0f);
}

struct TimeCase
{
    float ms;
    float rate;
};

class DelayTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(DelayTime, FirstRepeatLandsOnTheWholeSampleDelay)
{
    const auto [ms, rate] = GetParam();
    Delay delay;
    WetOnly(delay);
    delay.SetParameterValue(Delay::kDelayTimeMs, ms);
    ModuleRunner runner(delay, 2, 2, 64, rate);
    const auto expected = static_cast<std::size_t>(ms * rate / 1000.0f);
    const auto out = runner.Run({Signals::Impulse(expected + 500, 0), Signals::Impulse(expected + 500, 0)});
    EXPECT_EQ(FirstNonZero(out[0]), expected);
    EXPECT_EQ(FirstNonZero(out[1]), expected); // width 0: the right line as long as the left
}

INSTANTIATE_TEST_SUITE_P(Times, DelayTime,
                         ::testing::Values(TimeCase{2.0f, 44100.0f}, TimeCase{10.0f, 44100.0f},
                                           TimeCase{333.0f, 48000.0f}, TimeCase{1500.0f, 96000.0f},
                                           TimeCase{2000.0f, 192000.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.ms, "ms_at", p.rate); });

TEST(Delay, SyncedTimesFallBackBelowTheLineLength)
{
    struct Case
    {
        unsigned note, type;
        float tempo, seconds;
    };
    const Case cases[] = {
        {5, 0, 30.0f, 2.0f},      // whole note at 30 BPM is 8 s: the quarter note's 2 s
        {5, 0, 60.0f, 4.0f},      // exactly 4 s is kept
        {3, 1, 120.0f, 1.0f / 3}, // triplet quarter
        {8, 2, 120.0f, 3.0f},     // dotted: 24 s falls back to the dotted whole note, 3 s
        {0, 0, 120.0f, 0.0625f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Delay::SyncedSeconds(c.note, c.type, c.tempo), c.seconds, 1e-5)
            << c.note << " " << c.type << " " << c.tempo;
}

TEST(Delay, SyncedWholeNoteAt30BpmRepeatsAfterTwoSecondsAndTempoZeroKeepsTheTime)
{
    const float rate = 8000.0f;
    Delay delay;
    WetOnly(delay);
    delay.SetParameterNormalized(Delay::kMidiSync, 1.0f);
    delay.SetParameterValue(Delay::kDelayTimeSynced, 5.0f);
    ModuleRunner runner(delay, 2, 2, 64, rate);
    runner.Context().mTempo = 30.0f;
    auto out = runner.Run({Signals::Impulse(20000, 0)});
    EXPECT_EQ(FirstNonZero(out[0]), 16000u);

    runner.Context().mTempo = 0.0f; // a host without tempo
    runner.Init();
    out = runner.Run({Signals::Impulse(20000, 0)});
    EXPECT_EQ(FirstNonZero(out[0]), 16000u);
}

TEST(Delay, RepeatFiltersAreButterworthWithMinus3dBAtTheirCorners)
{
    struct Case
    {
        float high, low, probe, reference;
    };
    const Case cases[] = {{20.0f, 1000.0f, 1000.0f, 100.0f}, {20.0f, 5000.0f, 5000.0f, 300.0f},
                          {400.0f, 20000.0f, 400.0f, 4000.0f}};
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        auto level = [&](double f) {
            Delay delay;
            WetOnly(delay);
            delay.SetParameterValue(Delay::kHPFreq, c.high);
            delay.SetParameterValue(Delay::kLPFreq, c.low);
            delay.SetParameterValue(Delay::kDelayTimeMs, 10.0f);
            ModuleRunner runner(delay, 2, 2, 64, static_cast<float>(rate));
            const double bin = Spectrum::BinCentred(f, 16384, rate);
            const auto out = runner.Run({Signals::Sine(16384 + 4096, bin, rate, 0.5)});
            return Spectrum(out[0].data() + 4096, 16384, rate).Magnitude(bin);
        };
        const double flat = level(c.reference);
        EXPECT_NEAR(ToDb(level(c.probe) / flat), -3.01, 0.15) << c.high << " " << c.low;
    }
}

TEST(Delay, PingPongBouncesAMonoInputAndSpreadsItsTaps)
{
    const float rate = 8000.0f;
    Delay delay;
    WetOnly(delay);
    delay.SetParameterValue(Delay::kDelayTimeMs, 100.0f); // 800 samples
    delay.SetParameterNormalized(Delay::kStereoMode, 1.0f);
    delay.SetParameterValue(Delay::kFeedback, 0.5f);
    delay.SetParameterValue(Delay::kStereoWidthPP, 1.0f);
    ModuleRunner runner(delay, 1, 2, 64, rate); // mono source
    const auto out = runner.Run({Signals::Impulse(4000, 0)});
    auto energy = [](const std::vector<float>& s, std::size_t at) { return Rms(s, at - 5, 200); };
    EXPECT_GT(energy(out[0], 800), 0.01);  // first repeat, left
    EXPECT_LT(energy(out[1], 800), 1e-6);
    EXPECT_GT(energy(out[1], 1600), 0.01); // bounced right
    EXPECT_LT(energy(out[0], 1600), 1e-6);
    EXPECT_GT(energy(out[0], 2400), 0.004); // and back left through the feedback
}

} // namespace
} // namespace Quorvel::test
