// The wah circuit: its small-signal response is the trapezoidal image of one analog network (so
// two sample rates agree at frequencies related by the bilinear warp), its sweep lies where a wah
// pedal's does, it sits silent at its quiescent point, and the pedal travels heel to toe in 0.1 s.
#include "engine/modules/effects/CryBabyWah.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace Quorvel::test {
namespace {

constexpr double kPi = 3.141592653589793;

// Complex amplitude of `x` at `frequency` over a Hann window: the output's over the input's is
// the response at exactly that frequency (window leakage cancels in the ratio).
std::complex<double> Correlate(const float* x, std::size_t length, double frequency, double sampleRate)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * kPi * frequency / sampleRate;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(length));
        sum += hann * static_cast<double>(x[i]) * std::polar(1.0, -w * static_cast<double>(i));
    }
    return sum;
}

// Gain (linear) of the wah at `frequency` for a pedal position, from a small sine after the
// pedal has settled.
double WahGain(float sampleRate, float position, double frequency, double amplitude = 1e-3)
{
    dsp::CryBabyWah wah;
    wah.SetParameterNormalized(dsp::CryBabyWah::kStereo, 1.0f);
    wah.SetParameterNormalized(dsp::CryBabyWah::kCutoff, position);
    ModuleRunner runner(wah, 2, 2, 64, sampleRate);
    const auto settle = static_cast<std::size_t>(sampleRate * 0.3f);
    const auto length = static_cast<std::size_t>(sampleRate * 0.2f);
    const auto in = Signals::Sine(settle + length, frequency, sampleRate, amplitude);
    const auto out = runner.Run({in, in});
    return std::abs(Correlate(out[0].data() + settle, length, frequency, sampleRate) /
                    Correlate(in.data() + settle, length, frequency, sampleRate));
}

// The digital frequency at `rate` whose bilinear (unwarped trapezoidal) image is the analog
// frequency `analog`.
double Prewarped(double analog, double rate)
{
    return rate / kPi * std::atan(kPi * analog / rate);
}

struct Resonance
{
    double frequency;
    double gainDb;
};

Resonance FindPeak(float sampleRate, float position)
{
    Resonance best{0.0, -1e9};
    for (double f = 200.0; f < 4000.0; f *= 1.03)
    {
        const double g = ToDb(WahGain(sampleRate, position, f));
        if (g > best.gainDb)
            best = {f, g};
    }
    return best;
}

// A typo in a rate-dependent coefficient makes two rates disagree; the unwarped frequencies of
// one analog network agree to measurement precision at 44.1, 96 and 192 kHz.
TEST(CryBabyWah, SmallSignalResponseIsOneAnalogNetworkAtEveryRate)
{
    for (const float position : {0.0f, 0.5f, 1.0f})
        for (const double analog : {150.0, 450.0, 900.0, 1800.0, 3500.0})
        {
            const double reference = ToDb(WahGain(192000.0f, position, Prewarped(analog, 192000.0)));
            for (const float rate : {44100.0f, 96000.0f})
                EXPECT_NEAR(ToDb(WahGain(rate, position, Prewarped(analog, rate))), reference, 0.08)
                    << "position " << position << ", " << analog << " Hz analog, rate " << rate;
        }
}

// A wah pedal sweeps a resonance of some 20 dB from a few hundred hertz at the heel to about
// 2 kHz at the toe, monotonically.
TEST(CryBabyWah, ResonanceSweepsFromHeelToToe)
{
    const Resonance heel = FindPeak(48000.0f, 0.0f);
    const Resonance middle = FindPeak(48000.0f, 0.5f);
    const Resonance toe = FindPeak(48000.0f, 1.0f);
    EXPECT_NEAR(heel.frequency, 430.0, 25.0);
    EXPECT_NEAR(toe.frequency, 1890.0, 80.0);
    EXPECT_GT(middle.frequency, heel.frequency * 1.1);
    EXPECT_LT(middle.frequency, toe.frequency / 1.5);
    for (const Resonance& p : {heel, middle, toe})
    {
        EXPECT_GT(p.gainDb, 15.0) << p.frequency;
        EXPECT_LT(p.gainDb, 35.0) << p.frequency;
    }
    // Far below the resonance the circuit passes little, whatever the pedal.
    for (const float position : {0.0f, 1.0f})
        EXPECT_LT(ToDb(WahGain(48000.0f, position, 100.0)), -8.0);
}

// Small signals see a linear circuit: ten times the amplitude gives ten times the output.
TEST(CryBabyWah, SmallSignalsAreLinear)
{
    for (const double f : {400.0, 1900.0})
        EXPECT_NEAR(ToDb(WahGain(48000.0f, 0.7f, f, 1e-2)), ToDb(WahGain(48000.0f, 0.7f, f, 1e-3)), 0.02) << f;
}

// The reset state is the network's operating point: with no input the output stays within a
// hair of zero (-100 dB), apart from the small step of the pedal's travel after a reset, which
// has died away half a second later.
TEST(CryBabyWah, SilentInputGivesSilenceAtTheQuiescentPoint)
{
    for (const float rate : {44100.0f, 96000.0f})
        for (const float position : {0.0f, 0.5f, 1.0f})
        {
            dsp::CryBabyWah wah;
            wah.SetParameterNormalized(dsp::CryBabyWah::kStereo, 1.0f);
            wah.SetParameterNormalized(dsp::CryBabyWah::kCutoff, position);
            ModuleRunner runner(wah, 2, 2, 64, rate);
            const auto out = runner.Run({Signals::Silence(static_cast<std::size_t>(rate)),
                                         Signals::Silence(static_cast<std::size_t>(rate))});
            const auto travelled = static_cast<std::size_t>(rate * 0.5f);
            for (unsigned ch = 0; ch < 2; ++ch)
            {
                EXPECT_LT(Peak(out[ch]), 2e-3) << rate << " " << position;
                EXPECT_LT(Peak(out[ch], travelled), 2e-5) << rate << " " << position;
            }
        }
}

// The pedal moves 10 / rate per frame: heel to toe in 0.1 s, and after a reset it starts from
// the heel whatever the parameter says.
TEST(CryBabyWah, PedalTravelsHeelToToeInATenthOfASecond)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        dsp::CryBabyWah wah;
        wah.SetParameterNormalized(dsp::CryBabyWah::kCutoff, 1.0f);
        ModuleRunner runner(wah, 2, 2, 32, rate);
        const auto fullTravel = static_cast<unsigned>(std::ceil(rate * 0.1f));
        unsigned frames = 0;
        while (frames + 32 < fullTravel)
        {
            runner.RunBlock(32);
            frames += 32;
            ASSERT_NEAR(wah.GetPosition(), frames * 10.0f / rate, 1e-4f) << frames;
        }
        // Within a frame of 0.1 s (the steps add up in single precision).
        while (frames < fullTravel + 4)
        {
            runner.RunBlock(4);
            frames += 4;
        }
        EXPECT_EQ(wah.GetPosition(), 1.0f);

        // Back down half way at the same speed.
        wah.SetParameterNormalized(dsp::CryBabyWah::kCutoff, 0.5f);
        runner.RunBlock(32);
        EXPECT_NEAR(wah.GetPosition(), 1.0f - 32 * 10.0f / rate, 1e-4f);

        wah.ResetModule(true);
        runner.RunBlock(32);
        EXPECT_NEAR(wah.GetPosition(), 32 * 10.0f / rate, 1e-4f);
    }
}

// Out-of-range positions are held at the ends of the travel.
TEST(CryBabyWah, PositionsOutsideTheTravelAreClamped)
{
    for (const float requested : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        dsp::CryBabyWah wah;
        wah.SetParameterNormalized(dsp::CryBabyWah::kCutoff, requested);
        ModuleRunner runner(wah, 2, 2, 64, 44100.0f);
        const auto out = runner.Run({Signals::Noise(22050, 3, 0.5), Signals::Noise(22050, 4, 0.5)});
        EXPECT_TRUE(AllFinite(out[0]));
        EXPECT_EQ(wah.GetPosition(), requested > 1.0f ? 1.0f : 0.0f);
    }
}

TEST(CryBabyWah, MonoLeavesOutputOneAlone)
{
    dsp::CryBabyWah mono, stereo;
    stereo.SetParameterNormalized(dsp::CryBabyWah::kStereo, 1.0f);
    for (dsp::CryBabyWah* wah : {&mono, &stereo})
        wah->SetParameterNormalized(dsp::CryBabyWah::kCutoff, 0.4f);
    ModuleRunner monoRunner(mono, 2, 2, 64, 44100.0f), stereoRunner(stereo, 2, 2, 64, 44100.0f);
    const auto left = Signals::Noise(64, 1, 0.5), right = Signals::Sine(64, 300.0, 44100.0, 0.5);
    for (ModuleRunner* runner : {&monoRunner, &stereoRunner})
    {
        std::copy(left.begin(), left.end(), runner->Input(0));
        std::copy(right.begin(), right.end(), runner->Input(1));
        std::fill(const_cast<float*>(runner->Output(1)), const_cast<float*>(runner->Output(1)) + 64, 42.0f);
        runner->RunBlock(64);
    }
    for (unsigned i = 0; i < 64; ++i)
    {
        ASSERT_EQ(monoRunner.Output(1)[i], 42.0f);
        ASSERT_EQ(monoRunner.Output(0)[i], stereoRunner.Output(0)[i]);
    }
    EXPECT_NE(stereoRunner.Output(1)[63], 42.0f);
}

// The Wright omega function solves w + ln w = x; the closed form stays finite for any argument.
TEST(CryBabyWah, JunctionSolveIsWrightOmegaAndAlwaysFinite)
{
    for (const float x : {-2.0f, 0.0f, 1.0f, 3.0f, 7.9f, 8.0f, 20.0f, 60.0f})
    {
        const double w = dsp::CryBabyWah::JunctionOmega(x);
        EXPECT_NEAR(w + std::log(w), x, 2e-3 * std::max(1.0, std::fabs(static_cast<double>(x)))) << x;
    }
    const float huge = std::numeric_limits<float>::max();
    for (const float x : {-huge, -1e6f, -100.0f, -3.35f, 1e6f, huge})
        EXPECT_TRUE(std::isfinite(dsp::CryBabyWah::JunctionOmega(x))) << x;
}

} // namespace
} // namespace Quorvel::test
