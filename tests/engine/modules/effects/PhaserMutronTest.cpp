// The LDR phaser stage: its small-signal response against the analog prototype it discretises
// (input stage, all-pass chain, feedback band-pass and shelf in a delay-free loop, wet band-pass,
// trimmer and dry filters), the LDR map, stage counts, bypass and mono behaviour.
#include "engine/modules/effects/PhaserMutron.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace Quorvel::test {
namespace {

using dsp::PhaserMutron;
using Complex = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// Complex amplitude of `x` at `frequency` over a Hann window.
Complex Correlate(const float* x, std::size_t length, double frequency, double sampleRate)
{
    Complex sum = 0.0;
    const double w = 2.0 * kPi * frequency / sampleRate;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(length));
        sum += hann * static_cast<double>(x[i]) * std::polar(1.0, -w * static_cast<double>(i));
    }
    return sum;
}

struct StageSettings
{
    unsigned poles;   // NbPoles step 0..5
    float feedback;   // 0..1
    float trimmer;    // 0..1 (x 10 kOhm)
    float dryWet;     // 0..1
    float volts;      // control voltage
    float rate;
    float spread = 0.0f;
};

// The analog prototype of the whole stage at s = j Omega, from its component-level transfer
// functions; `corners` are the stages' corner frequencies in Hz.
Complex Prototype(const StageSettings& c, const std::vector<double>& corners, double omega)
{
    const Complex s(0.0, omega);
    const double t1 = 4.7e-6; // input stage and shelf time constant
    const Complex input = -1.0 / (1.0 + t1 * s);
    const Complex shelf = (2.0 + t1 * s) / (1.0 + t1 * s);
    const double f = c.feedback;
    const double a0 = (0.62410283 * f - 0.9174312) * f - 1.0;
    const double a1 = (0.002776646 * f - 0.002785745) * f - 0.0030230866;
    const double a2 = (8.553103e-8 * f - 8.553103e-8) * f - 5.3029236e-8;
    const Complex feedback = (-0.0012959247 * f / 2.0) * s / (a0 + a1 / 2.0 * s + a2 / 4.0 * s * s);
    Complex chain = 1.0;
    for (double corner : corners)
    {
        const double w0 = 2.0 * kPi * corner;
        chain *= (s - w0) / (s + w0);
    }
    const Complex loop = input / (1.0 - shelf * feedback * chain);
    const Complex w = chain * loop;

    const double r = 1.09e8 * f / (10000.0 * f + 10900.0) + 10000.0 - 10000.0 * f;
    const double g = -4700.0 / (r + 4700.0);
    const double h = 0.002209 * r / (r + 4700.0);
    const Complex wet = g * 4.7e-7 * r * s / (1.0 + (h + 4.7e-6) * s + 4.7e-6 * h * s * s);
    const double rt = 10000.0 * c.trimmer + 6800.0;
    const double g1 = 3.00094e-7 * rt + 0.003;
    const Complex trimmerDen = 1.0 + g1 / 2.0 * s + 7.05e-14 * rt * s * s;
    const Complex trimmer = 1.5e-7 * rt * s / trimmerDen;
    const Complex dry = (1.0 + 0.0015 * s) / trimmerDen;
    return 2.0 * c.dryWet * trimmer * wet * w + (2.0 - 2.0 * c.dryWet) * dry;
}

void Configure(PhaserMutron& stage, const StageSettings& c, bool stereo)
{
    stage.SetParameterValue(PhaserMutron::kNbPoles, static_cast<float>(c.poles));
    stage.SetParameterNormalized(PhaserMutron::kFeedback, c.feedback);
    stage.SetParameterNormalized(PhaserMutron::kTrimmer, c.trimmer);
    stage.SetParameterNormalized(PhaserMutron::kDryWet, c.dryWet);
    stage.SetParameterNormalized(PhaserMutron::kFilterBypass, 1.0f);
    stage.SetParameterNormalized(PhaserMutron::kStereo, stereo ? 1.0f : 0.0f);
    stage.SetParameterNormalized(PhaserMutron::kSpreadLDR, c.spread);
    if (c.spread > 0.0f)
        stage.SetTolerances({0.0f, 3.0f, -2.0f, 2.0f, 4.0f, -5.0f, 1.0f, 1.0f, -1.0f, 6.0f, -6.0f, 4.5f},
                            {1.0f, 1.3f, 3.0f, 0.375f, 2.4f, 0.475f, 0.4f, 2.6f, 3.6f, 0.3f, 2.2f, 0.45f, 1.1f});
}

class PhaserStageResponse : public ::testing::TestWithParam<StageSettings>
{
};

// The digital stage is the bilinear image of the prototype: at frequency f its response is the
// prototype's at Omega = 2 fs tan(pi f / fs). A typo anywhere in the coefficient chains moves a
// pole or a zero and shows here.
TEST_P(PhaserStageResponse, MatchesTheAnalogPrototype)
{
    const StageSettings& c = GetParam();
    PhaserMutron stage;
    Configure(stage, c, true);
    ModuleRunner runner(stage, 4, 2, 64, c.rate);
    const auto settle = static_cast<std::size_t>(c.rate * 0.2f);
    const auto length = static_cast<std::size_t>(c.rate * 0.1f);
    const std::vector<float> control(settle + length, c.volts);
    for (const double f : {60.0, 250.0, 700.0, 1500.0, 3000.0, 6000.0, 12000.0})
    {
        stage.ResetModule(true);
        const auto in = Signals::Sine(settle + length, f, c.rate, 0.01);
        const auto out = runner.Run({in, in, control, control});
        std::vector<double> corners;
        for (unsigned j = 0; j < stage.GetStageCount(); ++j)
            corners.push_back(stage.GetStageFrequency(0, j));
        const double omega = 2.0 * c.rate * std::tan(kPi * f / c.rate);
        const double expected = ToDb(std::abs(Prototype(c, corners, omega)));
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            const double measured = ToDb(std::abs(Correlate(out[ch].data() + settle, length, f, c.rate) /
                                                  Correlate(in.data() + settle, length, f, c.rate)));
            EXPECT_NEAR(measured, expected, 0.03) << f << " Hz, channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhaserStageResponse,
    ::testing::Values(StageSettings{2, 0.0f, 0.5f, 0.5f, 5.0f, 48000.0f},   // plain four poles, even mix
                      StageSettings{1, 0.7f, 0.44f, 1.0f, 3.0f, 48000.0f},  // feedback, wet only
                      StageSettings{5, 0.9f, 0.2f, 0.75f, 7.5f, 96000.0f},  // twelve stages, strong feedback
                      StageSettings{0, 0.4f, 1.0f, 0.0f, 1.0f, 44100.0f},   // dry only: trimmer's dry filter
                      StageSettings{3, 0.5f, 0.0f, 1.0f, 9.0f, 192000.0f},  // high rate
                      StageSettings{4, 0.3f, 0.6f, 0.9f, 4.0f, 48000.0f, 0.9f}), // spread corners
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct LdrPoint
{
    float volts;
    float hertz;
    float tolerance;
};

// The LDR map: 110 Hz floor at 0 V, about 3.49 kHz at 5 V and 12.2 kHz at 10 V.
TEST(PhaserStage, LdrMapPoints)
{
    for (const LdrPoint p : {LdrPoint{0.0f, 110.0f, 0.0f}, LdrPoint{5.0f, 3493.0f, 5.0f},
                             LdrPoint{10.0f, 12199.0f, 15.0f}, LdrPoint{-5.0f, 110.0f, 0.0f},
                             LdrPoint{1e9f, 110.0f, 0.0f}, LdrPoint{NAN, 110.0f, 0.0f}})
        EXPECT_NEAR(PhaserMutron::LdrFrequency(p.volts), p.hertz, p.tolerance) << p.volts;
}

// With neutral tolerances every stage sits at the LDR low-pass output; a step of the control
// voltage reaches the stages through the block-rate LDR low-pass and the 0.06 s smoothers.
TEST(PhaserStage, StagesFollowTheLdrLowPass)
{
    PhaserMutron stage;
    Configure(stage, StageSettings{5, 0.0f, 0.5f, 0.5f, 0.0f, 48000.0f}, true);
    ModuleRunner runner(stage, 4, 2, 64, 48000.0f);
    const std::size_t second = 48000;
    runner.Run({Signals::Silence(64), Signals::Silence(64), Signals::Constant(64, 5.0f), Signals::Constant(64, 5.0f)});
    // Primed at the first block: already at 5 V's corner.
    EXPECT_NEAR(stage.GetLdrFrequency(0), 3493.0, 10.0);
    EXPECT_NEAR(stage.GetStageFrequency(1, 11), 3493.0, 10.0);
    runner.Run({Signals::Silence(second), Signals::Silence(second), Signals::Constant(second, 10.0f),
                Signals::Constant(second, 10.0f)});
    runner.Run({Signals::Silence(3 * second), Signals::Silence(3 * second), Signals::Constant(3 * second, 10.0f),
                Signals::Constant(3 * second, 10.0f)});
    // The LDR low-pass has a DC gain a hair below 1.
    EXPECT_NEAR(stage.GetLdrFrequency(0), 12199.0, 12199.0 * 0.003);
    for (unsigned ch = 0; ch < 2; ++ch)
        for (unsigned j = 0; j < PhaserMutron::kMaxStages; ++j)
            EXPECT_NEAR(stage.GetStageFrequency(ch, j), stage.GetLdrFrequency(ch), 0.5) << ch << " " << j;
}

TEST(PhaserStage, PolesSelectTwoToTwelveStages)
{
    for (unsigned poles = 0; poles < 6; ++poles)
    {
        PhaserMutron stage;
        stage.SetParameterValue(PhaserMutron::kNbPoles, static_cast<float>(poles));
        ModuleRunner runner(stage, 4, 2, 64, 48000.0f);
        runner.RunBlock(64);
        EXPECT_EQ(stage.GetStageCount(), 2 * poles + 2);
    }
    PhaserMutron stage;
    stage.SetParameterNormalized(PhaserMutron::kNbPoles, 1.0f);
    ModuleRunner runner(stage, 4, 2, 64, 48000.0f);
    runner.RunBlock(64);
    EXPECT_EQ(stage.GetStageCount(), 12u);
}

// Bypass: the input low-passed at about 28 kHz (or silence), every state running meanwhile.
TEST(PhaserStage, BypassPassesTheLowPassedInputOrSilence)
{
    for (const float silent : {0.0f, 1.0f})
    {
        PhaserMutron stage;
        Configure(stage, StageSettings{2, 0.6f, 0.5f, 0.5f, 5.0f, 48000.0f}, true);
        stage.SetParameterNormalized(PhaserMutron::kBypass, 1.0f);
        stage.SetParameterNormalized(PhaserMutron::kSilentBypass, silent);
        ModuleRunner runner(stage, 4, 2, 64, 48000.0f);
        const std::size_t n = 9600;
        for (const double f : {200.0, 10000.0})
        {
            const auto in = Signals::Sine(n, f, 48000.0, 0.5);
            const auto out = runner.Run({in, in, Signals::Constant(n, 5.0f), Signals::Constant(n, 5.0f)});
            const double omega = 2.0 * 48000.0 * std::tan(kPi * f / 48000.0);
            const double expected = (1.0 - silent) / std::abs(Complex(1.0, 5.64e-6 * omega));
            EXPECT_NEAR(std::abs(Correlate(out[1].data() + 4800, 4800, f, 48000.0) /
                                 Correlate(in.data() + 4800, 4800, f, 48000.0)),
                        expected, 1e-3)
                << f << " silent " << silent;
        }
    }
}

// Mono: only output 0 is written, and it is the same as channel 0 in stereo.
TEST(PhaserStage, MonoWritesOutputZeroOnly)
{
    PhaserMutron mono, stereo;
    const StageSettings c{3, 0.5f, 0.5f, 0.7f, 6.0f, 48000.0f};
    Configure(mono, c, false);
    Configure(stereo, c, true);
    ModuleRunner monoRunner(mono, 4, 2, 64, 48000.0f), stereoRunner(stereo, 4, 2, 64, 48000.0f);
    const auto noise = Signals::Noise(64, 4, 0.5);
    for (ModuleRunner* runner : {&monoRunner, &stereoRunner})
        for (int block = 0; block < 20; ++block)
        {
            std::copy(noise.begin(), noise.end(), runner->Input(0));
            std::copy(noise.rbegin(), noise.rend(), runner->Input(1));
            std::fill(runner->Input(2), runner->Input(2) + 64, 6.0f);
            std::fill(runner->Input(3), runner->Input(3) + 64, 6.0f);
            std::fill(const_cast<float*>(runner->Output(1)), const_cast<float*>(runner->Output(1)) + 64, 42.0f);
            runner->RunBlock(64);
        }
    EXPECT_EQ(mono.GetChannelCount(), 1u);
    for (unsigned i = 0; i < 64; ++i)
    {
        ASSERT_EQ(monoRunner.Output(1)[i], 42.0f);
        ASSERT_EQ(monoRunner.Output(0)[i], stereoRunner.Output(0)[i]) << i;
    }
}

// The feedback glides over 0.1 ms: a few samples, then it sits on the new value.
TEST(PhaserStage, FeedbackSettlesWithinABlock)
{
    PhaserMutron stage;
    ModuleRunner runner(stage, 4, 2, 64, 48000.0f);
    runner.RunBlock(64);
    stage.SetParameterNormalized(PhaserMutron::kFeedback, 0.8f);
    runner.RunBlock(64);
    EXPECT_FLOAT_EQ(stage.GetFeedbackValue(), 0.8f);
}

} // namespace
} // namespace Quorvel::test
