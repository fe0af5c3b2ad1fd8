// The auto-wah: pedal position = manual position + envelope (+ oscillator), clamped, handed to
// the wah once per block; a change of type restarts everything; a context the wah cannot take
// yields the dry input.
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/AutoWah.h"
#include "engine/modules/effects/RandomAutomation.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::AutoWah;
constexpr unsigned kBlock = 64;
constexpr float kRate = 44100.0f;

// Runs `blocks` blocks of a constant-amplitude sine and records the pedal after each block.
std::vector<float> PedalTrace(AutoWah& wah, ModuleRunner& runner, unsigned blocks, float amplitude)
{
    std::vector<float> trace;
    for (unsigned b = 0; b < blocks; ++b)
    {
        for (unsigned i = 0; i < kBlock; ++i)
        {
            const float v = amplitude * static_cast<float>(std::sin(0.07 * (b * kBlock + i)));
            runner.Input(0)[i] = v;
            runner.Input(1)[i] = v;
        }
        runner.RunBlock(kBlock);
        trace.push_back(wah.GetPedal());
    }
    return trace;
}

TEST(AutoWah, ParameterTableAndDefaults)
{
    AutoWah wah("AutoWah");
    ASSERT_EQ(AutoWah::NumParams, 19u);
    EXPECT_EQ(wah.GetParameterCount(), 19u);
    EXPECT_EQ(wah.GetWah().GetParameterValue(dsp::CryBabyWah::kStereo), 1.0f);
    EXPECT_FLOAT_EQ(wah.GetFollower().GetParameterValue(dsp::EnvFollower::kAttack), 0.2f);
    EXPECT_FLOAT_EQ(wah.GetFollower().GetParameterValue(dsp::EnvFollower::kRelease), 0.5f);
    EXPECT_EQ(wah.GetParameterNormalized(AutoWah::kDepth), 0.5f);
    // Re-shaped records start at 0.
    for (unsigned id : {AutoWah::kWahType, AutoWah::kSensitivity, AutoWah::kRate})
        EXPECT_EQ(wah.GetParameterNormalized(id), 0.0f) << id;
    // Plain values map back through the linear ranges 0..14 Hz and 0..20.
    wah.SetParameterValue(AutoWah::kRate, 7.0f);
    wah.SetParameterValue(AutoWah::kSensitivity, 5.0f);
    EXPECT_FLOAT_EQ(wah.GetParameterNormalized(AutoWah::kRate), 0.5f);
    EXPECT_FLOAT_EQ(wah.GetParameterNormalized(AutoWah::kSensitivity), 0.25f);
}

// With the defaults the module is a manual wah: the pedal is "Cutoff" and the output is the
// wah's own, sample for sample.
TEST(AutoWah, DefaultsMakeAManualWah)
{
    AutoWah automatic("AutoWah");
    automatic.SetParameterNormalized(AutoWah::kCutoff, 0.6f);
    dsp::CryBabyWah manual;
    manual.SetParameterNormalized(dsp::CryBabyWah::kStereo, 1.0f);
    manual.SetParameterNormalized(dsp::CryBabyWah::kCutoff, 0.6f);
    ModuleRunner a(automatic, 2, 2, kBlock, kRate), m(manual, 2, 2, kBlock, kRate);
    const auto left = Signals::Noise(8192, 1, 0.5), right = Signals::Noise(8192, 2, 0.5);
    const auto outA = a.Run({left, right});
    const auto outM = m.Run({left, right});
    EXPECT_EQ(outA[0], outM[0]);
    EXPECT_EQ(outA[1], outM[1]);
    EXPECT_EQ(automatic.GetPedal(), 0.6f);
}

// The envelope (mean magnitude x Sensitivity) rises with the 0.2 s attack and falls with the
// 0.5 s release (99.3 % of a step within the time).
TEST(AutoWah, EnvelopeMovesThePedalWithAttackAndRelease)
{
    AutoWah wah("AutoWah");
    wah.SetParameterValue(AutoWah::kSensitivity, 2.0f);
    ModuleRunner runner(wah, 2, 2, kBlock, kRate);
    // |sin| averages 2 / pi; with the slower release the envelope settles between the scaled mean
    // magnitude (2 x 0.4 x 2 / pi ~ 0.51) and the scaled peak (0.8).
    const auto rise = PedalTrace(wah, runner, static_cast<unsigned>(0.6f * kRate / kBlock), 0.4f);
    const float settled = rise.back();
    EXPECT_GT(settled, 0.5f);
    EXPECT_LT(settled, 0.7f);
    const auto at = [&](const std::vector<float>& trace, float seconds) {
        return trace[static_cast<std::size_t>(seconds * kRate / kBlock)];
    };
    EXPECT_GT(at(rise, 0.2f) / settled, 0.97f);
    EXPECT_NEAR(at(rise, 0.04f) / settled, 1.0f - std::exp(-1.0f), 0.1f);

    const auto fall = PedalTrace(wah, runner, static_cast<unsigned>(0.6f * kRate / kBlock), 0.0f);
    EXPECT_NEAR(at(fall, 0.1f) / settled, std::exp(-1.0f), 0.05f);
    EXPECT_LT(at(fall, 0.5f), settled * 0.01f);
}

TEST(AutoWah, PedalSumIsClampedToTheTravel)
{
    AutoWah wah("AutoWah");
    wah.SetParameterNormalized(AutoWah::kCutoff, 0.8f);
    wah.SetParameterValue(AutoWah::kSensitivity, 20.0f);
    ModuleRunner runner(wah, 2, 2, kBlock, kRate);
    const auto trace = PedalTrace(wah, runner, 400, 0.9f);
    EXPECT_EQ(trace.back(), 1.0f);
    for (float p : trace)
        EXPECT_LE(p, 1.0f);
}

struct OscillatorCase
{
    float rate;   // Hz
    float cutoff; // manual position
    float depth;
    float expectedSwing; // peak-to-peak of the pedal
};

class AutoWahOscillator : public ::testing::TestWithParam<OscillatorCase>
{
};

// WahType 1 adds depth x 0.5 x (1 - Cutoff) x (sin + 1): a swing of depth x (1 - Cutoff) at
// "Rate"; at Rate 0 or Cutoff 1 nothing moves.
TEST_P(AutoWahOscillator, SwingsThePedalAtTheRate)
{
    const auto& c = GetParam();
    AutoWah wah("AutoWah");
    wah.SetParameterValue(AutoWah::kWahType, 1.0f);
    wah.SetParameterValue(AutoWah::kRate, c.rate);
    wah.SetParameterNormalized(AutoWah::kDepth, c.depth);
    wah.SetParameterNormalized(AutoWah::kCutoff, c.cutoff);
    ModuleRunner runner(wah, 2, 2, kBlock, kRate);
    const unsigned blocks = static_cast<unsigned>(2.0f * kRate / kBlock);
    const auto trace = PedalTrace(wah, runner, blocks, 0.0f);
    const auto [lo, hi] = std::minmax_element(trace.begin(), trace.end());
    EXPECT_NEAR(*hi - *lo, c.expectedSwing, 0.01f);
    EXPECT_GE(*lo, c.cutoff - 1e-6f);
    if (c.expectedSwing > 0.0f)
    {
        // Upward crossings of the mid-point: one per cycle.
        const float mid = 0.5f * (*hi + *lo);
        int crossings = 0;
        for (std::size_t i = 1; i < trace.size(); ++i)
            crossings += trace[i - 1] < mid && trace[i] >= mid;
        EXPECT_NEAR(crossings, 2.0f * c.rate, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoWahOscillator,
                         ::testing::Values(OscillatorCase{3.0f, 0.0f, 1.0f, 1.0f},
                                           OscillatorCase{5.0f, 0.5f, 0.8f, 0.4f},
                                           OscillatorCase{0.0f, 0.2f, 1.0f, 0.0f},
                                           OscillatorCase{4.0f, 1.0f, 1.0f, 0.0f}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("rate", p.rate, "cutoff", p.cutoff, "depth", p.depth); });

// Changing WahType restarts the circuit, the follower and the oscillator: afterwards the module
// matches a fresh one with that type.
TEST(AutoWah, TypeChangeRestartsEverything)
{
    const auto configure = [](AutoWah& w) {
        w.SetParameterValue(AutoWah::kRate, 2.0f);
        w.SetParameterValue(AutoWah::kSensitivity, 3.0f);
        w.SetParameterNormalized(AutoWah::kCutoff, 0.3f);
    };
    AutoWah used("AutoWah"), fresh("AutoWah");
    configure(used);
    configure(fresh);
    fresh.SetParameterValue(AutoWah::kWahType, 1.0f);
    ModuleRunner usedRunner(used, 2, 2, kBlock, kRate), freshRunner(fresh, 2, 2, kBlock, kRate);
    usedRunner.Run({Signals::Noise(20000, 7, 0.8), Signals::Noise(20000, 8, 0.8)});
    used.SetParameterValue(AutoWah::kWahType, 1.0f);
    const auto x = Signals::Noise(8192, 9, 0.5), y = Signals::Noise(8192, 10, 0.5);
    const auto a = usedRunner.Run({x, y});
    const auto b = freshRunner.Run({x, y});
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

// More channels than the wah takes: nothing is processed, and the outputs carry the dry input
// (not the envelope that the follower produced on the way).
TEST(AutoWah, ContextTheWahCannotTakeYieldsTheDryInput)
{
    AutoWah wah("AutoWah");
    wah.SetParameterValue(AutoWah::kSensitivity, 10.0f);
    FlushDenormals ftz;
    wah.Init(kBlock, kRate);
    alignas(16) float in[3][kBlock], out[3][kBlock];
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned i = 0; i < kBlock; ++i)
        {
            in[c][i] = 0.5f * std::sin(0.1f * static_cast<float>(i + 10 * c));
            out[c][i] = 99.0f;
        }
    const float* inputs[3] = {in[0], in[1], in[2]};
    float* outputs[3] = {out[0], out[1], out[2]};
    dsp::ModuleProcessContext context;
    context.mInputs = inputs;
    context.mOutputs = outputs;
    context.mInputCount = 3;
    context.mOutputCount = 3;
    context.mFrameCount = kBlock;
    ASSERT_TRUE(wah.UpdateParameters(context));
    EXPECT_FALSE(wah.Process(context));
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned i = 0; i < kBlock; ++i)
            ASSERT_EQ(out[c][i], in[c][i]) << c << " " << i;
}

// In the pedal rig's dry/wet wrapper at mix 0 the input comes out untouched.
TEST(AutoWah, DryWetWrapperAtZeroIsTheDryInput)
{
    engine::WithDryWet<AutoWah, 0, 2, 0> wrapped("AutoWah");
    wrapped.SetParameterValue(AutoWah::kSensitivity, 5.0f);
    wrapped.SetParameterValue(AutoWah::kWahType, 1.0f);
    wrapped.SetParameterValue(AutoWah::kRate, 3.0f);
    wrapped.SetParameterNormalized(decltype(wrapped)::kDryWet, 0.0f);
    ModuleRunner runner(wrapped, 3, 2, kBlock, kRate);
    runner.SetInputActive(2, false);
    const auto left = Signals::Noise(8192, 1, 0.8), right = Signals::Sine(8192, 440.0, kRate, 0.8);
    const auto out = runner.Run({left, right});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

// Every parameter jumps to random values (ends included) every few blocks: the output stays
// finite and bounded, and the audio-thread calls allocate nothing.
TEST(AutoWah, StaysBoundedUnderRandomAutomationWithoutAllocating)
{
    AutoWah wah("AutoWah");
    RunRandomAutomationWithoutAllocating(
        wah, 48000.0f, {.seed = 11, .blocks = 3000, .automateEvery = 4, .resetEvery = 500, .bound = 100.0f});
}

} // namespace
} // namespace Quorvel::test
