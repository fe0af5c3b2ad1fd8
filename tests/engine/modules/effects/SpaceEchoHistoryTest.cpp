// The tape echo's wow and flutter line is replayed from per-block records instead of being held
// sample by sample: these cases pin the module's output to the bit (hashes taken from the echo
// that stored every sample) through glides, mode changes, tempo changes, odd block sizes, resets
// and silence, and check that the audio thread still allocates nothing.
#include "engine/modules/effects/SpaceEcho_internalcopy.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using Echo = dsp::SpaceEcho_internalcopy;

// A change applied at a given second of the run.
struct Event
{
    double second;
    std::function<void(Echo&, ModuleRunner&)> apply;
};

struct HistoryCase
{
    std::string name;
    float rate;
    unsigned block;
    std::vector<unsigned> blockPattern; // frames per call, cycled (empty: always `block`)
    double patternFrom;                 // the pattern's first second
    bool singleHead;
    float mode;
    float repeatMs;
    bool synced;
    float tempo;
    unsigned inputs;
    double seconds;
    double loudUntil; // input sounds until this second, silence after it
    std::vector<Event> events;
    uint64_t expected;
    bool storesEverySample = false; // calls shorter than the block: the fallback
};

Event Mode(double s, float mode)
{
    return {s, [mode](Echo& e, ModuleRunner&) { e.SetParameterValue(Echo::kModeSelector, mode); }};
}
Event Repeat(double s, float ms)
{
    return {s, [ms](Echo& e, ModuleRunner&) { e.SetParameterValue(Echo::kRepeatRate, ms); }};
}
Event Tempo(double s, float bpm)
{
    return {s, [bpm](Echo&, ModuleRunner& r) { r.Context().mTempo = bpm; }};
}
Event Reset(double s)
{
    return {s, [](Echo& e, ModuleRunner&) { e.ResetModule(false); }};
}
Event Sync(double s, float on)
{
    return {s, [on](Echo& e, ModuleRunner&) { e.SetParameterValue(Echo::kMidiSync, on); }};
}

// Runs the case and hashes every output sample's bits (FNV-1a), both channels.
uint64_t RunCase(const HistoryCase& c, bool& stores)
{
    auto echo = std::make_unique<Echo>();
    echo->SeedNoise(0x2545F491u);
    echo->SetParameterNormalized(Echo::kSingleHead, c.singleHead ? 1.0f : 0.0f);
    echo->SetParameterValue(Echo::kInputVolume, 0.0f);
    echo->SetParameterValue(Echo::kEchoVolume, 0.9f);
    echo->SetParameterValue(Echo::kIntensity, 0.75f);
    echo->SetParameterValue(Echo::kWownFlutter, 0.8f);
    echo->SetParameterValue(Echo::kBass, 0.3f);
    echo->SetParameterValue(Echo::kTreble, -0.2f);
    echo->SetParameterValue(Echo::kRepeatRate, c.repeatMs);
    echo->SetParameterValue(Echo::kModeSelector, c.mode);
    echo->SetParameterValue(Echo::kMidiSync, c.synced ? 1.0f : 0.0f);
    echo->SetParameterValue(Echo::kRepeatRateSynced, 6.0f);
    ModuleRunner runner(*echo, c.inputs, 2, c.block, c.rate);
    runner.Context().mTempo = c.tempo;
    echo->SeedNoise(0x9E3779B9u);
    echo->ResetModule(false);

    FlushDenormals ftz;
    uint64_t hash = 1469598103934665603ull;
    const auto total = static_cast<std::size_t>(c.seconds * c.rate);
    const auto loud = static_cast<std::size_t>(c.loudUntil * c.rate);
    std::size_t next = 0, done = 0, call = 0;
    uint32_t noise = 12345u;
    while (done < total)
    {
        while (next < c.events.size() && c.events[next].second * c.rate <= static_cast<double>(done))
            c.events[next++].apply(*echo, runner);
        const bool pattern = !c.blockPattern.empty() && static_cast<double>(done) >= c.patternFrom * c.rate;
        const unsigned frames = pattern ? c.blockPattern[call++ % c.blockPattern.size()] : c.block;
        for (unsigned ch = 0; ch < c.inputs; ++ch)
            for (unsigned j = 0; j < frames; ++j)
            {
                noise = noise * 1664525u + 1013904223u;
                const double t = static_cast<double>(done + j) / c.rate;
                // Notes every half second: a decaying tone with a little noise.
                const double age = std::fmod(t, 0.5);
                const float v = done + j < loud ? static_cast<float>(0.3 * std::exp(-6.0 * age) *
                                                                     std::sin(2.0 * 3.14159265 * 330.0 * t * (1 + ch)))
                                                       + 0.01f * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f)
                                                 : 0.0f;
                runner.Input(ch)[j] = v;
            }
        runner.RunBlock(frames);
        for (unsigned ch = 0; ch < 2; ++ch)
            for (unsigned j = 0; j < frames; ++j)
            {
                uint32_t bits;
                std::memcpy(&bits, runner.Output(ch) + j, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        done += frames;
    }
    stores = echo->StoresEverySample(0);
    return hash;
}

void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpaceEchoHistory : public ::testing::TestWithParam<HistoryCase>
{
};

TEST_P(SpaceEchoHistory, OutputIsTheSameToTheBit)
{
    const HistoryCase& c = GetParam();
    bool stores = false;
    const uint64_t hash = RunCase(c, stores);
    EXPECT_EQ(hash, c.expected) << c.name << ": 0x" << std::hex << hash;
    EXPECT_EQ(stores, c.storesEverySample);
}

std::vector<HistoryCase> Cases()
{
    std::vector<HistoryCase> cases;
    const std::vector<unsigned> odd = {48, 4, 16, 44, 8, 48, 28, 12};
    // name, rate, block, pattern, from, single, mode, ms, synced, tempo, inputs, seconds, loud, events, hash
    cases.push_back({"OneHeadEngineBlocks", 48000.0f, 48, {}, 0.0, true, 1.0f, 350.0f, false, 120.0f, 2, 20.0, 6.0, {}, 0x1b342915ea216532ull});
    cases.push_back({"ThreeHeadsAllHeads", 44100.0f, 64, {}, 0.0, false, 11.0f, 1200.0f, false, 120.0f, 2, 20.0, 8.0, {}, 0xa4f0402b2e213eccull});
    {
        HistoryCase c{"ModesChangeWhilePlaying", 48000.0f, 48, {}, 0.0, false, 1.0f, 900.0f, false, 120.0f, 2, 22.0, 22.0, {}, 0x446af89b75dd79eull};
        for (int m = 0; m < 12; ++m)
            c.events.push_back(Mode(1.0 + 1.7 * m, static_cast<float>((m * 5) % 12)));
        cases.push_back(c);
    }
    cases.push_back({"SyncedTempoChanges", 48000.0f, 48, {}, 0.0, true, 1.0f, 350.0f, true, 120.0f, 2, 20.0, 20.0,
                     {Tempo(3.0, 60.0f), Tempo(8.0, 200.0f), Tempo(11.0, 0.0f), Sync(15.0, 0.0f), Tempo(16.0, 90.0f)},
                     0x38cf454e5c3315f7ull});
    cases.push_back({"OneHeadLongGlidesOddBlocks", 8000.0f, 48, odd, 0.0, true, 1.0f, 100.0f, false, 120.0f, 2, 40.0, 30.0,
                     {Repeat(2.0, 14000.0f), Repeat(18.0, 300.0f), Repeat(26.0, 16000.0f)}, 0x95999e0e304ccdaaull, true});
    cases.push_back({"ThirdHeadGlideUp", 48000.0f, 48, {}, 0.0, false, 3.0f, 200.0f, false, 120.0f, 2, 20.0, 20.0,
                     {Repeat(1.0, 5000.0f), Mode(9.0, 8.0f), Repeat(12.0, 50.0f)}, 0x605f8e673827ff7dull});
    cases.push_back({"SilenceModeChangeAndReset", 44100.0f, 44, {}, 0.0, false, 2.0f, 700.0f, false, 120.0f, 2, 26.0, 6.0,
                     {Mode(9.0, 11.0f), Reset(14.0), Mode(20.0, 3.0f)}, 0xd3448ca56cdc4a1ull});
    cases.push_back({"MonoSource", 48000.0f, 48, {}, 0.0, true, 1.0f, 500.0f, false, 120.0f, 1, 18.0, 18.0,
                     {Repeat(5.0, 2500.0f)}, 0xb454eb4da9f3a4afull});
    cases.push_back({"SmallBlocksAfterEngineBlocks", 16000.0f, 64, odd, 9.0, false, 11.0f, 400.0f, false, 120.0f, 2, 24.0,
                     24.0, {Repeat(4.0, 3000.0f)}, 0x26ff85927d9c1fbdull, true});
    // Heads closer than a block: some reads reach samples written within the same block.
    cases.push_back({"HeadsCloserThanABlock", 8000.0f, 64, {}, 0.0, false, 11.0f, 1.0f, false, 120.0f, 2, 6.0, 6.0,
                     {Repeat(2.0, 5.0f), Mode(3.0, 2.0f), Repeat(4.0, 0.5f)}, 0x419978728ec4fb6dull});
    cases.push_back({"OneHeadAtTheShortestDelay", 48000.0f, 48, {}, 0.0, true, 1.0f, 0.0f, false, 120.0f, 2, 3.0, 3.0,
                     {Repeat(1.0, 0.6f)}, 0x4b6ad3105de89636ull});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpaceEchoHistory, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(SpaceEchoHistory, AModeChangeAfterALongSilenceStartsClean)
{
    const float rate = 16000.0f;
    Echo echo;
    echo.SeedNoise(7u);
    echo.SetParameterNormalized(Echo::kSingleHead, 0.0f);
    echo.SetParameterValue(Echo::kModeSelector, 1.0f);
    echo.SetParameterValue(Echo::kRepeatRate, 300.0f);
    echo.SetParameterValue(Echo::kIntensity, 0.5f);
    echo.SetParameterValue(Echo::kWownFlutter, 1.0f);
    echo.SetParameterValue(Echo::kEchoVolume, 1.0f);
    ModuleRunner runner(echo, 2, 2, 64, rate);
    const auto seconds = [rate](double s) { return static_cast<std::size_t>(s * rate); };
    runner.Run({Signals::Noise(seconds(2.0), 3u, 0.5)});
    runner.Run({Signals::Silence(seconds(20.0))});
    // All three heads now, the third 0.9 s back: what they read was recorded in the silence.
    echo.SetParameterValue(Echo::kModeSelector, 11.0f);
    const auto quiet = runner.Run({Signals::Silence(seconds(1.5))});
    EXPECT_LT(Peak(quiet[0]), 1e-6);
    EXPECT_LT(Peak(quiet[1]), 1e-6);
    // A click comes back from each head in turn, after its delay and not before.
    const auto out = runner.Run({Signals::Impulse(seconds(1.0), 0, 0.5f)});
    EXPECT_LT(Peak(std::vector<float>(out[0].begin(), out[0].begin() + seconds(0.29))), 1e-6);
    EXPECT_GT(Peak(std::vector<float>(out[0].begin() + seconds(0.29), out[0].begin() + seconds(0.35))), 1e-3);
    EXPECT_GT(Peak(std::vector<float>(out[0].begin() + seconds(0.85), out[0].end())), 1e-3);
}

TEST(SpaceEchoHistory, ModesGlidesResetsRatesAndShortCallsAllocateNothing)
{
    Echo echo;
    echo.SetParameterNormalized(Echo::kSingleHead, 0.0f);
    echo.SetParameterValue(Echo::kWownFlutter, 0.7f);
    echo.SetParameterValue(Echo::kIntensity, 0.6f);
    echo.SetParameterValue(Echo::kRepeatRate, 200.0f);
    ModuleRunner runner(echo, 2, 2, 48, 8000.0f);
    for (unsigned i = 0; i < 48; ++i)
        runner.Input(0)[i] = runner.Input(1)[i] = 0.2f * std::sin(0.11f * static_cast<float>(i));
    for (const float rate : {8000.0f, 12000.0f})
    {
        // A new rate reallocates off the audio thread; processing at it allocates nothing.
        echo.Init(48, rate);
        FlushDenormals ftz;
        AllocationCounter counter;
        const auto blocks = static_cast<int>(24.0f * rate / 48.0f);
        for (int n = 0; n < 3 * blocks; ++n)
        {
            if (n % 500 == 0)
                echo.SetParameterValue(Echo::kModeSelector, static_cast<float>((n / 500) % 12));
            if (n % 1700 == 0)
                echo.SetParameterValue(Echo::kRepeatRate, (n / 1700) % 2 == 0 ? 4000.0f : 150.0f);
            if (n == blocks / 3)
                echo.SetParameterValue(Echo::kMidiSync, 1.0f);
            if (n == blocks / 2)
                echo.ResetModule(false);
            // Short calls late in the run (more of them than the records hold): the wow falls back
            // to storing every sample.
            runner.RunBlock(n > blocks * 2 / 3 ? 4u + 4u * static_cast<unsigned>(n % 3) : 48u);
        }
        EXPECT_EQ(counter.Count(), 0u) << rate;
        EXPECT_TRUE(echo.StoresEverySample(0)) << rate;
    }
}

} // namespace
} // namespace Quorvel::test
