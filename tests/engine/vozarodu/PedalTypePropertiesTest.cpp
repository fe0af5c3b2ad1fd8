#include "engine/vozarodu/Pedal.h"
#include "engine/vozarodu/Distortion.h"

#include "RigTestSupport.h"
#include "support/ParamNames.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::VozarOduEngine {
namespace {

// Each type the slot offers is recognised by what it does to a signal, not only by the fact that
// it changes it: a type that ran another type's model would fail its own property.

using Quorvel::test::Spectrum;
constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 44;
constexpr std::size_t kSecond = 44100;

// A plain value (in the slot's ranges) or a normalized one, for a flat index of the slot.
struct Setting
{
    unsigned mIndex;
    float mValue;
    bool mNormalized = false;
};

struct Output
{
    std::vector<float> mLeft, mRight;
};

Output Render(Pedal::Type type, const std::vector<Setting>& voicing, const std::vector<float>& left,
              const std::vector<float>& right)
{
    // Set before the slot is prepared, so that every type starts at its settings (a tape echo's
    // motor would otherwise glide there first).
    auto pedal = std::make_unique<Pedal>("Pedal1");
    pedal->SetParameterValue(Pedal::kModuleType, static_cast<float>(type));
    for (const Setting& s : voicing)
    {
        if (s.mNormalized)
            pedal->SetParameterNormalized(s.mIndex, s.mValue);
        else
            pedal->SetParameterValue(s.mIndex, s.mValue);
    }
    pedal->SetParameterNormalized(Pedal::kWet, 1.0f);
    test::BlockFeeder feeder(*pedal, Pedal::kInputCount, kBlock, kRate);
    Output out;
    EXPECT_TRUE(feeder.Run(left, right, out.mLeft, out.mRight));
    return out;
}

Output Render(Pedal::Type type, const std::vector<Setting>& voicing, const std::vector<float>& mono)
{
    return Render(type, voicing, mono, mono);
}

std::size_t Frames(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
}

std::vector<float> Sine(double frequency, double amplitude, std::size_t length)
{
    return test::Sine(frequency, amplitude, length, kRate);
}

double Db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

// Impulses of 0.5 every `spacing` frames, the first one after one spacing.
std::vector<float> ImpulseTrain(std::size_t count, std::size_t spacing)
{
    std::vector<float> x(Frames(static_cast<double>((count + 1) * spacing) / kRate + 0.1), 0.0f);
    for (std::size_t k = 1; k <= count; ++k)
        x[k * spacing] = 0.5f;
    return x;
}

// Lag of the loudest output sample after each impulse, within `window` frames.
std::vector<std::size_t> PeakLags(const std::vector<float>& out, std::size_t count, std::size_t spacing,
                                  std::size_t window)
{
    std::vector<std::size_t> lags;
    for (std::size_t k = 1; k <= count; ++k)
    {
        const std::size_t at = k * spacing;
        std::size_t best = at;
        for (std::size_t i = at; i < std::min(out.size(), at + window); ++i)
            if (std::fabs(out[i]) > std::fabs(out[best]))
                best = i;
        lags.push_back(best - at);
    }
    return lags;
}

double Energy(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// Gain of a steady sine of `frequency` through the type, measured over the second half.
double SineGainDb(Pedal::Type type, const std::vector<Setting>& voicing, double frequency, double amplitude = 0.1)
{
    const double f = Spectrum::BinCentred(frequency, 8192, kRate);
    const auto in = Sine(f, amplitude, Frames(1.0));
    const Output out = Render(type, voicing, in);
    const std::size_t half = in.size() / 2;
    return Db(Quorvel::test::Rms(out.mLeft, half) / Quorvel::test::Rms(in, half));
}

// Per window of 4096 frames of white noise: the frequency (200 Hz to 10 kHz) where the output
// falls deepest below the input, and how deep (dB below the window's median ratio).
struct Notch
{
    double mFrequency;
    double mDepthDb;
};
std::vector<Notch> Notches(Pedal::Type type, const std::vector<Setting>& voicing, double seconds = 2.0)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    std::vector<float> in(Frames(seconds));
    for (float& x : in)
        x = noise(random);
    const Output out = Render(type, voicing, in);
    std::vector<Notch> notches;
    constexpr std::size_t kWindow = 4096;
    for (std::size_t start = kWindow; start + kWindow <= in.size(); start += kWindow)
    {
        const Spectrum sIn(in.data() + start, kWindow, kRate);
        const Spectrum sOut(out.mLeft.data() + start, kWindow, kRate);
        std::vector<std::pair<double, double>> ratios; // (frequency, dB), smoothed over a third of an octave
        for (double f = 200.0; f < 10000.0; f *= 1.02)
        {
            double num = 0.0, den = 0.0;
            for (double g = f / 1.06; g < f * 1.06; g += sIn.BinWidth())
            {
                num += sOut.Magnitude(g) * sOut.Magnitude(g);
                den += sIn.Magnitude(g) * sIn.Magnitude(g);
            }
            ratios.emplace_back(f, 10.0 * std::log10(std::max(num, 1e-30) / std::max(den, 1e-30)));
        }
        std::vector<double> sorted;
        for (const auto& r : ratios)
            sorted.push_back(r.second);
        std::sort(sorted.begin(), sorted.end());
        const auto deepest = *std::min_element(ratios.begin(), ratios.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
        notches.push_back({deepest.first, sorted[sorted.size() / 2] - deepest.second});
    }
    return notches;
}

// Left minus right level (dB) of a mono input, per tenth of a second.
std::vector<double> Balance(Pedal::Type type, const std::vector<Setting>& voicing)
{
    const auto in = Sine(Spectrum::BinCentred(500.0, 4096, kRate), 0.2, Frames(2.0));
    const Output out = Render(type, voicing, in);
    std::vector<double> balance;
    for (std::size_t start = Frames(0.2); start + Frames(0.1) <= in.size(); start += Frames(0.1))
        balance.push_back(Db(Quorvel::test::Rms(out.mLeft, start, Frames(0.1)) /
                             std::max(Quorvel::test::Rms(out.mRight, start, Frames(0.1)), 1e-12)));
    return balance;
}

// Lags of the loudest output after each of `count` impulses one `spacing` apart.
std::vector<std::size_t> EchoLags(Pedal::Type type, const std::vector<Setting>& voicing, double spacingSeconds,
                                  std::size_t count = 4)
{
    const std::size_t spacing = Frames(spacingSeconds);
    const Output out = Render(type, voicing, ImpulseTrain(count, spacing));
    return PeakLags(out.mLeft, count, spacing, spacing - 10);
}

double Ms(std::size_t frames)
{
    return 1000.0 * static_cast<double>(frames) / kRate;
}

// Energy of the response to one impulse in [from, to) seconds.
struct Tail
{
    std::vector<float> mResponse;
    double operator()(double from, double to) const { return Energy(mResponse, Frames(from), Frames(to)); }
};
Tail ImpulseResponse(Pedal::Type type, const std::vector<Setting>& voicing)
{
    std::vector<float> impulse(Frames(1.0), 0.0f);
    impulse[0] = 0.5f;
    return {Render(type, voicing, impulse).mLeft};
}

double Thd(Pedal::Type type, const std::vector<Setting>& voicing)
{
    const double f = Spectrum::BinCentred(375.0, 8192, kRate);
    const Output out = Render(type, voicing, Sine(f, 0.5, Frames(1.0)));
    return Spectrum(out.mLeft.data() + out.mLeft.size() - 8192, 8192, kRate).Thd(f);
}

// How often the deepest notch turns back (moves of less than 10 % ignored).
int NotchReversals(const std::vector<Notch>& notches)
{
    int reversals = 0, direction = 0;
    for (std::size_t i = 1; i < notches.size(); ++i)
    {
        const double move = std::log(notches[i].mFrequency / notches[i - 1].mFrequency);
        if (std::fabs(move) < std::log(1.1))
            continue;
        const int now = move > 0 ? 1 : -1;
        if (direction != 0 && now != direction)
            ++reversals;
        direction = now;
    }
    return reversals;
}

struct TypeCase
{
    const char* mName;
    Pedal::Type mType;
    std::vector<Setting> mVoicing; // flat indices of the slot
    std::function<void(Pedal::Type, const std::vector<Setting>&)> mCheck;
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.mName;
}

class PedalTypeProperty : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(PedalTypeProperty, TypeShowsItsOwnBehaviour)
{
    const TypeCase& c = GetParam();
    c.mCheck(c.mType, c.mVoicing);
}

using Voicing = std::vector<Setting>;

// An echo at the set time, the same for every impulse (no modulation); `late` allows for the
// group delay of the type's own filters.
void ExpectEchoAt(Pedal::Type type, const Voicing& voicing, double seconds, std::size_t late)
{
    const std::size_t expected = static_cast<std::size_t>(std::lround(seconds * kRate));
    for (std::size_t lag : EchoLags(type, voicing, seconds + 0.3))
    {
        EXPECT_GE(lag, expected);
        EXPECT_LE(lag, expected + late);
    }
}

// A delay swept by an LFO: every echo within [low, high] ms, and the echoes spread over `spread` ms.
void ExpectModulatedDelay(Pedal::Type type, const Voicing& voicing, double low, double high, double spread)
{
    const auto lags = EchoLags(type, voicing, 0.4, 8);
    const auto [shortest, longest] = std::minmax_element(lags.begin(), lags.end());
    EXPECT_GE(Ms(*shortest), low);
    EXPECT_LE(Ms(*longest), high);
    EXPECT_GE(Ms(*longest - *shortest), spread) << "the delay does not move";
}

const std::vector<TypeCase>& Cases()
{
    using P = Pedal;
    static const std::vector<TypeCase> cases = {
        {"PassThrough", P::kPassThrough, {},
         [](P::Type type, const Voicing& voicing) {
             std::mt19937 random(3);
             std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
             std::vector<float> left(Frames(0.2)), right(Frames(0.2));
             for (std::size_t i = 0; i < left.size(); ++i)
             {
                 left[i] = noise(random);
                 right[i] = noise(random);
             }
             const Output out = Render(type, voicing, left, right);
             EXPECT_EQ(out.mLeft, left);
             EXPECT_EQ(out.mRight, right);
         }},
        // Delay 10 ms, depth 3 ms, 1 Hz, one voice, no feedback.
        {"Chorus", P::kChorus, {{2, 10.0f}, {3, 3.0f}, {4, 1.0f}, {5, 0.0f}},
         [](P::Type type, const Voicing& voicing) { ExpectModulatedDelay(type, voicing, 6.0, 14.0, 2.0); }},
        // Minimum delay 1 ms, depth 2 ms, 1 Hz, no feedback: a much shorter sweep than a chorus.
        {"Flanger", P::kFlanger, {{33, 1.0f}, {34, 2.0f}, {20, 1.0f}, {21, 0.0f}},
         [](P::Type type, const Voicing& voicing) { ExpectModulatedDelay(type, voicing, 0.5, 6.0, 1.0); }},
        // Threshold -30 dB, ratio 10, output 0 dB: a quiet tone passes, a loud one loses 20 dB.
        {"Compressor", P::kCompressor, {{42, -30.0f}, {43, 10.0f}, {40, 10.0f}, {41, 50.0f}, {39, 0.0f}},
         [](P::Type type, const Voicing& voicing) {
             const double quiet = SineGainDb(type, voicing, 1000.0, 0.01);
             const double loud = SineGainDb(type, voicing, 1000.0, 0.9);
             EXPECT_NEAR(quiet, 0.0, 1.0);
             EXPECT_LT(loud, quiet - 15.0);
         }},
        // Centre 1 kHz, full sweep, feedback: deep notches that travel over the spectrum, no delay.
        {"Phaser", P::kPhaser, {{84, 1000.0f}, {87, 1.0f, true}, {86, 0.5f}},
         [](P::Type type, const Voicing& voicing) {
             const auto notches = Notches(type, voicing);
             double low = 1e9, high = 0.0;
             for (const Notch& n : notches)
             {
                 EXPECT_GT(n.mDepthDb, 8.0) << n.mFrequency;
                 low = std::min(low, n.mFrequency);
                 high = std::max(high, n.mFrequency);
             }
             EXPECT_GT(high / low, 3.0) << "the notches stay at " << low;
             for (std::size_t lag : EchoLags(type, voicing, 0.3, 2))
                 EXPECT_LE(lag, 2u);
         }},
        {"Delay", P::kDelay, {{90, 250.0f}, {91, 0.0f}, {93, 20.0f}, {94, 20000.0f}},
         [](P::Type type, const Voicing& voicing) { ExpectEchoAt(type, voicing, 0.25, 1); }},
        // Saturation: harmonics, and a loud tone gains less than a quiet one.
        {"Distortion", P::kDistortion, {{104, 0.8f, true}},
         [](P::Type type, const Voicing& voicing) {
             EXPECT_GT(Thd(type, voicing), 0.1);
             EXPECT_GT(SineGainDb(type, voicing, 1000.0, 0.01), SineGainDb(type, voicing, 1000.0, 0.9) + 6.0);
         }},
        // The middle band (3 kHz) at full boost; the shelves as built.
        {"ParamEq", P::kParamEq, {{174, 1.0f, true}},
         [](P::Type type, const Voicing& voicing) {
             EXPECT_GT(SineGainDb(type, voicing, 3000.0), 12.0);
             EXPECT_NEAR(SineGainDb(type, voicing, 300.0), 0.0, 3.0);
             EXPECT_NEAR(SineGainDb(type, voicing, 8000.0), 0.0, 3.0);
         }},
        // The two plates are one model configured twice: each case sets the other plate the
        // other way, so that a slot running the wrong plate shows the wrong tail.
        // A short plate: a tail that has died away within a quarter of a second.
        {"Dattorro", P::kDattorro, {{185, 0.3f}, {434, 0.9f}},
         [](P::Type type, const Voicing& voicing) {
             const Tail tail = ImpulseResponse(type, voicing);
             EXPECT_GT(tail(0.05, 0.15), 0.01 * tail(0.0, 0.05)) << "no tail";
             EXPECT_LT(tail(0.15, 0.3), 0.01 * tail(0.05, 0.15)) << "the tail does not decay fast";
         }},
        // Auto-pan: the balance of a centred tone swings from side to side.
        {"StereoPan", P::kStereoPan, {{230, 1.0f, true}},
         [](P::Type type, const Voicing& voicing) {
             const auto balance = Balance(type, voicing);
             const auto [lowest, highest] = std::minmax_element(balance.begin(), balance.end());
             EXPECT_GT(*highest - *lowest, 10.0);
         }},
        // 0.4 s (plain seconds), no feedback; the bucket-brigade filters add a few samples.
        {"AnalogDelay", P::kAnalogDelay, {{261, 0.4f}, {263, 0.0f, true}},
         [](P::Type type, const Voicing& voicing) { ExpectEchoAt(type, voicing, 0.4, 30); }},
        // Input +12 dB into a 0 dB ceiling: a quiet tone gains 12 dB, a loud one is held down.
        {"Limiter", P::kLimiter, {{272, 12.0f}, {273, 0.0f}},
         [](P::Type type, const Voicing& voicing) {
             EXPECT_NEAR(SineGainDb(type, voicing, 1000.0, 0.01), 12.0, 1.0);
             const double f = Spectrum::BinCentred(1000.0, 8192, kRate);
             const Output out = Render(type, voicing, Sine(f, 0.9, Frames(1.0)));
             EXPECT_LT(Quorvel::test::Peak(out.mLeft, Frames(0.5)), 1.4) << "0.9 x 4 is not held down";
         }},
        // One head at 300 ms, echo at full volume.
        {"SpaceEcho", P::kSpaceEcho, {{304, 1.0f, true}, {298, 0.5f, true}, {300, 300.0f}},
         [](P::Type type, const Voicing& voicing) { ExpectEchoAt(type, voicing, 0.3, 20); }},
        // A band-pass: the band around 300 Hz stands well above the lows and the highs.
        {"CryWah", P::kCryWah, {},
         [](P::Type type, const Voicing& voicing) {
             const double band = SineGainDb(type, voicing, 300.0);
             EXPECT_GT(band, SineGainDb(type, voicing, 100.0) + 8.0);
             EXPECT_GT(band, SineGainDb(type, voicing, 3000.0) + 15.0);
         }},
        // Full depth at a rate near 1 Hz: a linear, undelayed filter whose notch sweeps to and fro.
        {"AnalogPhaser", P::kAnalogPhaser, {{426, 1.0f, true}, {423, 0.5f, true}, {425, 0.5f, true}},
         [](P::Type type, const Voicing& voicing) {
             EXPECT_GE(NotchReversals(Notches(type, voicing)), 2);
             EXPECT_LT(Thd(type, voicing), 0.01);
             for (std::size_t lag : EchoLags(type, voicing, 0.3, 2))
                 EXPECT_LE(lag, 20u);
         }},
        // A long plate: most of the energy is still there after 150 ms.
        {"Reverb", P::kReverb, {{434, 0.9f}, {185, 0.3f}},
         [](P::Type type, const Voicing& voicing) {
             const Tail tail = ImpulseResponse(type, voicing);
             EXPECT_GT(tail(0.15, 0.3), 0.3 * tail(0.05, 0.15)) << "the tail dies too soon";
             EXPECT_GT(tail(0.6, 0.9), 0.0);
             EXPECT_LT(tail(0.6, 0.9), tail(0.05, 0.15)) << "no decay";
         }},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, PedalTypeProperty, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return ::Quorvel::test::ParamName(info.param.mName); });

// ---------------------------------------------------------------------------------------------
// The distortion type's six models, each recognised by its harmonic signature: harmonics 1 to 9
// of a 375 Hz tone at two input levels, in dB relative to the fundamental.

struct Harmonics
{
    std::array<double, 10> mQuiet{}, mLoud{}; // [k]: harmonic k (k = 1 ... 9), 0 unused

    bool NoEvenHarmonics() const
    {
        for (unsigned k = 2; k <= 8; k += 2)
            if (mQuiet[k] > -60.0 || mLoud[k] > -60.0)
                return false;
        return true;
    }
    static bool Falling(const std::array<double, 10>& h) { return h[3] > h[5] && h[5] > h[7]; }
};

struct ModelCase
{
    const char* mName;
    Distortion::Model mModel;
    unsigned mWetIndex;
    unsigned mDriveIndex;
    float mDrive;
    unsigned mLevelIndex; // an output level that starts at silence, or 0
    std::function<void(const Harmonics&)> mSignature;
};

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.mName;
}

Harmonics Measure(const ModelCase& c)
{
    constexpr float kDistortionRate = 48000.0f;
    constexpr unsigned kType = Distortion::kFirstControl + Distortion::kModuleType;
    Harmonics result;
    for (const double amplitude : {0.1, 0.5})
    {
        Distortion distortion;
        distortion.SetParameterValue(kType, static_cast<float>(c.mModel));
        distortion.SetParameterNormalized(c.mWetIndex, 1.0f);
        distortion.SetParameterNormalized(c.mDriveIndex, c.mDrive);
        if (c.mLevelIndex != 0)
            distortion.SetParameterNormalized(c.mLevelIndex, 0.5f);
        test::BlockFeeder feeder(distortion, 10, 64, kDistortionRate);
        const double f = Spectrum::BinCentred(375.0, 8192, kDistortionRate);
        const auto in = test::Sine(f, amplitude, 16384, kDistortionRate);
        std::vector<float> left, right;
        EXPECT_TRUE(feeder.Run(in, in, left, right));
        const Spectrum spectrum(left.data() + 8192, 8192, kDistortionRate);
        const std::vector<double> h = spectrum.Harmonics(f, 9);
        auto& target = amplitude < 0.2 ? result.mQuiet : result.mLoud;
        for (unsigned k = 1; k <= 9; ++k)
            target[k] = Db(h[k - 1] / h[0]);
    }
    return result;
}

class DistortionModelSignature : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(DistortionModelSignature, ModelHasItsHarmonicSignature)
{
    const ModelCase& c = GetParam();
    c.mSignature(Measure(c));
}

const ModelCase kModelCases[] = {
    // Coarse quantisation: odd harmonics that do not fall with their order.
    {"BitCrusher", Distortion::kBitCrusher, 0, 1, 0.85f, 0,
     [](const Harmonics& h) {
         EXPECT_TRUE(h.NoEvenHarmonics());
         EXPECT_GT(h.mQuiet[7], h.mQuiet[3]);
     }},
    // Symmetric diode clipping after high gain: odd harmonics falling steadily, the third near
    // -20 dB whatever the level.
    {"Overdrive", Distortion::kTS808, 16, 17, 0.8f, 19,
     [](const Harmonics& h) {
         EXPECT_TRUE(h.NoEvenHarmonics());
         for (const auto* level : {&h.mQuiet, &h.mLoud})
         {
             EXPECT_TRUE(Harmonics::Falling(*level));
             EXPECT_GT((*level)[3], -25.0);
             EXPECT_LT((*level)[3], -15.0);
         }
     }},
    // Folding: the third harmonic about as strong as the fundamental.
    {"Wavefolder", Distortion::kWavefolder, 24, 25, 0.6f, 0,
     [](const Harmonics& h) {
         EXPECT_TRUE(h.NoEvenHarmonics());
         EXPECT_GT(h.mQuiet[3], -3.0);
         EXPECT_GT(h.mLoud[3], -3.0);
     }},
    // A fixed curve driven hard: a strong third (-8 to -14 dB) that barely depends on the level.
    {"Waveshaper", Distortion::kWaveshaper, 37, 35, 0.7f, 0,
     [](const Harmonics& h) {
         EXPECT_TRUE(h.NoEvenHarmonics());
         for (const auto* level : {&h.mQuiet, &h.mLoud})
         {
             EXPECT_TRUE(Harmonics::Falling(*level));
             EXPECT_GT((*level)[3], -14.0);
             EXPECT_LT((*level)[3], -8.0);
         }
         EXPECT_LT(std::fabs(h.mLoud[3] - h.mQuiet[3]), 4.0);
     }},
    // The bus distortion's asymmetric curve: even harmonics as well.
    {"KelvorDisto", Distortion::kKelvorDisto, 50, 42, 0.8f, 0,
     [](const Harmonics& h) {
         EXPECT_GT(h.mQuiet[2], -30.0);
         EXPECT_GT(h.mLoud[2], -30.0);
     }},
    // Tape saturation: soft, so the harmonics grow with the level.
    {"TapeDisto", Distortion::kTapeDisto, 55, 52, 0.9f, 0,
     [](const Harmonics& h) {
         EXPECT_TRUE(h.NoEvenHarmonics());
         EXPECT_TRUE(Harmonics::Falling(h.mQuiet));
         EXPECT_TRUE(Harmonics::Falling(h.mLoud));
         EXPECT_GT(h.mLoud[3], h.mQuiet[3] + 5.0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Models, DistortionModelSignature, ::testing::ValuesIn(kModelCases),
                         [](const auto& info) { return ::Quorvel::test::ParamName(info.param.mName); });

} // namespace
} // namespace Quorvel::VozarOduEngine
