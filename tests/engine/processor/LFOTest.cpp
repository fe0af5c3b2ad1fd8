#include "engine/processor/LFO.h"

#include "engine/processor/GeneratorHarness.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::GeneratorRun;
using Quorvel::dsp::test::Wraps;

namespace {

constexpr unsigned kBlock = GeneratorRun::kBlock;
constexpr double kRate = GeneratorRun::kRate;

float WaveformNormalized(LFO::Waveform w)
{
    return (static_cast<float>(w) + 0.5f) / 6.0f;
}

// A free-running LFO in mode 1 (the constructor's mode 2 locks to the song position).
void FreeRunning(LFO& lfo, float hertz, LFO::Waveform waveform)
{
    lfo.SetParameterValue(IGenerator::kMode, 1.0f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, hertz);
    lfo.SetParameterNormalized(LFO::kWaveform, WaveformNormalized(waveform));
}

} // namespace

TEST(LFO, ParametersAfterConstruction)
{
    LFO lfo("LFO", 1);
    ASSERT_EQ(lfo.GetParameterCount(), 25u);
    const char* names[] = {"Waveform", "Amp",          "Smooth",        "SmoothRateLinked", "Fade",
                           "Stereo",   "StereoSpread", "SnHStereoMode", "Unipolar",         "CurrentPhaseFeedback",
                           "CurrentValueLFeedback"};
    for (unsigned i = 0; i < 11; ++i)
    {
        char text[64];
        ParamNameBuffer buffer(text, sizeof text);
        lfo.GetParameterName(14 + i, buffer);
        EXPECT_EQ(buffer.View(), std::string("LFO_") + names[i]);
    }
    EXPECT_EQ(lfo.GetInputCount(), 3u);
    EXPECT_EQ(lfo.GetOutputCount(), 2u);
    EXPECT_EQ(lfo.GetParameterValue(IGenerator::kMode), 2.0f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kAmp), 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kCurrentValueLFeedback), -1.0f);
    lfo.SetParameterNormalized(LFO::kWaveform, 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kWaveform), 5.0f);
    lfo.SetParameterNormalized(LFO::kStereoSpread, 0.25f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kStereoSpread), 90.0f);
}

struct ShapeCase
{
    const char* name;
    LFO::Waveform waveform;
    float degrees; // the phase, held by a rate of 0
    bool unipolar;
    float expected;
};

class LfoShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(LfoShape, WaveformValueAtPhase)
{
    const ShapeCase& c = GetParam();
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 0.0f, c.waveform);
    lfo.SetParameterValue(IGenerator::kPhaseInit, c.degrees);
    lfo.SetParameterNormalized(LFO::kUnipolar, c.unipolar ? 1.0f : 0.0f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Run(2);
    EXPECT_NEAR(run.Out(0)[0], c.expected, 1e-5f) << c.name;
    EXPECT_NEAR(run.Out(0).back(), c.expected, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Waveforms, LfoShape,
    ::testing::Values(ShapeCase{"SineAt0", LFO::kSine, 0.0f, false, 0.0f},
                      ShapeCase{"SineAtQuarter", LFO::kSine, 90.0f, false, 1.0f},
                      ShapeCase{"UnipolarSineAt0", LFO::kSine, 0.0f, true, 0.5f},
                      ShapeCase{"TriangleAtQuarter", LFO::kTriangle, 90.0f, false, 1.0f},
                      ShapeCase{"TriangleAtThreeQuarters", LFO::kTriangle, 270.0f, false, -1.0f},
                      ShapeCase{"TriangleAtEighth", LFO::kTriangle, 45.0f, false, 0.5f},
                      ShapeCase{"FallingSawAtHalf", LFO::kSawDown, 180.0f, false, 0.0f},
                      ShapeCase{"FallingSawAt0", LFO::kSawDown, 0.0f, false, 1.0f},
                      ShapeCase{"RisingSawAtHalf", LFO::kSawUp, 180.0f, false, 0.0f},
                      ShapeCase{"RisingSawAtQuarterUnipolar", LFO::kSawUp, 90.0f, true, 0.25f},
                      ShapeCase{"SquareBelowHalf", LFO::kSquare, 179.0f, false, 1.0f},
                      ShapeCase{"SquareAtHalf", LFO::kSquare, 180.0f, false, -1.0f},
                      ShapeCase{"UnipolarSquareAtHalf", LFO::kSquare, 180.0f, true, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The constructor's mode 2 and per-block rate input: a connected input 0 moves the rate.
TEST(LFO, RateInputMovesTheRate)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    lfo.SetParameterNormalized(LFO::kWaveform, WaveformNormalized(LFO::kSawUp));
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 0.25f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Block().SetActive(0, true);
    run.Block().Fill(0, 0.5f); // 0.25 + 0.5 = 0.75 Hz
    run.Run(5000);
    const auto wraps = Wraps(run.Out(0));
    ASSERT_GE(wraps.size(), 2u);
    EXPECT_NEAR(static_cast<double>(wraps[1] - wraps[0]), kRate / 0.75, 2.0);
}

// Amplitude input 1 and phase input 2 act through their parameters; the read-back parameters
// report the block's first phase (with the phase offset, wrapped) and its first value.
TEST(LFO, AmplitudePhaseModulationAndReadBack)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 0.0f, LFO::kSawUp);
    lfo.SetParameterValue(IGenerator::kPhaseInit, 270.0f);
    lfo.SetParameterNormalized(LFO::kAmp, 0.2f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Block().SetActive(1, true);
    run.Block().Fill(1, 0.3f); // amplitude 0.5
    run.Block().SetActive(2, true);
    run.Block().Fill(2, 0.125f); // +45 degrees: phase 0.875
    run.Run(1);
    EXPECT_NEAR(run.Out(0)[0], 0.5f * (2.0f * 0.875f - 1.0f), 1e-5f);
    EXPECT_NEAR(lfo.GetParameterValue(LFO::kCurrentPhaseFeedback), 0.875f, 1e-5f);
    EXPECT_NEAR(lfo.GetParameterValue(LFO::kCurrentValueLFeedback), run.Out(0)[0], 1e-6f);
}

// Stereo with a 90 degree spread: output 1 reads the phase a quarter cycle ahead.
TEST(LFO, StereoSpreadOffsetsTheSecondOutput)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 1.0f, LFO::kSine);
    lfo.SetParameterValue(LFO::kStereo, 1.0f);
    lfo.SetParameterValue(LFO::kStereoSpread, 90.0f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Run(1100);
    for (std::size_t i = 0; i < run.Out(0).size(); i += 1234)
    {
        const double phase = static_cast<double>(i) / kRate;
        EXPECT_NEAR(run.Out(0)[i], std::sin(2.0 * M_PI * phase), 1e-3) << i;
        EXPECT_NEAR(run.Out(1)[i], std::sin(2.0 * M_PI * (phase + 0.25)), 1e-3) << i;
    }
}

// Sample and hold: a new random value at each cycle start only; stereo mode 1 holds its
// negative on output 1; equal seeds give equal sequences.
TEST(LFO, SampleAndHoldStepsAtCycleStarts)
{
    Quorvel::test::FlushDenormals ftz;
    auto render = [](uint32_t seed, float stereoMode) {
        LFO lfo("LFO", seed);
        FreeRunning(lfo, 1.0f, LFO::kSampleAndHold);
        lfo.SetParameterValue(LFO::kStereo, 1.0f);
        lfo.SetParameterValue(LFO::kSnHStereoMode, stereoMode);
        GeneratorRun run(lfo, 3, 2);
        run.Init();
        run.Run(5100);
        return std::make_pair(run.Out(0), run.Out(1));
    };
    const auto [left, right] = render(1234, 1.0f);
    std::vector<std::size_t> steps;
    for (std::size_t i = 1; i < left.size(); ++i)
        if (left[i] != left[i - 1])
            steps.push_back(i);
    ASSERT_EQ(steps.size(), 5u);
    for (std::size_t s = 0; s < steps.size(); ++s)
        EXPECT_NEAR(static_cast<double>(steps[s]), (s + 1) * kRate, 1.0);
    for (std::size_t i = 0; i < left.size(); i += 100)
    {
        ASSERT_EQ(right[i], -left[i]) << i;
        ASSERT_GE(left[i], -1.0f);
        ASSERT_LE(left[i], 1.0f);
    }
    const auto again = render(1234, 1.0f);
    EXPECT_EQ(again.first, left);
    const auto other = render(99, 1.0f);
    EXPECT_NE(other.first, left);

    // Stereo mode 0, a delayed copy: output 1 repeats output 0's steps a spread's worth of cycle
    // later (90 degrees: a quarter cycle); a whole cycle gives output 0's previous value at
    // output 0's steps.
    for (float degrees : {90.0f, 360.0f})
    {
        LFO delayed("LFO", 1234);
        FreeRunning(delayed, 1.0f, LFO::kSampleAndHold);
        delayed.SetParameterValue(LFO::kStereo, 1.0f);
        delayed.SetParameterValue(LFO::kStereoSpread, degrees);
        GeneratorRun run(delayed, 3, 2);
        run.Init();
        run.Run(3100);
        const auto& l = run.Out(0);
        const auto& r = run.Out(1);
        const std::size_t lag = degrees < 360.0f ? 11025 : 44100;
        EXPECT_NE(l[44100 + 200], l[44100 - 200]);
        EXPECT_EQ(r[44100 + lag + 200], l[44100 + 200]) << degrees;
        EXPECT_EQ(r[44100 + lag - 200], l[44100 - 200]) << degrees;
    }
}

// "Fade" 1 s: after a restart the output rises along (e^(10u) - 1) / (e^10 - 1).
TEST(LFO, FadeInAfterRestart)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 0.0f, LFO::kSquare); // a constant 1
    lfo.SetParameterValue(LFO::kFade, 1.0f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Run(1500);
    const auto& out = run.Out(0);
    const struct
    {
        double seconds;
        double level;
        double tolerance;
    } points[] = {{0.0, 0.0, 1e-4}, {0.25, 0.00051, 5e-5}, {0.5, 0.0067, 3e-4}, {0.75, 0.082, 3e-3}, {1.02, 1.0, 1e-3}};
    for (const auto& p : points)
        EXPECT_NEAR(out[static_cast<std::size_t>(p.seconds * kRate)], p.level, p.tolerance) << p.seconds;
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, v);
    EXPECT_LE(peak, 1.001f);
}

// "Smooth" in seconds: a square's edge becomes a one-pole glide that covers 99.3 % in that
// time; 0 leaves the edge sharp. Linked to the rate, the time is in periods.
TEST(LFO, SmoothingTurnsEdgesIntoGlides)
{
    Quorvel::test::FlushDenormals ftz;
    struct Case
    {
        float smooth;
        bool linked;
        double glideSeconds; // 0: no smoothing
    };
    const Case cases[] = {{0.0f, false, 0.0}, {0.1f, false, 0.1}, {0.05f, true, 0.1}};
    for (const Case& c : cases)
    {
        LFO lfo("LFO", 1);
        FreeRunning(lfo, 0.5f, LFO::kSquare); // an edge every second
        lfo.SetParameterNormalized(LFO::kSmooth, c.smooth);
        lfo.SetParameterNormalized(LFO::kSmoothRateLinked, c.linked ? 1.0f : 0.0f);
        GeneratorRun run(lfo, 3, 2);
        run.Init();
        run.Run(2000);
        const auto& out = run.Out(0);
        const std::size_t edge = 44100; // +1 to -1 at half a cycle
        if (c.glideSeconds == 0.0)
        {
            EXPECT_EQ(out[edge - 1], 1.0f);
            EXPECT_EQ(out[edge], -1.0f);
            continue;
        }
        const auto glide = static_cast<std::size_t>(c.glideSeconds * kRate);
        EXPECT_GT(out[edge + 1], 0.9f) << c.smooth;
        // One time constant (a fifth of the glide): 1 - 2 (1 - e^-1).
        EXPECT_NEAR(out[edge + glide / 5], 2.0 * std::exp(-1.0) - 1.0, 0.01) << c.smooth;
        EXPECT_NEAR(out[edge + glide], -1.0, 0.015) << c.smooth;
    }
}

// With "ControlRate" on, the LFO computes one value per block and holds it over the block, on
// both outputs.
TEST(LFO, ControlRateFillsTheWholeBlock)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 1.0f, LFO::kSine);
    lfo.SetParameterValue(LFO::kStereo, 1.0f);
    lfo.SetParameterValue(LFO::kStereoSpread, 180.0f);
    lfo.SetParameterValue(IGenerator::kControlRate, 1.0f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Run(600);
    for (unsigned c = 0; c < 2; ++c)
        for (std::size_t b = 0; b < 600; ++b)
            for (std::size_t i = 1; i < kBlock; ++i)
                ASSERT_EQ(run.Out(c)[b * kBlock + i], run.Out(c)[b * kBlock]) << c << " " << b;
    const std::size_t b = 250;
    EXPECT_NEAR(run.Out(0)[b * kBlock], std::sin(2.0 * M_PI * b * kBlock / kRate), 1e-4);
    EXPECT_NEAR(run.Out(1)[b * kBlock], -run.Out(0)[b * kBlock], 1e-4);
}

// Switching "ControlRate" on while running keeps the smoothing time in seconds: one smoother
// step then spans a whole block.
TEST(LFO, ControlRateSwitchKeepsTheSmoothingTime)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 1);
    FreeRunning(lfo, 0.5f, LFO::kSquare); // +1 until 1 s, then -1
    lfo.SetParameterNormalized(LFO::kSmooth, 0.1f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    run.Run(10);
    lfo.SetParameterValue(IGenerator::kControlRate, 1.0f);
    run.Run(1200);
    const auto& out = run.Out(0);
    const std::size_t edge = 1003 * kBlock; // the first block start at or after 1 s
    EXPECT_GT(out[edge], 0.7f);
    // About one time constant (20 ms, 20 blocks) after the edge: 2 e^-1 - 1.
    EXPECT_NEAR(out[edge + 20 * kBlock], 2.0 * std::exp(-1.0) - 1.0, 0.1);
    EXPECT_NEAR(out[edge + 101 * kBlock], -1.0, 0.015);
}

TEST(LFO, ProcessingAllocatesNothing)
{
    Quorvel::test::FlushDenormals ftz;
    LFO lfo("LFO", 7);
    lfo.SetParameterValue(LFO::kStereo, 1.0f);
    lfo.SetParameterNormalized(LFO::kFade, 0.1f);
    GeneratorRun run(lfo, 3, 2);
    run.Init();
    for (unsigned i = 0; i < 3; ++i)
    {
        run.Block().SetActive(i, true);
        run.Block().Fill(i, 0.1f);
    }
    run.Run(1);
    Quorvel::test::AllocationCounter counter;
    ModuleProcessContext& context = run.Block().Context();
    for (unsigned b = 0; b < 600; ++b)
    {
        lfo.SetParameterNormalized(LFO::kWaveform, static_cast<float>(b % 6) / 6.0f + 0.01f);
        lfo.SetParameterNormalized(LFO::kSmooth, 0.01f * static_cast<float>(b % 5));
        lfo.SetParameterNormalized(LFO::kSmoothRateLinked, static_cast<float>((b / 7) % 2));
        lfo.SetParameterNormalized(LFO::kSnHStereoMode, static_cast<float>((b / 11) % 2));
        lfo.SetParameterNormalized(IGenerator::kMidiSync, static_cast<float>((b / 13) % 2));
        lfo.SetParameterNormalized(IGenerator::kGateIn, static_cast<float>(b % 2));
        lfo.SetParameterNormalized(IGenerator::kControlRate, static_cast<float>((b / 50) % 2));
        context.mTransportPlaying = (b / 30) % 2 == 0;
        context.mSongPosition = 0.02f * static_cast<float>(b % 200);
        if (b % 101 == 0)
            lfo.ResetModule(b % 202 == 0);
        RunModuleBlock(lfo, context);
    }
    EXPECT_EQ(counter.Count(), 0u);
}
