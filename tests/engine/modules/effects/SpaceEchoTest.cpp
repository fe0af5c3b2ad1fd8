#include "engine/modules/effects/SpaceEcho_internalcopy.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quorvel::test {
namespace {

using Echo = dsp::SpaceEcho_internalcopy;

// One head, unity input and output, no feedback, no wow and flutter, flat tone.
std::unique_ptr<Echo> CleanEcho(float repeatMs)
{
    auto echo = std::make_unique<Echo>();
    echo->SetParameterNormalized(Echo::kSingleHead, 1.0f);
    echo->SetParameterValue(Echo::kInputVolume, 0.0f);
    echo->SetParameterValue(Echo::kEchoVolume, 1.0f);
    echo->SetParameterValue(Echo::kIntensity, 0.0f);
    echo->SetParameterValue(Echo::kWownFlutter, 0.0f);
    echo->SetParameterValue(Echo::kRepeatRate, repeatMs);
    echo->SetParameterValue(Echo::kModeSelector, 1.0f);
    return echo;
}

std::size_t LoudestSample(const std::vector<float>& s, std::size_t from = 0)
{
    std::size_t best = from;
    for (std::size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i]) > std::fabs(s[best]))
            best = i;
    return best;
}

std::size_t FirstAbove(const std::vector<float>& s, float level)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > level)
            return i;
    return s.size();
}

// Mean frequency from the rising zero crossings inside [start, start + length).
double ZeroCrossingFrequency(const std::vector<float>& s, std::size_t start, std::size_t length, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = start + 1; i < start + length; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? rate * count / (last - first) : 0.0;
}

struct TimeCase
{
    float ms;
    float rate;
};

class SpaceEchoTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(SpaceEchoTime, TheRepeatArrivesAfterTheRepeatRate)
{
    const auto [ms, rate] = GetParam();
    auto echo = CleanEcho(ms);
    ModuleRunner runner(*echo, 2, 2, 64, rate);
    const auto delay = static_cast<std::size_t>(std::lround(ms * rate / 1000.0f));
    const auto out = runner.Run({Signals::Impulse(delay + 2048, 0, 0.1f)});
    // Nothing before the head reaches the recorded click; the click after the tape filters'
    // few samples of group delay.
    EXPECT_LT(Rms(out[0], 0, delay - 2), 1e-9);
    const std::size_t peak = LoudestSample(out[0]);
    EXPECT_GE(peak, delay);
    EXPECT_LE(peak, delay + 8);
    EXPECT_GT(std::fabs(out[0][peak]), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpaceEchoTime,
                         ::testing::Values(TimeCase{10.0f, 44100.0f}, TimeCase{60.0f, 44100.0f},
                                           TimeCase{100.0f, 48000.0f}, TimeCase{400.0f, 44100.0f},
                                           TimeCase{1000.0f, 96000.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.ms, "ms_at", p.rate); });

TEST(SpaceEcho, SyncedTimesFollowTheTempoAndStayOnTheTape)
{
    struct Case
    {
        bool singleHead;
        float noteIndex; // into the module's own table
        float tempo;
        double seconds;
    };
    const Case cases[] = {
        {true, 6.0f, 120.0f, 0.5},          // a quarter note
        {true, 9.0f, 40.0f, 6.0},           // a whole note at 40 BPM fits one head
        {false, 9.0f, 40.0f, 16.0 / 3.0},   // three heads: the third must stay on the loop
        {true, 0.0f, 0.0f, 16.0},           // a host without tempo: the longest time
        {true, 57.0f, 120.0f, 2.0},         // an index beyond the table: its last entry
        {true, -3.0f, 120.0f, 0.0625},      // below the table: its first entry
    };
    const float rate = 8000.0f;
    for (const Case& c : cases)
    {
        auto echo = CleanEcho(100.0f);
        echo->SetParameterNormalized(Echo::kSingleHead, c.singleHead ? 1.0f : 0.0f);
        echo->SetParameterValue(Echo::kMidiSync, 1.0f);
        echo->SetParameterValue(Echo::kRepeatRateSynced, c.noteIndex);
        ModuleRunner runner(*echo, 2, 2, 64, rate);
        runner.Context().mTempo = c.tempo;
        runner.Run({Signals::Silence(64)}); // the echo learns the host's tempo
        echo->ResetModule(false);           // and its heads jump to that tempo's delay
        const auto delay = static_cast<std::size_t>(std::lround(c.seconds * rate));
        const auto out = runner.Run({Signals::Impulse(delay + 512, 0, 0.1f)});
        const std::size_t arrival = FirstAbove(out[0], 1e-4f);
        EXPECT_GE(arrival, delay - 2) << c.noteIndex << " at " << c.tempo;
        EXPECT_LE(arrival, delay + 4) << c.noteIndex << " at " << c.tempo;
    }
}

TEST(SpaceEcho, ANewRepeatRateGlidesInPitchLikeATapeMotor)
{
    const double rate = 16000.0;
    auto echo = CleanEcho(100.0f);
    ModuleRunner runner(*echo, 2, 2, 64, static_cast<float>(rate));
    const std::size_t second = 16000;
    auto tone = [&](std::size_t seconds) { return Signals::Sine(seconds * second, 1000.0, rate, 0.05); };
    runner.Run({tone(1)});

    // Longer delay: the tape slows down and the repeats fall in pitch, f (1 - dd/dt).
    echo->SetParameterValue(Echo::kRepeatRate, 400.0f);
    auto out = runner.Run({tone(2)});
    const double falling = ZeroCrossingFrequency(out[0], 3200, 8000, rate);
    EXPECT_GT(falling, 850.0);
    EXPECT_LT(falling, 910.0);
    // A 10 s motor: about 63 % of the way after 2 s.
    const double reached = echo->HeadDelaySamples(0) / rate * 1000.0;
    EXPECT_NEAR(reached, 100.0 + 0.632 * 300.0, 6.0);

    out = runner.Run({tone(20)});
    EXPECT_NEAR(echo->HeadDelaySamples(0) / rate * 1000.0, 400.0, 0.5);
    EXPECT_NEAR(ZeroCrossingFrequency(out[0], 18 * second, second, rate), 1000.0, 1.0);

    // Back to the short delay: the faster 5 s motor, and the pitch rises. About 63 % of the way
    // down after 1 s (the slow motor would have made 39 %), 86 % after 2 s.
    echo->SetParameterValue(Echo::kRepeatRate, 100.0f);
    out = runner.Run({tone(1)});
    EXPECT_GT(ZeroCrossingFrequency(out[0], 3200, 8000, rate), 1100.0);
    EXPECT_NEAR(echo->HeadDelaySamples(0) / rate * 1000.0, 400.0 - 0.632 * 300.0, 6.0);
    runner.Run({tone(1)});
    EXPECT_NEAR(echo->HeadDelaySamples(0) / rate * 1000.0, 400.0 - 0.865 * 300.0, 6.0);
}

TEST(SpaceEcho, WowAndFlutterSpreadTheRepeatsPitchOnlyWhenTurnedUp)
{
    const double rate = 48000.0;
    const double f = Spectrum::BinCentred(1000.0, 32768, rate);
    auto inharmonic = [&](float depth) {
        auto echo = CleanEcho(150.0f);
        echo->SetParameterValue(Echo::kWownFlutter, depth);
        ModuleRunner runner(*echo, 2, 2, 64, static_cast<float>(rate));
        const auto out = runner.Run({Signals::Sine(32768 + 24000, f, rate, 0.05)});
        return Spectrum(out[0].data() + 24000, 32768, rate).InharmonicFraction(f);
    };
    EXPECT_LT(inharmonic(0.0f), 1e-4);
    EXPECT_GT(inharmonic(1.0f), 1e-2);
}

TEST(SpaceEcho, FeedbackDiesAwayBelowUnityAndStaysBoundedAboveIt)
{
    struct Case
    {
        float intensity;
        bool sustains;
    };
    const float rate = 16000.0f;
    for (const Case c : {Case{0.3f, false}, Case{0.6f, false}, Case{1.0f, true}, Case{1.25f, true}})
    {
        auto echo = CleanEcho(120.0f);
        echo->SetParameterValue(Echo::kIntensity, c.intensity);
        ModuleRunner runner(*echo, 2, 2, 64, rate);
        std::vector<float> burst = Signals::Noise(10 * 16000, 7, 0.5);
        std::fill(burst.begin() + 1600, burst.end(), 0.0f); // 0.1 s of noise, then silence
        const auto out = runner.Run({burst, burst});
        ASSERT_TRUE(AllFinite(out[0]) && AllFinite(out[1])) << c.intensity;
        EXPECT_LT(Peak(out[0]), 1.5) << c.intensity; // the playback head's saturation bounds the loop
        const double tail = Rms(out[0], 9 * 16000, 16000);
        if (c.sustains)
        {
            EXPECT_GT(tail, 0.02) << c.intensity;
        }
        else
        {
            EXPECT_LT(tail, 1e-4) << c.intensity;
        }
    }

    // Below unity each repeat is quieter than the one before.
    auto echo = CleanEcho(100.0f);
    echo->SetParameterValue(Echo::kIntensity, 0.6f);
    ModuleRunner runner(*echo, 2, 2, 64, rate);
    const auto out = runner.Run({Signals::Impulse(8000, 0, 0.1f)});
    double previous = 1.0;
    for (int k = 1; k <= 4; ++k)
    {
        const double level = Peak(std::vector<float>(out[0].begin() + k * 1600 - 50, out[0].begin() + k * 1600 + 200));
        EXPECT_LT(level, previous) << "repeat " << k;
        EXPECT_GT(level, 1e-4) << "repeat " << k;
        previous = level;
    }
}

double EchoLevel(Echo& echo, double frequency, float rate = 48000.0f)
{
    ModuleRunner runner(echo, 2, 2, 64, rate);
    const double f = Spectrum::BinCentred(frequency, 32768, rate);
    const auto out = runner.Run({Signals::Sine(32768 + 48000, f, rate, 0.01)});
    return Spectrum(out[0].data() + 48000, 32768, rate).Magnitude(f);
}

TEST(SpaceEcho, BassAndTrebleShapeTheRepeatsAndSurviveAReset)
{
    struct Case
    {
        float bass, treble;
        double frequency, db; // relative to centred pots
    };
    const Case cases[] = {{1.0f, 0.0f, 100.0, 11.82}, {-1.0f, 0.0f, 200.0, -6.72}, {0.0f, 1.0f, 5000.0, 11.93},
                          {0.0f, -1.0f, 5000.0, -11.86}};
    for (const Case& c : cases)
    {
        auto flat = CleanEcho(50.0f);
        const double reference = EchoLevel(*flat, c.frequency);
        auto shaped = CleanEcho(50.0f);
        shaped->SetParameterValue(Echo::kBass, c.bass);
        shaped->SetParameterValue(Echo::kTreble, c.treble);
        EXPECT_NEAR(ToDb(EchoLevel(*shaped, c.frequency) / reference), c.db, 0.3) << c.bass << " " << c.treble;

        // A reset that does not mark the parameters changed (the rack leaving bypass) keeps the
        // user's pots.
        ModuleRunner runner(*shaped, 2, 2, 64, 48000.0f);
        runner.Run({Signals::Silence(640)});
        shaped->ResetModule(false);
        const double f = Spectrum::BinCentred(c.frequency, 32768, 48000.0);
        const auto out = runner.Run({Signals::Sine(32768 + 48000, f, 48000.0, 0.01)});
        const double after = Spectrum(out[0].data() + 48000, 32768, 48000.0).Magnitude(f);
        EXPECT_NEAR(ToDb(after / reference), c.db, 0.3) << "after reset " << c.bass << " " << c.treble;
    }
}

TEST(SpaceEcho, HfBoostAndHissLeaveTheSoundUnchanged)
{
    auto render = [](float hfBoost, float hiss) {
        auto echo = CleanEcho(80.0f);
        echo->SetParameterValue(Echo::kIntensity, 0.7f);
        echo->SetParameterValue(Echo::kHfBoost, hfBoost);
        echo->SetParameterValue(Echo::kHiss, hiss);
        ModuleRunner runner(*echo, 2, 2, 64, 44100.0f);
        return runner.Run({Signals::Noise(44100, 3, 0.3), Signals::Noise(44100, 4, 0.3)});
    };
    const auto reference = render(0.0f, 0.0f);
    EXPECT_EQ(render(1.0f, 1.0f), reference);
    EXPECT_GT(Rms(reference[0]), 1e-3);
}

TEST(SpaceEcho, AMonoSourceIsEchoedIntoBothOutputs)
{
    auto echo = CleanEcho(30.0f);
    ModuleRunner runner(*echo, 1, 2, 64, 48000.0f);
    const auto out = runner.Run({Signals::Noise(9600, 11, 0.2)});
    EXPECT_GT(Rms(out[0]), 1e-3);
    EXPECT_EQ(out[1], out[0]);
}

TEST(SpaceEcho, ThreeHeadModesPickTheirHeads)
{
    // Heads at 1, 2 and 3 times 50 ms; the mode decides which ones are heard.
    struct Case
    {
        float mode;
        bool heard[3];
    };
    const Case cases[] = {{1.0f, {true, false, false}}, {2.0f, {false, true, false}}, {3.0f, {false, false, true}},
                          {4.0f, {false, true, true}},  {10.0f, {true, false, true}}, {11.0f, {true, true, true}}};
    const float rate = 16000.0f;
    for (const Case& c : cases)
    {
        auto echo = CleanEcho(50.0f);
        echo->SetParameterNormalized(Echo::kSingleHead, 0.0f);
        echo->SetParameterValue(Echo::kModeSelector, c.mode);
        ModuleRunner runner(*echo, 2, 2, 64, rate);
        ASSERT_EQ(echo->HeadCount(), 3u);
        const auto out = runner.Run({Signals::Impulse(4000, 0, 0.1f)});
        for (int k = 0; k < 3; ++k)
        {
            const auto at = static_cast<std::ptrdiff_t>((k + 1) * 800);
            const double level = Peak(std::vector<float>(out[0].begin() + at - 4, out[0].begin() + at + 40));
            if (c.heard[k])
            {
                EXPECT_GT(level, 0.01) << "mode " << c.mode << " head " << k + 1;
            }
            else
            {
                EXPECT_LT(level, 1e-4) << "mode " << c.mode << " head " << k + 1;
            }
        }
    }
}

TEST(SpaceEcho, AudioThreadAllocatesNothing)
{
    auto echo = CleanEcho(200.0f);
    echo->SetParameterValue(Echo::kWownFlutter, 0.5f);
    echo->SetParameterValue(Echo::kIntensity, 0.8f);
    ModuleRunner runner(*echo, 2, 2, 64, 48000.0f);
    for (unsigned i = 0; i < 64; ++i)
        runner.Input(0)[i] = runner.Input(1)[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
    runner.RunBlock(64);
    FlushDenormals ftz;
    AllocationCounter counter;
    for (int n = 0; n < 400; ++n)
    {
        if (n == 50)
            echo->SetParameterValue(Echo::kRepeatRate, 700.0f);
        if (n == 100)
            echo->SetParameterValue(Echo::kBass, 0.7f);
        if (n == 150)
            echo->SetParameterValue(Echo::kMidiSync, 1.0f);
        if (n == 200)
            runner.Context().mTempo = 87.0f;
        if (n == 250)
            echo->ResetModule(false);
        runner.RunBlock(64);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::test
