#include "engine/processor/TableLFOSimple.h"

#include "engine/processor/GeneratorHarness.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::GeneratorRun;
using Quorvel::dsp::test::Wraps;

namespace {

constexpr double kRate = GeneratorRun::kRate;

// A table holding its own phase (0 .. 1): the output shows the generator's phase directly.
void FillRamp(TableLFOSimple& lfo)
{
    for (unsigned i = 0; i < TableLFOSimple::kTableSize; ++i)
        lfo.Table()[i] = static_cast<float>(i) / TableLFOSimple::kTableSize;
}

double MeanInterval(const std::vector<std::size_t>& wraps)
{
    return static_cast<double>(wraps.back() - wraps.front()) / static_cast<double>(wraps.size() - 1);
}

// Normalized value of a stepped parameter's entry `index` out of `count`.
float StepNormalized(unsigned index, unsigned count)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
}

} // namespace

TEST(Generator, ParametersAndSyncedRateLists)
{
    TableLFOSimple lfo("LFO_L");
    const char* names[] = {"Mode",          "MidiSync",        "RateUnSynced",  "RateSynced",     "AllRateSynced",
                           "RateSyncedType", "PhaseInit",      "KbTracking",    "KbTrackingAmount", "KbTrackingFreq",
                           "GateIn",        "ControlRate",     "SppHardFollow", "Swing"};
    ASSERT_EQ(lfo.GetParameterCount(), 14u);
    for (unsigned i = 0; i < 14; ++i)
    {
        char text[64];
        ParamNameBuffer buffer(text, sizeof text);
        lfo.GetParameterName(i, buffer);
        EXPECT_EQ(buffer.View(), std::string("LFO_L_") + names[i]);
    }
    EXPECT_EQ(lfo.GetInputCount(), 0u);
    EXPECT_EQ(lfo.GetOutputCount(), 1u);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kSwing), 50.0f);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kKbTrackingFreq), 1.0f);

    // Dotted, straight and triplet lengths of every entry, longest first.
    const auto& combined = lfo.GetCombinedSyncedRates();
    ASSERT_EQ(combined.size(), 27u);
    EXPECT_EQ(combined.front(), 12.0f);
    EXPECT_EQ(combined.back(), 0.020833334f);
    EXPECT_TRUE(std::is_sorted(combined.rbegin(), combined.rend()));
    lfo.SetParameterNormalized(IGenerator::kRateSynced, 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kRateSynced), 8.0f);
    lfo.SetParameterNormalized(IGenerator::kAllRateSynced, 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kAllRateSynced), 26.0f);

    // A new list rebuilds both stepped parameters with the lists' lengths.
    lfo.SetSyncedRates({4.0f, 1.0f, 0.5f, 0.25f}, {});
    lfo.SetParameterNormalized(IGenerator::kRateSynced, 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kRateSynced), 3.0f);
    lfo.SetParameterNormalized(IGenerator::kAllRateSynced, 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kAllRateSynced), 11.0f);
    EXPECT_EQ(lfo.GetCombinedSyncedRates().front(), 6.0f);
    lfo.SetSyncedRates({4.0f, 1.0f}, {2.0f});
    EXPECT_EQ(lfo.GetCombinedSyncedRates().size(), 3u);
}

struct RateCase
{
    const char* name;
    bool synced;
    float rate;           // plain "RateUnSynced" in hertz, or index into the default list
    unsigned type;        // "RateSyncedType"
    float tempo;
    double periodSamples; // expected cycle length
};

class GeneratorRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(GeneratorRate, CycleLengthFollowsRateAndTempo)
{
    Quorvel::test::FlushDenormals ftz;
    const RateCase& c = GetParam();
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    if (c.synced)
    {
        lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
        lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(static_cast<unsigned>(c.rate), 9));
        lfo.SetParameterNormalized(IGenerator::kRateSyncedType, StepNormalized(c.type, 3));
    }
    else
        lfo.SetParameterValue(IGenerator::kRateUnSynced, c.rate);
    GeneratorRun run(lfo, 0, 1);
    run.mTempo = c.tempo;
    run.Init();
    run.Run(static_cast<unsigned>(4.5 * c.periodSamples / GeneratorRun::kBlock) + 2);
    const auto wraps = Wraps(run.Out(0));
    ASSERT_GE(wraps.size(), 4u) << c.name;
    EXPECT_NEAR(MeanInterval(wraps), c.periodSamples, 1.0) << c.name;
    // The first frame after the restart is the start phase (or a rounding below a whole cycle,
    // which the table reads as its first entry too).
    EXPECT_NEAR(run.Out(0)[0], 0.0f, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, GeneratorRate,
    ::testing::Values(
        RateCase{"Free1Hz", false, 1.0f, 0, 120.0f, kRate},
        RateCase{"Free0p3Hz", false, 0.3f, 0, 120.0f, kRate / 0.3},
        // A whole note at 120 bpm: four beats, two seconds.
        RateCase{"WholeNote", true, 3.0f, 0, 120.0f, 2.0 * kRate},
        RateCase{"QuarterNote", true, 5.0f, 0, 120.0f, 0.5 * kRate},
        RateCase{"QuarterNoteAt90", true, 5.0f, 0, 90.0f, 60.0 / 90.0 * kRate},
        RateCase{"QuarterTriplet", true, 5.0f, 1, 120.0f, 0.5 * kRate * 2.0 / 3.0},
        RateCase{"QuarterDotted", true, 5.0f, 2, 120.0f, 0.75 * kRate},
        RateCase{"ThirtySecond", true, 8.0f, 0, 120.0f, 0.0625 * kRate}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that stops giving a usable tempo leaves a synced LFO running at the last one.
TEST(Generator, UnusableHostTempoKeepsTheLastOne)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(5, 9)); // a quarter note
    lfo.SetParameterNormalized(IGenerator::kRateSyncedType, StepNormalized(0, 3));
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    const unsigned second = static_cast<unsigned>(kRate / GeneratorRun::kBlock);
    run.Run(second);
    const std::size_t from = run.Out(0).size();
    for (float tempo : {0.0f, -120.0f, std::nanf(""), INFINITY})
    {
        run.mTempo = tempo;
        run.Run(second);
    }
    const std::vector<float> bad(run.Out(0).begin() + static_cast<std::ptrdiff_t>(from), run.Out(0).end());
    for (float v : bad)
        ASSERT_TRUE(std::isfinite(v));
    const auto wraps = Wraps(bad);
    ASSERT_GE(wraps.size(), 6u);
    EXPECT_NEAR(MeanInterval(wraps), 0.5 * kRate, 1.0); // 120 bpm, as before the tempo went away
}

// Locked to the song position with hard follow: at 10 beats with one cycle per 4 beats the phase
// is 0.5, whatever ran before, including a jump of the host's position.
TEST(Generator, HardFollowLocksThePhaseToTheSongPosition)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
    lfo.SetParameterValue(IGenerator::kMode, 2.0f);
    lfo.SetParameterValue(IGenerator::kSppHardFollow, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(3, 9)); // 1 whole note
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.mPlaying = true;
    run.mPosition = 3.3f;
    run.Run(37);
    run.mPosition = 10.0f;
    const std::size_t at = run.Run(1);
    EXPECT_NEAR(run.Out(0)[at], 0.5f, 1e-4f);
    // Every frame follows the position: 44 frames at 120 bpm are 44 / 22050 beats.
    EXPECT_NEAR(run.Out(0)[at + 43], 0.5 + 43.0 / 22050.0 / 4.0, 1e-4);
    // A loop back to beat 1 puts the phase at 0.25 at once.
    run.mPosition = 1.0f;
    const std::size_t loop = run.Run(1);
    EXPECT_NEAR(run.Out(0)[loop], 0.25f, 1e-4f);
}

// Mode 2 without hard follow runs on the tempo and is re-aligned to the song position at every
// cycle start: while the transport plays from 0 the phase is position / 4 for a whole note.
TEST(Generator, TransportStartRealignsTheSyncedPhase)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
    lfo.SetParameterValue(IGenerator::kMode, 2.0f);
    lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(3, 9));
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.Run(500); // stopped: runs on its own
    run.mPlaying = true;
    run.mPosition = 0.0f;
    const std::size_t start = run.Run(6000);
    for (std::size_t i = start; i < run.Out(0).size(); i += 997)
    {
        const double beats = static_cast<double>(i - start) * 2.0 / kRate;
        const double expected = std::fmod(beats / 4.0, 1.0);
        EXPECT_NEAR(run.Out(0)[i], expected, 2e-3) << i - start;
    }
}

// Mode 0: one cycle from the start phase, then the phase holds just below it, until "GateIn"
// rises.
TEST(Generator, OneCycleModeHoldsUntilTheGate)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 0.0f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 1.0f);
    lfo.SetParameterValue(IGenerator::kPhaseInit, 90.0f);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.Run(2500);
    const auto& out = run.Out(0);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    EXPECT_NEAR(out[22050], 0.75f, 1e-4f);
    // One cycle later it holds just below the start phase.
    for (std::size_t i = 44100 + 44; i < out.size(); i += 1000)
        EXPECT_NEAR(out[i], 0.25f, 1e-5f) << i;
    EXPECT_EQ(out.back(), out[44100 + 44]);
    lfo.SetParameterValue(IGenerator::kGateIn, 1.0f);
    const std::size_t again = run.Run(250);
    EXPECT_NEAR(run.Out(0)[again], 0.25f, 1e-6f);
    EXPECT_NEAR(run.Out(0)[again + 4410], 0.35f, 1e-4f);
}

// "PhaseInit" moves a running phase by the change of offset at once, without a restart.
TEST(Generator, PhaseInitShiftsARunningPhase)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 0.5f);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.Run(100);
    const float before = run.Out(0).back();
    lfo.SetParameterValue(IGenerator::kPhaseInit, 90.0f);
    const std::size_t at = run.Run(1);
    const double step = 0.5 / kRate;
    EXPECT_NEAR(run.Out(0)[at], before + 0.25 + step, 1e-4);
}

// Swing 75 %: of each pair of synced cycles the first takes 1.5 cycle lengths, the second 0.5.
TEST(Generator, SwingSplitsPairsOfCycles)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
    lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(5, 9)); // quarter: 22050 frames
    lfo.SetParameterValue(IGenerator::kSwing, 75.0f);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.Run(2500);
    const auto wraps = Wraps(run.Out(0));
    ASSERT_GE(wraps.size(), 4u);
    const double first = static_cast<double>(wraps[0]);
    EXPECT_NEAR(first, 1.5 * 22050.0, 50.0);
    EXPECT_NEAR(static_cast<double>(wraps[1] - wraps[0]), 0.5 * 22050.0, 50.0);
    EXPECT_NEAR(static_cast<double>(wraps[2] - wraps[1]), 1.5 * 22050.0, 50.0);
}

// Key tracking with amount 1 and 523.2512 Hz (an octave above middle C): the free rate is
// multiplied by 2^0.01; synced, the exponent rounds to 0.
TEST(Generator, KeyTrackingScalesTheFreeRate)
{
    Quorvel::test::FlushDenormals ftz;
    for (bool synced : {false, true})
    {
        TableLFOSimple lfo("LFO_L");
        FillRamp(lfo);
        lfo.SetParameterValue(IGenerator::kMode, 1.0f);
        lfo.SetParameterValue(IGenerator::kRateUnSynced, 1.0f);
        if (synced)
        {
            lfo.SetParameterNormalized(IGenerator::kMidiSync, 1.0f);
            lfo.SetParameterNormalized(IGenerator::kRateSynced, StepNormalized(5, 9));
        }
        lfo.SetParameterValue(IGenerator::kKbTracking, 1.0f);
        lfo.SetParameterValue(IGenerator::kKbTrackingAmount, 1.0f);
        lfo.SetParameterValue(IGenerator::kKbTrackingFreq, 523.2512f);
        GeneratorRun run(lfo, 0, 1);
        run.Init();
        run.Run(5000);
        const double expected = synced ? 22050.0 : kRate / std::exp2(0.01);
        const auto wraps = Wraps(run.Out(0));
        ASSERT_GE(wraps.size(), 3u);
        EXPECT_NEAR(MeanInterval(wraps), expected, 1.0) << synced;
    }
}

// With "ControlRate" one phase per block is computed; the whole block holds it (no stale
// samples behind the first) and the phase advances by the whole block.
TEST(Generator, ControlRateHoldsOneValuePerBlock)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 1.0f);
    lfo.SetParameterValue(IGenerator::kControlRate, 1.0f);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    std::fill(run.Block().Out(0), run.Block().Out(0) + GeneratorRun::kBlock, 5.0f);
    run.Run(1100);
    const auto& out = run.Out(0);
    for (std::size_t b = 0; b < 1100; ++b)
        for (std::size_t i = 1; i < GeneratorRun::kBlock; ++i)
            ASSERT_EQ(out[b * GeneratorRun::kBlock + i], out[b * GeneratorRun::kBlock]) << b;
    EXPECT_NEAR(out[10 * GeneratorRun::kBlock], 10.0 * GeneratorRun::kBlock / kRate, 1e-5);
    const auto wraps = Wraps(out);
    ASSERT_GE(wraps.size(), 1u);
    EXPECT_NEAR(static_cast<double>(wraps[0]), kRate, GeneratorRun::kBlock);
}

// The table is read with linear interpolation, wrapping from the last entry to the first.
TEST(Generator, TableReadsInterpolateAndWrap)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    lfo.Table()[0] = -1.0f;
    lfo.Table()[1] = 1.0f;
    lfo.Table()[2047] = 1.0f;
    lfo.SetParameterValue(IGenerator::kMode, 0.0f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 1.0f);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.Run(1100);
    const auto& out = run.Out(0);
    EXPECT_EQ(out[0], -1.0f);
    // Frame 11 reads half an entry past entry 0.
    EXPECT_NEAR(out[11], -1.0f + 2.0f * (11.0f / 44100.0f * 2048.0f), 1e-4f);
    // Held just below a whole cycle: between entry 2047 and entry 0.
    EXPECT_NEAR(out.back(), 1.0f - 2.0f * 0.999999f * 2048.0f + 2.0f * 2047.0f, 1e-2f);
    EXPECT_LT(out.back(), -0.99f);
}

TEST(Generator, ProcessingAllocatesNothing)
{
    Quorvel::test::FlushDenormals ftz;
    TableLFOSimple lfo("LFO_L");
    FillRamp(lfo);
    GeneratorRun run(lfo, 0, 1);
    run.Init();
    run.mPlaying = true;
    run.Run(1);
    Quorvel::test::AllocationCounter counter;
    for (unsigned b = 0; b < 400; ++b)
    {
        lfo.SetParameterNormalized(IGenerator::kMode, 0.3f * static_cast<float>(b % 3));
        lfo.SetParameterNormalized(IGenerator::kMidiSync, (b / 3) % 2 ? 1.0f : 0.0f);
        lfo.SetParameterNormalized(IGenerator::kRateSynced, 0.1f * static_cast<float>(b % 10));
        lfo.SetParameterNormalized(IGenerator::kSwing, 0.1f * static_cast<float>(b % 7));
        lfo.SetParameterNormalized(IGenerator::kKbTracking, static_cast<float>(b % 2));
        lfo.SetParameterNormalized(IGenerator::kGateIn, static_cast<float>(b % 2));
        lfo.SetParameterNormalized(IGenerator::kControlRate, static_cast<float>((b / 50) % 2));
        run.Block().Context().mTransportPlaying = (b / 40) % 2 == 0;
        run.Block().Context().mSongPosition = 0.01f * static_cast<float>(b % 150);
        if (b % 97 == 0)
            lfo.ResetModule(true);
        RunModuleBlock(lfo, run.Block().Context());
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// A block before any preparation, or after a preparation for 0 frames, writes nothing and
// reads nothing past the (empty) work buffers.
TEST(Generator, UnpreparedGeneratorsWriteNothing)
{
    TableLFOSimple lfo("LFO_L");
    lfo.Table().fill(0.5f);
    GeneratorRun run(lfo, 0, 1);
    std::fill(run.Block().Out(0), run.Block().Out(0) + GeneratorRun::kBlock, 7.0f);
    EXPECT_TRUE(RunModuleBlock(lfo, run.Block().Context()));
    EXPECT_EQ(run.Block().Out(0)[0], 7.0f);
    lfo.Init(0, 44100.0f);
    EXPECT_TRUE(RunModuleBlock(lfo, run.Block().Context()));
    EXPECT_EQ(run.Block().Out(0)[43], 7.0f);
    lfo.Init(GeneratorRun::kBlock, 44100.0f);
    RunModuleBlock(lfo, run.Block().Context());
    EXPECT_EQ(run.Block().Out(0)[43], 0.5f);
}
