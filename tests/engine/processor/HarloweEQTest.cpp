#include "engine/processor/HarloweEQ.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Quorvel::dsp::HarloweEQ;
using Quorvel::test::ModuleRunner;
using Quorvel::test::Spectrum;
namespace Signals = Quorvel::test::Signals;

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;

struct Knobs
{
    float bass, middle, treble; // normalized
};

// Peak gain of the EQ at `frequency` for the given knobs, measured on a settled sine.
double GainAt(const Knobs& knobs, double frequency)
{
    HarloweEQ eq("HarloweEQ");
    eq.SetParameterNormalized(HarloweEQ::kBass, knobs.bass);
    eq.SetParameterNormalized(HarloweEQ::kMiddle, knobs.middle);
    eq.SetParameterNormalized(HarloweEQ::kTreble, knobs.treble);
    ModuleRunner runner(eq, 1, 1, kBlock, kRate);
    const std::size_t length = 16384 + 8192;
    const double f = Spectrum::BinCentred(frequency, 16384, kRate);
    const auto out = runner.Run({Signals::Sine(length, f, kRate, 0.25)});
    return Spectrum(out[0].data() + 8192, 16384, kRate).Magnitude(f) / 0.25;
}

TEST(HarloweEQ, BassTaperSpansItsTable)
{
    HarloweEQ eq("HarloweEQ");
    struct Case
    {
        float normalized, plain;
    } cases[] = {{0.0f, 0.12f}, {1.0f / 9.0f, 0.175f}, {0.5f, 0.28f + 0.5f * (0.38f - 0.28f)}, {1.0f, 0.89f}};
    for (const Case& c : cases)
    {
        eq.SetParameterNormalized(HarloweEQ::kBass, c.normalized);
        EXPECT_NEAR(eq.GetParameterValue(HarloweEQ::kBass), c.plain, 1e-5f) << c.normalized;
    }
    eq.SetParameterNormalized(HarloweEQ::kMiddle, 1.0f);
    EXPECT_FLOAT_EQ(eq.GetParameterValue(HarloweEQ::kMiddle), 0.99f);
    eq.SetParameterNormalized(HarloweEQ::kTreble, 0.0f);
    EXPECT_FLOAT_EQ(eq.GetParameterValue(HarloweEQ::kTreble), 0.01f);
}

// The knobs act as a tone control: Bass lifts the lows against the mids, Treble the highs,
// Middle the overall level (from very quiet at 0).
TEST(HarloweEQ, KnobsShapeTheResponse)
{
    const double lowFlat = GainAt({0.0f, 0.5f, 0.5f}, 80.0) / GainAt({0.0f, 0.5f, 0.5f}, 2000.0);
    const double lowBoost = GainAt({1.0f, 0.5f, 0.5f}, 80.0) / GainAt({1.0f, 0.5f, 0.5f}, 2000.0);
    EXPECT_GT(20.0 * std::log10(lowBoost / lowFlat), 6.0);

    const double highCut = GainAt({0.5f, 0.5f, 0.0f}, 8000.0) / GainAt({0.5f, 0.5f, 0.0f}, 500.0);
    const double highBoost = GainAt({0.5f, 0.5f, 1.0f}, 8000.0) / GainAt({0.5f, 0.5f, 1.0f}, 500.0);
    EXPECT_GT(20.0 * std::log10(highBoost / highCut), 6.0);

    const double quiet = GainAt({0.5f, 0.0f, 0.5f}, 1000.0);
    const double loud = GainAt({0.5f, 1.0f, 0.5f}, 1000.0);
    EXPECT_GT(20.0 * std::log10(loud / quiet), 20.0);
    EXPECT_LT(quiet, 0.2);
}

// Every knob corner on full-scale noise stays finite and bounded.
TEST(HarloweEQ, StableAtEveryKnobCorner)
{
    for (float b : {0.0f, 1.0f})
        for (float m : {0.0f, 1.0f})
            for (float t : {0.0f, 1.0f})
            {
                HarloweEQ eq("HarloweEQ");
                eq.SetParameterNormalized(HarloweEQ::kBass, b);
                eq.SetParameterNormalized(HarloweEQ::kMiddle, m);
                eq.SetParameterNormalized(HarloweEQ::kTreble, t);
                ModuleRunner runner(eq, 1, 1, kBlock, kRate);
                const auto out = runner.Run({Signals::Noise(44100, 7)});
                ASSERT_TRUE(Quorvel::test::AllFinite(out[0])) << b << m << t;
                EXPECT_LT(Quorvel::test::Peak(out[0]), 40.0) << b << m << t;
            }
}

// A knob move glides: on a steady (DC) input the output moves to its new level over about a
// block and a millisecond instead of stepping, although the coefficients change every sample.
TEST(HarloweEQ, KnobChangesGlide)
{
    HarloweEQ eq("HarloweEQ");
    eq.SetParameterNormalized(HarloweEQ::kMiddle, 0.5f);
    ModuleRunner runner(eq, 1, 1, kBlock, kRate);
    std::fill(runner.Input(0), runner.Input(0) + kBlock, 0.5f);
    std::vector<float> out;
    for (unsigned block = 0; block < 400; ++block)
    {
        if (block == 200)
        {
            eq.SetParameterNormalized(HarloweEQ::kBass, 1.0f);
            eq.SetParameterNormalized(HarloweEQ::kMiddle, 1.0f);
            eq.SetParameterNormalized(HarloweEQ::kTreble, 1.0f);
        }
        ASSERT_TRUE(runner.RunBlock(kBlock));
        out.insert(out.end(), runner.Output(0), runner.Output(0) + kBlock);
    }
    const std::size_t change = 200 * kBlock;
    const double before = out[change - 1];
    const double after = out.back();
    ASSERT_GT(std::fabs(after - before), 0.2);
    double largestStep = 0.0;
    for (std::size_t i = change; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(static_cast<double>(out[i]) - out[i - 1]));
    EXPECT_LT(largestStep, 0.05 * std::fabs(after - before));
}

// Silent input into shelves at rest costs nothing, yet knobs turned meanwhile shape the next
// sound: it plays as through an EQ that had those knobs all along, not through the old design.
TEST(HarloweEQ, KnobsTurnedDuringSilenceShapeTheNextSound)
{
    const auto render = [](const Knobs& start, const Knobs* turned) {
        HarloweEQ eq("HarloweEQ");
        eq.SetParameterNormalized(HarloweEQ::kBass, start.bass);
        eq.SetParameterNormalized(HarloweEQ::kMiddle, start.middle);
        eq.SetParameterNormalized(HarloweEQ::kTreble, start.treble);
        ModuleRunner runner(eq, 1, 1, kBlock, kRate);
        const std::size_t second = static_cast<std::size_t>(kRate) / kBlock * kBlock;
        // A struck tone first, then silence through which its tail dies away.
        auto strike = Signals::Sine(second / 4, 220.0, kRate, 0.5);
        strike.resize(second, 0.0f);
        runner.Run({strike});
        if (turned != nullptr)
        {
            eq.SetParameterNormalized(HarloweEQ::kBass, turned->bass);
            eq.SetParameterNormalized(HarloweEQ::kMiddle, turned->middle);
            eq.SetParameterNormalized(HarloweEQ::kTreble, turned->treble);
        }
        runner.Run({std::vector<float>(second, 0.0f)});
        return runner.Run({Signals::Sine(second / 2, 110.0, kRate, 0.5)})[0];
    };
    const Knobs before{0.5f, 0.5f, 0.5f};
    const Knobs after{1.0f, 0.8f, 0.0f};
    const auto turnedInSilence = render(before, &after);
    const auto setAllAlong = render(after, nullptr);
    const auto neverTurned = render(before, nullptr);
    double difference = 0.0, peak = 0.0, change = 0.0;
    for (std::size_t i = 0; i < setAllAlong.size(); ++i)
    {
        difference = std::max(difference, std::fabs(static_cast<double>(turnedInSilence[i]) - setAllAlong[i]));
        change = std::max(change, std::fabs(static_cast<double>(neverTurned[i]) - setAllAlong[i]));
        peak = std::max(peak, std::fabs(static_cast<double>(setAllAlong[i])));
    }
    ASSERT_GT(change, 0.1 * peak) << "the knobs must change the sound for this to show anything";
    EXPECT_LE(difference, 1e-5 * peak); // -100 dB
}

// Every path of a block: sound with moving knobs (re-designs), sound with still knobs, and
// silence into shelves at rest (skipped).
TEST(HarloweEQ, ProcessesWithoutAllocating)
{
    HarloweEQ eq("HarloweEQ");
    ModuleRunner runner(eq, 1, 1, kBlock, kRate);
    const auto noise = Signals::Noise(kBlock, 3);
    const auto feed = [&](bool sound) {
        if (sound)
            std::copy(noise.begin(), noise.end(), runner.Input(0));
        else
            std::fill(runner.Input(0), runner.Input(0) + kBlock, 0.0f);
    };
    feed(true);
    runner.RunBlock(kBlock);
    Quorvel::test::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        if (block < 50)
        {
            eq.SetParameterNormalized(HarloweEQ::kBass, (block % 10) / 10.0f);
            eq.SetParameterNormalized(HarloweEQ::kTreble, (block % 7) / 7.0f);
        }
        feed(block % 2 == 0);
        runner.RunBlock(kBlock);
    }
    eq.ResetModule(true);
    feed(false);
    for (int block = 0; block < 4; ++block)
    {
        eq.SetParameterNormalized(HarloweEQ::kMiddle, block / 4.0f);
        runner.RunBlock(kBlock);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::all_of(runner.Output(0), runner.Output(0) + kBlock, [](float y) { return y == 0.0f; }));
}

} // namespace
