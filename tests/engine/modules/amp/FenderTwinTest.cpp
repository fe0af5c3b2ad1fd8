#include "engine/modules/amp/FenderTwin.h"

#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/ModuleRunner.h"
#include "support/SpectrumAnalysis.h"
#include "support/ParamNames.h"
#include "support/SimdPathParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
using Quorvel::dsp::FenderTwin;
using Quorvel::test::AllocationCounter;
using Quorvel::test::ModuleRunner;
using Quorvel::test::Spectrum;
namespace Signals = Quorvel::test::Signals;
using Settings = std::vector<std::pair<unsigned, float>>;

// A clean, moderately loud setting: tone at noon, no vibrato, no reverb, microphone on axis.
const Settings kClean = {{FenderTwin::kBass, 0.5f},   {FenderTwin::kMid, 0.5f},         {FenderTwin::kTreble, 0.5f},
                         {FenderTwin::kVolume, 0.4f}, {FenderTwin::kMasterVolume, 1.0f}, {FenderTwin::kOnAxis, 1.0f}};

Settings With(Settings base, const Settings& changes)
{
    for (const auto& [index, value] : changes)
    {
        const auto it = std::find_if(base.begin(), base.end(), [&](const auto& p) { return p.first == index; });
        if (it != base.end())
            it->second = value;
        else
            base.emplace_back(index, value);
    }
    return base;
}

// One amplifier set up as the engine does it, offline so that the reverb computes every block
// on the calling thread and results repeat exactly.
struct Amp
{
    Amp(const Settings& settings, unsigned block = 64, float rate = 44100.0f, unsigned inputs = 2, unsigned outputs = 2,
        Quorvel::SimdPath path = Quorvel::ActiveSimdPath())
    {
        twin.SetSimdPath(path);
        for (const auto& [index, value] : settings)
            twin.SetParameterNormalized(index, value);
        runner = std::make_unique<ModuleRunner>(twin, inputs, outputs, block, rate);
        runner->Context().mOffline = 1;
    }
    ~Amp() { twin.Terminate(); }
    std::vector<float> Run(const std::vector<float>& left, const std::vector<float>& right)
    {
        return runner->Run({left, right})[0];
    }
    std::vector<float> Run(const std::vector<float>& mono) { return Run(mono, mono); }

    FenderTwin twin;
    std::unique_ptr<ModuleRunner> runner;
};

float Peak(const std::vector<float>& x, std::size_t from = 0)
{
    float peak = 0.0f;
    for (std::size_t n = from; n < x.size(); ++n)
        peak = std::max(peak, std::fabs(x[n]));
    return peak;
}

TEST(FenderTwin, ParametersInDeclarationOrder)
{
    FenderTwin twin("Amp");
    const char* names[] = {"Bass",      "Mid",      "Treble",       "Volume", "Bright", "ReverbLevel",
                           "Speed",     "Intensity", "MvPulled", "MasterVolume", "OnAxis"};
    ASSERT_EQ(twin.GetParameterCount(), 11u);
    for (unsigned i = 0; i < 11; ++i)
        EXPECT_EQ(twin.GetParam(i).GetName(), names[i]);
    // Pots follow a logarithmic taper; switches are plain.
    twin.SetParameterNormalized(FenderTwin::kVolume, 0.5f);
    EXPECT_NEAR(twin.GetParameterValue(FenderTwin::kVolume), (std::exp(0.85) - 1) / (std::exp(1.7) - 1), 1e-5);
    twin.SetParameterNormalized(FenderTwin::kIntensity, 0.5f);
    EXPECT_NEAR(twin.GetParameterValue(FenderTwin::kIntensity), (std::exp(-2.25) - 1) / (std::exp(-4.5) - 1), 1e-5);
    twin.SetParameterNormalized(FenderTwin::kBright, 0.3f);
    EXPECT_EQ(twin.GetParameterValue(FenderTwin::kBright), 0.3f);
    twin.Terminate();
}

// The warm-up settles supplies and capacitors, so silence in gives silence out from the very
// first block and after any reset; a tone shows the same settings are not simply muted.
class FenderTwinQuiescent : public testing::TestWithParam<Settings>
{
};

TEST_P(FenderTwinQuiescent, SilenceInGivesSilenceOut)
{
    Amp amp(GetParam());
    const std::vector<float> silence(22050, 0.0f);
    EXPECT_LT(Peak(amp.Run(silence)), 1e-4f);
    amp.twin.ResetModule(false);
    EXPECT_LT(Peak(amp.Run(silence)), 1e-4f);
    amp.twin.ResetModule(true);
    EXPECT_LT(Peak(amp.Run(silence)), 1e-4f);
    const auto tone = amp.Run(Signals::Sine(22050, 440.0, 44100.0, 0.1));
    EXPECT_GT(Peak(tone, 11025), 0.01f);
    for (float v : tone)
        ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FenderTwinQuiescent,
    testing::Values(kClean, With(kClean, {{FenderTwin::kBass, 0.0f}, {FenderTwin::kTreble, 1.0f}}),
                    With(kClean, {{FenderTwin::kVolume, 1.0f}, {FenderTwin::kBright, 1.0f}, {FenderTwin::kMvPulled, 1.0f}}),
                    With(kClean, {{FenderTwin::kReverbLevel, 1.0f}, {FenderTwin::kIntensity, 1.0f}, {FenderTwin::kSpeed, 1.0f},
                                  {FenderTwin::kOnAxis, 0.0f}})),
                         [](const auto& info) { return ::Quorvel::test::ParamName(std::array{"Clean", "BassOffTrebleFull", "LoudBrightPulled", "ReverbAndVibrato"}.at(info.index)); });

TEST(FenderTwin, WarmUpRunsOncePerSampleRateAndTheTankIsReady)
{
    Amp amp(kClean);
    EXPECT_EQ(amp.twin.WarmUpCount(), 1u);
    // SetSampleRate returns only once the spring impulse is built into an engine.
    ASSERT_NE(amp.twin.SpringReverb().Current(), nullptr);
    amp.twin.ResetModule(true); // resets restore the settled circuit, never warm up again
    amp.twin.ResetModule(false);
    EXPECT_EQ(amp.twin.WarmUpCount(), 1u);
    amp.twin.Init(64, 44100.0f);
    EXPECT_EQ(amp.twin.WarmUpCount(), 1u);
    amp.twin.Init(128, 44100.0f); // a new block size alone keeps the settled circuit
    EXPECT_EQ(amp.twin.WarmUpCount(), 1u);
    amp.twin.Init(64, 48000.0f);
    EXPECT_EQ(amp.twin.WarmUpCount(), 2u);
    ASSERT_NE(amp.twin.SpringReverb().Current(), nullptr);
}

// The return of the tank enters one block after the send: with the reverb pot at 0 and at 1 the
// dry path is identical (the pot loads the mixer the same at both ends), so the two outputs
// part exactly when the first return arrives; that moment moves with the block size.
TEST(FenderTwin, ReverbReturnLagsItsSendByOneBlock)
{
    const auto onset = [](unsigned block) {
        const auto input = Signals::Impulse(8192, 0, 0.5f);
        Amp dry(With(kClean, {{FenderTwin::kReverbLevel, 0.0f}}), block);
        Amp wet(With(kClean, {{FenderTwin::kReverbLevel, 1.0f}}), block);
        const auto a = dry.Run(input);
        const auto b = wet.Run(input);
        float largest = 0.0f;
        for (std::size_t n = 0; n < a.size(); ++n)
            largest = std::max(largest, std::fabs(a[n] - b[n]));
        EXPECT_GT(largest, 0.0f);
        for (std::size_t n = 0; n < a.size(); ++n)
            if (std::fabs(a[n] - b[n]) > 1e-3f * largest)
                return static_cast<long>(n);
        return -1L;
    };
    const long at32 = onset(32);
    const long at256 = onset(256);
    ASSERT_GE(at32, 32);
    EXPECT_NEAR(at256 - at32, 256 - 32, 1);
}

// Vibrato: the lamp follows the positive half-waves of the oscillator and the LDR shunts the
// signal; the level of a steady tone swings at the oscillator's rate.
double ModulationRate(const std::vector<float>& out, float rate, std::size_t from)
{
    const std::size_t window = 147; // ~3.3 ms, a whole number of 300 Hz periods
    std::vector<double> envelope;
    for (std::size_t n = from; n + window <= out.size(); n += window)
    {
        double e = 0.0;
        for (std::size_t k = 0; k < window; ++k)
            e += static_cast<double>(out[n + k]) * out[n + k];
        envelope.push_back(std::sqrt(e / window));
    }
    double mean = 0.0;
    for (double e : envelope)
        mean += e;
    mean /= static_cast<double>(envelope.size());
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t k = 1; k < envelope.size(); ++k)
        if (envelope[k - 1] < mean && envelope[k] >= mean)
        {
            if (crossings == 0)
                first = k;
            last = k;
            ++crossings;
        }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / (static_cast<double>((last - first) * window) / rate);
}

struct VibratoCase
{
    float speed;
    double hertz;
};

class FenderTwinVibrato : public testing::TestWithParam<VibratoCase>
{
};

TEST_P(FenderTwinVibrato, ToneSwingsAtTheOscillatorRate)
{
    const VibratoCase c = GetParam();
    Amp amp(With(kClean, {{FenderTwin::kSpeed, c.speed}, {FenderTwin::kIntensity, 1.0f}}));
    const auto out = amp.Run(Signals::Sine(44100 * 3, 300.0, 44100.0, 0.05));
    EXPECT_NEAR(ModulationRate(out, 44100.0f, 22050), c.hertz, c.hertz * 0.03);
    EXPECT_NEAR(amp.twin.Circuit().vibratoFrequency, c.hertz, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Speeds, FenderTwinVibrato, testing::Values(VibratoCase{0.0f, 3.5626}, VibratoCase{1.0f, 10.976}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("speed", p.speed); });

TEST(FenderTwin, IntensityZeroLeavesTheToneSteady)
{
    Amp amp(With(kClean, {{FenderTwin::kSpeed, 1.0f}, {FenderTwin::kIntensity, 0.0f}}));
    const auto out = amp.Run(Signals::Sine(44100, 300.0, 44100.0, 0.05));
    const std::size_t window = 1470;
    double lo = 1e9, hi = 0.0;
    for (std::size_t n = 22050; n + window <= out.size(); n += window)
    {
        double e = 0.0;
        for (std::size_t k = 0; k < window; ++k)
            e += static_cast<double>(out[n + k]) * out[n + k];
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    EXPECT_LT(10.0 * std::log10(hi / lo), 0.05);
}

// After every reset the output fades in from 0 over about 0.06 s.
TEST(FenderTwin, OutputFadesInAfterAReset)
{
    Amp amp(kClean);
    const auto tone = Signals::Sine(44100, 440.0, 44100.0, 0.1);
    const auto first = amp.Run(tone);
    for (bool hard : {false, true})
    {
        amp.twin.ResetModule(hard);
        const auto out = amp.Run(tone);
        const float steady = Peak(out, 22050);
        EXPECT_NEAR(Peak(first, 22050), steady, 0.05f * steady);
        EXPECT_LT(std::fabs(out[0]), 0.01f * steady) << hard;
        EXPECT_LT(Peak(std::vector<float>(out.begin(), out.begin() + 64)), 0.2f * steady) << hard;
        EXPECT_GT(Peak(std::vector<float>(out.begin() + 2646, out.begin() + 4410)), 0.9f * steady) << hard;
    }
}

// The microphone switch turns on at exactly one half, and the microphone then glides to its
// new place over 0.06 s (one step per block).
TEST(FenderTwin, OnAxisSwitchesAtOneHalfAndGlides)
{
    Amp amp(With(kClean, {{FenderTwin::kOnAxis, 0.0f}}));
    const std::vector<float> block(64, 0.0f);
    amp.twin.SetParameterNormalized(FenderTwin::kOnAxis, 0.49f);
    amp.Run(block);
    EXPECT_EQ(amp.twin.Circuit().onAxis.mCurrent, 0.0f);
    amp.twin.SetParameterNormalized(FenderTwin::kOnAxis, 0.5f);
    int blocks = 0;
    float previous = 0.0f;
    while (amp.twin.Circuit().onAxis.mCurrent < 1.0f && blocks < 1000)
    {
        amp.Run(block);
        ++blocks;
        EXPECT_GT(amp.twin.Circuit().onAxis.mCurrent, previous);
        previous = amp.twin.Circuit().onAxis.mCurrent;
    }
    EXPECT_NEAR(blocks * 64 / 44100.0, 0.06, 64 / 44100.0 + 1e-9);
}

// Treble, bass and middle move their bands the way the pots on the panel do (small signals).
struct ToneCase
{
    const char* name;
    unsigned parameter;
    double frequency;
    double reference;
    double minimumLiftDb;
};

class FenderTwinTone : public testing::TestWithParam<ToneCase>
{
};

TEST_P(FenderTwinTone, TurningThePotUpLiftsItsBand)
{
    const ToneCase c = GetParam();
    const auto tilt = [&](float pot) {
        double db[2];
        const double freqs[2] = {c.frequency, c.reference};
        for (int i = 0; i < 2; ++i)
        {
            Amp amp(With(kClean, {{c.parameter, pot}}));
            const double f = Spectrum::BinCentred(freqs[i], 16384, 44100.0);
            const auto out = amp.Run(Signals::Sine(16384 * 2, f, 44100.0, 0.01));
            db[i] = Spectrum(out.data() + 16384, 16384, 44100.0).MagnitudeDb(f);
        }
        return db[0] - db[1];
    };
    EXPECT_GT(tilt(1.0f) - tilt(0.0f), c.minimumLiftDb) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pots, FenderTwinTone,
                         testing::Values(ToneCase{"bass", FenderTwin::kBass, 100.0, 1000.0, 6.0},
                                         ToneCase{"treble", FenderTwin::kTreble, 5000.0, 500.0, 6.0},
                                         ToneCase{"middle", FenderTwin::kMid, 600.0, 5000.0, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The circuit sounds the same at every host rate: a small tone comes out at the level it has at
// 44.1 kHz (within the bilinear transform's small differences).
class FenderTwinRates : public testing::TestWithParam<float>
{
};

TEST_P(FenderTwinRates, LevelOfASmallToneIsTheSameAtEveryRate)
{
    const auto level = [](float rate) {
        Amp amp(kClean, 128, rate);
        const std::size_t length = static_cast<std::size_t>(rate);
        const auto out = amp.Run(Signals::Sine(length, 300.0, rate, 0.01));
        return Spectrum(out.data() + length / 2, length / 2, rate).MagnitudeDb(300.0);
    };
    EXPECT_NEAR(level(GetParam()), level(44100.0f), 0.6);
}

INSTANTIATE_TEST_SUITE_P(Rates, FenderTwinRates, testing::Values(48000.0f, 96000.0f, 192000.0f),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p, "Hz"); });

// One input (or one output) is a mono context: channel 0 is processed; with two outputs the
// second carries the same signal.
TEST(FenderTwin, MonoContexts)
{
    const auto tone = Signals::Sine(8192, 440.0, 44100.0, 0.1);
    Amp stereo(kClean);
    const auto reference = stereo.runner->Run({tone, tone});

    Amp oneIn(kClean, 64, 44100.0f, 1, 2);
    const auto fromOne = oneIn.runner->Run({tone});
    ASSERT_EQ(fromOne.size(), 2u);
    EXPECT_EQ(fromOne[0], reference[0]);
    EXPECT_EQ(fromOne[1], fromOne[0]);

    Amp oneOut(kClean, 64, 44100.0f, 2, 1);
    const auto toOne = oneOut.runner->Run({tone, Signals::Silence(8192)});
    ASSERT_EQ(toOne.size(), 1u);
    EXPECT_EQ(toOne[0], reference[0]);
}

// The two channels run side by side but never meet: each output is, bit for bit, what its
// input alone gives through a one-channel amplifier (vibrato and the reverb tank running, so the
// per-sample load of the vibrato stage and the tank's loop are in play).
TEST(FenderTwin, StereoChannelsAreTwoIndependentCircuits)
{
    const Settings busy = With(kClean, {{FenderTwin::kIntensity, 0.8f},
                                        {FenderTwin::kSpeed, 0.4f},
                                        {FenderTwin::kReverbLevel, 0.5f},
                                        {FenderTwin::kBright, 1.0f},
                                        {FenderTwin::kVolume, 0.9f}});
    const auto left = Signals::Sine(8192, 220.0, 44100.0, 0.5);
    const auto right = Signals::Sine(8192, 1250.0, 44100.0, 0.05);
    Amp stereo(busy);
    const auto both = stereo.runner->Run({left, right});

    Amp leftAlone(busy, 64, 44100.0f, 1, 2);
    Amp rightAlone(busy, 64, 44100.0f, 1, 2);
    EXPECT_EQ(both[0], leftAlone.runner->Run({left})[0]);
    EXPECT_EQ(both[1], rightAlone.runner->Run({right})[0]);
}

// Every vector path of the circuit gives the SSE2 path's output bit for bit: warm-up, a busy
// stereo setting (vibrato, tank, bright, a loud first stage) and a mid-run change of every pot,
// at both of the rates the engine runs most.
class FenderTwinPaths : public Quorvel::test::SimdPathParams
{
};

TEST_P(FenderTwinPaths, SameOutputAsTheSse2Path)
{
    const Settings busy = With(kClean, {{FenderTwin::kIntensity, 0.8f},
                                        {FenderTwin::kSpeed, 0.6f},
                                        {FenderTwin::kReverbLevel, 0.5f},
                                        {FenderTwin::kBright, 1.0f},
                                        {FenderTwin::kVolume, 0.9f}});
    for (const float rate : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(rate);
        const auto left = Signals::Sine(6000, 220.0, rate, 0.5);
        const auto right = Signals::Noise(6000, 5, 0.2);
        Amp path(busy, 64, rate, 2, 2, GetParam());
        Amp sse2(busy, 64, rate, 2, 2, Quorvel::SimdPath::kSse2);
        EXPECT_EQ(path.runner->Run({left, right}), sse2.runner->Run({left, right}));
        for (Amp* amp : {&path, &sse2})
            for (unsigned p = 0; p < FenderTwin::kParamCount; ++p)
                amp->twin.SetParameterNormalized(p, static_cast<float>((p * 5 + 3) % 11) / 10.0f);
        EXPECT_EQ(path.runner->Run({right, left}), sse2.runner->Run({right, left}));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FenderTwinPaths, testing::ValuesIn(Quorvel::test::kAllSimdPaths),
                         Quorvel::test::SimdPathParamName);

// Random automation of every parameter on every block, with loud noise: nothing runs away.
TEST(FenderTwin, StableUnderRandomAutomation)
{
    Amp amp(kClean);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto noise = Signals::Noise(64, 3, 1.0);
    float peak = 0.0f;
    for (int block = 0; block < 44100 * 4 / 64; ++block)
    {
        for (unsigned p = 0; p < FenderTwin::kParamCount; ++p)
            if (value(random) < 0.3f)
                amp.twin.SetParameterNormalized(p, value(random));
        std::copy(noise.begin(), noise.end(), amp.runner->Input(0));
        std::copy(noise.begin(), noise.end(), amp.runner->Input(1));
        amp.runner->RunBlock(64);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned n = 0; n < 64; ++n)
            {
                ASSERT_TRUE(std::isfinite(amp.runner->Output(c)[n])) << block;
                peak = std::max(peak, std::fabs(amp.runner->Output(c)[n]));
            }
    }
    EXPECT_LT(peak, 20.0f);
    EXPECT_GT(peak, 0.0f);
}

// The audio path allocates nothing: blocks, parameter changes and resets (which restore the
// settled circuit) with the reverb's workers on, as in real time.
// With the reverb pot at 0 the tank is not run (its return is grounded); when the pot comes up
// the tank starts from silence: what was sent while the pot was down does not ring out. Against
// an amplifier whose pot stays down, raising it after a burst changes the output by no more
// than -60 dB of the burst (a tank that kept ringing is heard at about -15 dB).
TEST(FenderTwin, RaisingTheReverbPotStartsTheTankFromSilence)
{
    const std::size_t burst = 8820;
    auto input = Signals::Sine(burst + 22050, 330.0, 44100.0, 0.3);
    std::fill(input.begin() + static_cast<long>(burst), input.end(), 0.0f);
    const std::vector<float> silence(88200, 0.0f);

    Amp raised(kClean);
    Amp down(kClean);
    const auto played = raised.Run(input);
    down.Run(input);
    raised.twin.SetParameterNormalized(FenderTwin::kReverbLevel, 1.0f);
    const auto after = raised.Run(silence);
    const auto reference = down.Run(silence);
    float difference = 0.0f;
    for (std::size_t n = 0; n < after.size(); ++n)
        difference = std::max(difference, std::fabs(after[n] - reference[n]));
    EXPECT_LT(difference, 1e-3f * Peak(played));

    // Once the pot is up, the tank plays what it is sent.
    const auto wet = raised.Run(input);
    const auto dry = down.Run(input);
    float reverb = 0.0f;
    for (std::size_t n = burst; n < wet.size(); ++n)
        reverb = std::max(reverb, std::fabs(wet[n] - dry[n]));
    EXPECT_GT(reverb, 1e-2f * Peak(played));
}

TEST(FenderTwin, NoAllocationOnTheAudioPath)
{
    Amp amp(With(kClean, {{FenderTwin::kReverbLevel, 0.5f}, {FenderTwin::kIntensity, 0.7f}}), 128);
    amp.runner->Context().mOffline = 0;
    const auto noise = Signals::Noise(128, 1, 0.3);
    std::copy(noise.begin(), noise.end(), amp.runner->Input(0));
    std::copy(noise.begin(), noise.end(), amp.runner->Input(1));
    amp.runner->RunBlock(128);
    Quorvel::test::FlushDenormals flush;
    AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        for (unsigned p = 0; p < FenderTwin::kParamCount; ++p)
            amp.twin.SetParameterNormalized(p, static_cast<float>((block * 7 + p * 3) % 11) / 10.0f);
        amp.runner->RunBlock(block % 2 ? 128 : 64);
        if (block % 50 == 25)
            amp.twin.ResetModule(block % 100 == 25);
    }
    EXPECT_EQ(counter.Count(), 0u);
}
} // namespace
