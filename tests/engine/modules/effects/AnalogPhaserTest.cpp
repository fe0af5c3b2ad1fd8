// The analog phaser family above the stage: the bi-phase's coupling high-pass, the sweep
// generator, the dual phaser's oversampling, control voltages and routings, and the analog
// phaser's controls; plus the behaviour every effect shares (dry identity, bounded output under
// random automation, no allocation on the audio thread).
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/AnalogPhaser.h"
#include "engine/modules/effects/RandomAutomation.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::AnalogPhaser;
using dsp::BiPhase;
using dsp::OmbrelModule;
using dsp::PhaserMutron;
using dsp::SweepGenerator;

// A constant input decays through the coupling high-pass with R C = 18.33 ms; with the section
// bypassed it reaches the output through the stage's bypass path.
TEST(BiPhase, CouplingHighPassBlocksDcWithItsTimeConstant)
{
    BiPhase section("BiPhase1");
    section.SetParameterNormalized(BiPhase::kBypass, 1.0f);
    section.SetParameterNormalized(BiPhase::kStereo, 1.0f);
    ModuleRunner runner(section, 4, 2, 64, 48000.0f);
    const std::size_t n = 9600;
    const auto out = runner.Run({Signals::Constant(n, 1.0f), Signals::Constant(n, 1.0f), Signals::Constant(n, 5.0f),
                                 Signals::Constant(n, 5.0f)});
    const auto tau = static_cast<std::size_t>(0.01833 * 48000.0);
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(out[ch][tau], std::exp(-1.0), 0.01) << ch;
        EXPECT_NEAR(out[ch][3 * tau], std::exp(-3.0), 0.01) << ch;
        EXPECT_LT(std::fabs(out[ch].back()), 1e-3);
    }
}

TEST(BiPhase, MonoProcessesOneChannel)
{
    BiPhase section("BiPhase1");
    ModuleRunner runner(section, 4, 2, 64, 48000.0f);
    std::fill(const_cast<float*>(runner.Output(1)), const_cast<float*>(runner.Output(1)) + 64, 42.0f);
    const auto noise = Signals::Noise(64, 1, 0.5);
    std::copy(noise.begin(), noise.end(), runner.Input(0));
    runner.RunBlock(64);
    EXPECT_EQ(section.GetChannelCount(), 1u);
    EXPECT_EQ(section.GetStage().GetChannelCount(), 1u);
    EXPECT_EQ(runner.Output(1)[10], 42.0f);
    EXPECT_NE(runner.Output(0)[10], 0.0f);
}

SweepGenerator MakeSweep()
{
    return SweepGenerator("SweepGenerator1",
                          {"Shape", "RateUnsynced", "RateControl", "RateSynced", "MidiSync", "OutputFeedback"});
}

// The sweep of each block for `seconds`, with blocks of `block` frames.
std::vector<float> SweepTrace(SweepGenerator& sweep, ModuleRunner& runner, float seconds, unsigned block)
{
    std::vector<float> trace;
    const auto blocks = static_cast<unsigned>(seconds * runner.SampleRate() / static_cast<float>(block));
    for (unsigned b = 0; b < blocks; ++b)
    {
        runner.RunBlock(block);
        trace.push_back(runner.Output(0)[0]);
        // Reported back as a parameter on 0..1.
        EXPECT_FLOAT_EQ(sweep.GetParameterNormalized(SweepGenerator::kOutputFeedback), 0.5f * trace.back() + 0.5f);
    }
    return trace;
}

int UpwardCrossings(const std::vector<float>& trace)
{
    int crossings = 0;
    for (std::size_t i = 1; i < trace.size(); ++i)
        crossings += trace[i - 1] < 0.0f && trace[i] >= 0.0f;
    return crossings;
}

// The free rate maps 0..1 exponentially (order 4) onto 0.2..20 Hz; the sweep spans -1..1.
TEST(SweepGenerator, FreeRateAndRange)
{
    for (const float normalized : {0.0f, 0.5f, 1.0f})
    {
        auto sweep = MakeSweep();
        sweep.SetParameterNormalized(SweepGenerator::kRateUnsynced, normalized);
        ModuleRunner runner(sweep, 1, 1, 64, 48000.0f);
        const double hz = 0.2 + 19.8 * (std::exp(4.0 * normalized) - 1.0) / (std::exp(4.0) - 1.0);
        const float seconds = static_cast<float>(std::max(10.0 / hz, 2.0));
        const auto trace = SweepTrace(sweep, runner, seconds, 64);
        EXPECT_NEAR(UpwardCrossings(trace), hz * seconds, 1.0) << normalized;
        const auto [lo, hi] = std::minmax_element(trace.begin(), trace.end());
        EXPECT_NEAR(*lo, -1.0f, 0.05f);
        EXPECT_NEAR(*hi, 1.0f, 0.05f);
    }
}

// Shape 2 (square) is smoothed once per block with 15 ms: a jump of the square is about 63 %
// covered after 15 ms of blocks, whatever the block size.
TEST(SweepGenerator, SquareJumpsAreSmoothedOverFifteenMilliseconds)
{
    for (const unsigned block : {16u, 64u, 256u})
    {
        auto sweep = MakeSweep();
        sweep.SetParameterValue(SweepGenerator::kShape, 2.0f);
        sweep.SetParameterNormalized(SweepGenerator::kRateUnsynced, 0.288f); // about 1 Hz
        ModuleRunner runner(sweep, 1, 1, block, 48000.0f);
        const auto trace = SweepTrace(sweep, runner, 2.0f, block);
        EXPECT_EQ(sweep.GetShape(), 2);
        // The first jump after the start has settled.
        std::size_t jump = static_cast<std::size_t>(0.2f * 48000.0f / static_cast<float>(block));
        while (jump < trace.size() && std::fabs(trace[jump] - trace[jump - 1]) < 0.01f)
            ++jump;
        ASSERT_LT(jump, trace.size()) << block;
        const float before = trace[jump - 1];
        const float after = before > 0.0f ? -1.0f : 1.0f;
        const auto blocks = static_cast<std::size_t>(std::lround(0.015 * 48000.0 / block));
        const float covered = (trace[jump - 1 + blocks] - before) / (after - before);
        const double expected = 1.0 - std::exp(-static_cast<double>(blocks * block) / (0.015 * 48000.0));
        EXPECT_NEAR(covered, expected, 0.02) << block;
        EXPECT_NEAR(expected, 1.0 - std::exp(-1.0), block > 64 ? 0.1 : 0.03);
    }
}

// "RateControl" 1 takes the rate from input 0; without an input 0 the parameters still set it.
TEST(SweepGenerator, RateFromInputAndWithoutOne)
{
    auto fromInput = MakeSweep();
    fromInput.SetParameterValue(SweepGenerator::kRateControl, 1.0f);
    ModuleRunner runner(fromInput, 1, 1, 64, 48000.0f);
    std::fill(runner.Input(0), runner.Input(0) + 64, 1.0f); // 20 Hz
    const auto fast = SweepTrace(fromInput, runner, 2.0f, 64);
    EXPECT_NEAR(UpwardCrossings(fast), 40, 1);

    auto noInput = MakeSweep();
    noInput.SetParameterValue(SweepGenerator::kRateControl, 1.0f);
    noInput.SetParameterNormalized(SweepGenerator::kRateUnsynced, 1.0f);
    ModuleRunner bare(noInput, 0, 1, 64, 48000.0f);
    const auto trace = SweepTrace(noInput, bare, 2.0f, 64);
    EXPECT_NEAR(UpwardCrossings(trace), 40, 1);
}

// "MidiSync" at exactly 0.5 selects the synced rate (one whole note at 120 bpm: 0.5 Hz).
TEST(SweepGenerator, SyncAtHalfSelectsTheSyncedRate)
{
    auto sweep = MakeSweep();
    sweep.SetParameterNormalized(SweepGenerator::kMidiSync, 0.5f);
    sweep.SetParameterNormalized(SweepGenerator::kRateUnsynced, 1.0f); // 20 Hz if it were free
    sweep.GetLfo().SetSyncedRates({1.0f}, {});
    ModuleRunner runner(sweep, 1, 1, 64, 48000.0f);
    const auto trace = SweepTrace(sweep, runner, 8.0f, 64);
    EXPECT_NEAR(UpwardCrossings(trace), 4, 1);
}

struct RateCase
{
    float rate;
    unsigned factor;
};

TEST(OmbrelModule, OversamplesByFourBelow88kHzAndByTwoBelow176kHz)
{
    for (const RateCase c : {RateCase{44100.0f, 4}, RateCase{48000.0f, 4}, RateCase{96000.0f, 2},
                             RateCase{176400.0f, 1}, RateCase{192000.0f, 1}})
    {
        OmbrelModule dual;
        ModuleRunner runner(dual, 2, 2, 64, c.rate);
        EXPECT_EQ(dual.GetOversamplingFactor(), c.factor) << c.rate;
        EXPECT_EQ(dual.GetInternalRate(), c.rate * static_cast<float>(c.factor));
        const auto out = runner.Run({Signals::Sine(4096, 500.0, c.rate, 0.5), Signals::Sine(4096, 700.0, c.rate, 0.5)});
        EXPECT_TRUE(AllFinite(out[0]) && AllFinite(out[1]));
        EXPECT_GT(Rms(out[0], 2048), 0.05) << c.rate;
    }
}

// A reset forgets the oversampled path: after loud input, a reset module answers a new signal as
// a new module does, at both oversampling factors.
TEST(OmbrelModule, ResetForgetsEarlierInput)
{
    for (const float rate : {48000.0f, 96000.0f})
    {
        const auto probe = Signals::Sine(2048, 300.0, rate, 0.5);
        OmbrelModule used, fresh;
        ModuleRunner usedRunner(used, 2, 2, 64, rate), freshRunner(fresh, 2, 2, 64, rate);
        (void)usedRunner.Run({Signals::Noise(4096, 2, 1.0), Signals::Noise(4096, 3, 1.0)});
        used.ResetModule(true);
        const auto afterReset = usedRunner.Run({probe, probe});
        const auto reference = freshRunner.Run({probe, probe});
        EXPECT_EQ(afterReset[0], reference[0]) << rate;
        EXPECT_EQ(afterReset[1], reference[1]) << rate;
    }
}

// Depth 0 holds both voltages at 5 V; depth 1 with the triangle swings them over 0.5..9.5 V.
TEST(OmbrelModule, DepthScalesTheSweepIntoControlVoltages)
{
    for (const float depth : {0.0f, 1.0f})
    {
        OmbrelModule dual;
        dual.SetParameterNormalized(OmbrelModule::kDepth1, depth);
        dual.SetParameterNormalized(OmbrelModule::kDepth2, depth);
        // About 1.4 Hz: the block-rate sweep lands within a hair of the triangle's peaks.
        dual.SetParameterNormalized(OmbrelModule::kSweep + SweepGenerator::kRateUnsynced, 0.5f);
        ModuleRunner runner(dual, 2, 2, 64, 48000.0f);
        float lo = 10.0f, hi = 0.0f;
        for (int block = 0; block < 2000; ++block)
        {
            runner.RunBlock(64);
            for (unsigned s = 0; s < 2; ++s)
            {
                lo = std::min(lo, dual.GetVoltage(s));
                hi = std::max(hi, dual.GetVoltage(s));
            }
        }
        EXPECT_NEAR(lo, depth == 0.0f ? 5.0f : 0.5f, 0.05f);
        EXPECT_NEAR(hi, depth == 0.0f ? 5.0f : 9.5f, 0.05f);
    }
}

std::vector<std::vector<float>> RunDual(float routing, float bypass2, const std::vector<float>& left,
                                        const std::vector<float>& right)
{
    OmbrelModule dual;
    dual.SetParameterValue(OmbrelModule::kRoutingStereo, routing);
    dual.SetParameterNormalized(OmbrelModule::kSection2 + BiPhase::kBypass, bypass2);
    dual.SetParameterNormalized(OmbrelModule::kDepth1, 0.8f);
    dual.SetParameterNormalized(OmbrelModule::kDepth2, 0.8f);
    ModuleRunner runner(dual, 2, 2, 64, 48000.0f);
    return runner.Run({left, right});
}

// Two sections with the same parts: parallel stereo (their average) equals dual mono's section 1
// on the left; with section 2 bypassed, section 1 passes at unity.
TEST(OmbrelModule, ParallelStereoAveragesTheSections)
{
    const auto in = Signals::Noise(8192, 3, 0.5);
    const auto dualMono = RunDual(0.0f, 0.0f, in, in);
    const auto parallel = RunDual(2.0f, 0.0f, in, in);
    const auto oneBypassed = RunDual(2.0f, 1.0f, in, in);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_NEAR(parallel[0][i], dualMono[0][i], 1e-6f) << i;
        ASSERT_NEAR(oneBypassed[0][i], dualMono[0][i], 1e-6f) << i;
    }
    EXPECT_GT(Rms(parallel[0]), 0.05);
}

// Series mono phases the mono sum: swapping the channels changes nothing.
TEST(OmbrelModule, SeriesMonoPhasesTheMonoSum)
{
    const auto a = Signals::Noise(4096, 5, 0.5), b = Signals::Sine(4096, 300.0, 48000.0, 0.5);
    const auto ab = RunDual(1.0f, 0.0f, a, b);
    const auto ba = RunDual(1.0f, 0.0f, b, a);
    EXPECT_EQ(ab[0], ba[0]);
    EXPECT_EQ(ab[1], ba[1]);
}

// Out-of-range routing values stay inside the four routings; a single input or output is
// served without reading or writing beyond it.
TEST(OmbrelModule, ClampsRoutingAndServesOneChannel)
{
    const auto in = Signals::Noise(4096, 8, 0.5);
    const auto reference = RunDual(0.0f, 0.0f, in, in);

    OmbrelModule wild;
    wild.SetParameterNormalized(OmbrelModule::kRoutingStereo, 7.0f);
    ModuleRunner wildRunner(wild, 2, 2, 64, 48000.0f);
    EXPECT_TRUE(AllFinite(wildRunner.Run({in, in})[0]));

    OmbrelModule mono;
    mono.SetParameterNormalized(OmbrelModule::kDepth1, 0.8f);
    mono.SetParameterNormalized(OmbrelModule::kDepth2, 0.8f);
    ModuleRunner monoRunner(mono, 1, 1, 64, 48000.0f);
    const auto out = monoRunner.Run({in});
    EXPECT_EQ(out[0], reference[0]);
}

// Analog phaser: the first block applies Stereo 0 (series mono, section 2 bypassed); Stereo on
// gives dual mono with both sections; PolesNb 1 selects twelve stages in both sections.
TEST(AnalogPhaser, ControlsDriveRoutingAndSections)
{
    AnalogPhaser phaser("AnalogPhaser");
    ModuleRunner runner(phaser, 2, 2, 64, 48000.0f);
    const auto a = Signals::Noise(4096, 5, 0.5), b = Signals::Sine(4096, 300.0, 48000.0, 0.5);
    const auto ab = runner.Run({a, b});
    OmbrelModule& dual = phaser.GetDualPhaser();
    EXPECT_GE(dual.GetParameterNormalized(OmbrelModule::kRoutingStereo), 0.25f);
    EXPECT_LT(dual.GetParameterNormalized(OmbrelModule::kRoutingStereo), 0.5f);
    EXPECT_EQ(dual.GetParameterNormalized(OmbrelModule::kSection2 + BiPhase::kBypass), 1.0f);

    phaser.SetParameterNormalized(AnalogPhaser::kStereo, 1.0f);
    phaser.SetParameterNormalized(AnalogPhaser::kPolesNb, 1.0f);
    phaser.SetParameterNormalized(AnalogPhaser::kDepth, 0.7f);
    phaser.SetParameterNormalized(AnalogPhaser::kFeedback, 0.6f);
    runner.Run({a, b});
    EXPECT_LT(dual.GetParameterNormalized(OmbrelModule::kRoutingStereo), 0.25f);
    EXPECT_EQ(dual.GetParameterNormalized(OmbrelModule::kSection2 + BiPhase::kBypass), 0.0f);
    EXPECT_EQ(dual.GetSection1().GetStage().GetStageCount(), 12u);
    EXPECT_EQ(dual.GetSection2().GetStage().GetStageCount(), 12u);
    EXPECT_FLOAT_EQ(dual.GetParameterNormalized(OmbrelModule::kDepth2), 0.7f);
    EXPECT_FLOAT_EQ(dual.GetParameterNormalized(OmbrelModule::kSection2 + PhaserMutron::kFeedback), 0.6f);
    EXPECT_GT(Rms(ab[0], 2048), 0.05);
}

// The two sections' tolerances differ, so their corners differ at one control voltage.
TEST(AnalogPhaser, SectionsHaveDifferentParts)
{
    AnalogPhaser phaser("AnalogPhaser");
    phaser.SetParameterNormalized(AnalogPhaser::kStereo, 1.0f);
    phaser.SetParameterNormalized(AnalogPhaser::kPolesNb, 1.0f);
    ModuleRunner runner(phaser, 2, 2, 64, 48000.0f);
    runner.Run({Signals::Silence(48000), Signals::Silence(48000)});
    auto& s1 = phaser.GetDualPhaser().GetSection1().GetStage();
    auto& s2 = phaser.GetDualPhaser().GetSection2().GetStage();
    int differing = 0;
    for (unsigned j = 0; j < 12; ++j)
        differing += std::fabs(s1.GetStageFrequency(0, j) - s2.GetStageFrequency(0, j)) > 1.0;
    EXPECT_GT(differing, 8);
}

// In the pedal rig's dry/wet wrapper at mix 0 the input comes out untouched.
TEST(AnalogPhaser, DryWetWrapperAtZeroIsTheDryInput)
{
    engine::WithDryWet<AnalogPhaser, 0, 2, 0> wrapped("AnalogPhaser");
    wrapped.SetParameterNormalized(AnalogPhaser::kStereo, 1.0f);
    wrapped.SetParameterNormalized(AnalogPhaser::kDepth, 1.0f);
    wrapped.SetParameterNormalized(AnalogPhaser::kFeedback, 0.9f);
    wrapped.SetParameterNormalized(decltype(wrapped)::kDryWet, 0.0f);
    ModuleRunner runner(wrapped, 3, 2, 64, 44100.0f);
    runner.SetInputActive(2, false);
    const auto left = Signals::Noise(8192, 1, 0.8), right = Signals::Sine(8192, 440.0, 44100.0, 0.8);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// Every parameter jumps to random values (ends included) every few blocks, at x4 and without
// oversampling: the output stays finite and bounded, and nothing allocates on the audio path.
TEST(AnalogPhaser, StaysBoundedUnderRandomAutomationWithoutAllocating)
{
    for (const float rate : {48000.0f, 192000.0f})
    {
        SCOPED_TRACE(rate);
        AnalogPhaser phaser("AnalogPhaser");
        ASSERT_NO_FATAL_FAILURE(RunRandomAutomationWithoutAllocating(
            phaser, rate, {.seed = 3, .blocks = 1500, .automateEvery = 5, .resetEvery = 400, .bound = 50.0f}));
    }
}

} // namespace
} // namespace Quorvel::test
