#include "tools/samplegen/PianoVoiceModel.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using Quorvel::tools::PianoVoiceModel;
using Quorvel::tools::RenderedSample;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> Channel(const RenderedSample& s, int channel, double from, double to)
{
    std::vector<float> out;
    const size_t frames = s.frames.size() / s.channels;
    for (size_t i = size_t(from * kRate); i < std::min(frames, size_t(to * kRate)); ++i)
        out.push_back(s.frames[i * s.channels + channel]);
    return out;
}

double Rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return std::sqrt(sum / std::max<size_t>(1, x.size()));
}

double Magnitude(const std::vector<float>& x, double frequency)
{
    std::complex<double> acc;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / x.size()); // Hann window
        acc += w * double(x[i]) * std::polar(1.0, -2 * kPi * frequency * i / kRate);
    }
    return std::abs(acc);
}

// Strongest frequency within a semitone of the expected one, to 0.5 cent.
double PeakNear(const std::vector<float>& x, double expected)
{
    double best = expected, bestMag = -1;
    for (double cents = -100; cents <= 100; cents += 0.5) {
        const double f = expected * std::pow(2.0, cents / 1200.0);
        const double m = Magnitude(x, f);
        if (m > bestMag) {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

// Spectral centroid in multiples of f0 (partials are inharmonic, so scan a fine grid rather
// than exact harmonics): rises when the sound gets brighter.
double Brightness(const std::vector<float>& x, double f0)
{
    double weighted = 0, total = 0;
    for (double f = 20; f < 12000; f += 10) {
        const double m = Magnitude(x, f);
        weighted += m * f;
        total += m;
    }
    return weighted / total / f0;
}

double NoteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class NotePitch : public ::testing::TestWithParam<int> {};

TEST_P(NotePitch, FundamentalMatchesTheKeyInBothPickups)
{
    const int note = GetParam();
    const PianoVoiceModel model(kRate);
    const double f0 = NoteFrequency(note);
    const auto direct = Channel(model.RenderDirect(note, 0.6f), 0, 0.05, 1.05);
    const auto acoustic = Channel(model.RenderAcoustic(note, 0.6f), 0, 0.05, 1.05);
    EXPECT_NEAR(1200 * std::log2(PeakNear(direct, f0) / f0), 0.0, 5.0);
    EXPECT_NEAR(1200 * std::log2(PeakNear(acoustic, f0) / f0), 0.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Keys, NotePitch, ::testing::Values(33, 45, 60, 72, 84),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("key", p); });

TEST(PianoVoiceModel, LouderAndBrighterWithVelocity)
{
    const PianoVoiceModel model(kRate);
    const double f0 = NoteFrequency(60);
    for (bool direct : {true, false}) {
        auto render = [&](float v) { return Channel(direct ? model.RenderDirect(60, v) : model.RenderAcoustic(60, v), 0, 0.0, 0.25); };
        const auto soft = render(0.3f), hard = render(0.95f);
        EXPECT_GT(Rms(hard), 2.0 * Rms(soft)) << (direct ? "direct" : "acoustic");
        EXPECT_GT(Brightness(hard, f0), 1.2 * Brightness(soft, f0)) << (direct ? "direct" : "acoustic");
    }
}

// The note as a held key sounds it: the sample, its loop repeated, under the player's envelope
// (an exponential fall of 80 dB over the note's envelope decay).
RenderedSample Held(const RenderedSample& s, int note, double seconds)
{
    RenderedSample heard;
    heard.channels = s.channels;
    const long frames = long(s.frames.size()) / s.channels;
    const double fall = std::log(1e-4) / (PianoVoiceModel::EnvelopeDecay(note) * kRate);
    long position = 0;
    for (long i = 0; i < long(seconds * kRate); ++i, ++position) {
        if (position == frames)
            position = s.loopStart;
        for (int c = 0; c < s.channels; ++c)
            heard.frames.push_back(float(s.frames[size_t(position * s.channels + c)] * std::exp(fall * double(i))));
    }
    return heard;
}

TEST(PianoVoiceModel, DecaysAndBassRingsLongerThanTreble)
{
    const PianoVoiceModel model(kRate);
    auto decayDb = [&](int note) {
        const auto s = Held(model.RenderDirect(note, 0.7f), note, 2.0);
        return 20 * std::log10(Rms(Channel(s, 0, 0.1, 0.3)) / Rms(Channel(s, 0, 1.6, 1.8)));
    };
    const double bass = decayDb(36), treble = decayDb(96);
    EXPECT_GT(bass, 2.0);
    EXPECT_GT(treble, bass + 10.0);
    EXPECT_GT(PianoVoiceModel::SustainTime(21), 4.0 * PianoVoiceModel::SustainTime(108));
}

TEST(PianoVoiceModel, AcousticIsStereoWithBassLeftAndTrebleRight)
{
    const PianoVoiceModel model(kRate);
    const auto bass = model.RenderAcoustic(28, 0.7f);
    const auto treble = model.RenderAcoustic(100, 0.7f);
    ASSERT_EQ(bass.channels, 2);
    EXPECT_GT(Rms(Channel(bass, 0, 0, 1)), Rms(Channel(bass, 1, 0, 1)));
    EXPECT_LT(Rms(Channel(treble, 0, 0, 1)), Rms(Channel(treble, 1, 0, 1)));
    // The two microphones hear different partial balances, not one signal scaled.
    const auto l = Channel(bass, 0, 0, 1), r = Channel(bass, 1, 0, 1);
    double dot = 0;
    for (size_t i = 0; i < l.size(); ++i)
        dot += double(l[i]) * r[i];
    EXPECT_LT(std::abs(dot / (Rms(l) * Rms(r) * l.size())), 0.95);
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

// Velocity layers cross-fade and pick-ups mix: every render of a key holds the same strings in
// the same phase, so mixing them never cancels.
TEST(PianoVoiceModel, LayersAndPickupsOfAKeyAreInPhase)
{
    const PianoVoiceModel model(kRate);
    for (int note : {24, 45, 60, 84, 105}) {
        const auto soft = Channel(model.RenderDirect(note, 40 / 127.0f), 0, 0.0, 0.2);
        const auto loud = Channel(model.RenderDirect(note, 84 / 127.0f), 0, 0.0, 0.2);
        const auto mic = model.RenderAcoustic(note, 84 / 127.0f);
        EXPECT_GT(Correlation(soft, loud), 0.8) << note;
        EXPECT_GT(Correlation(loud, Channel(mic, 0, 0.0, 0.2)), 0.5) << note;
        EXPECT_GT(Correlation(loud, Channel(mic, 1, 0.0, 0.2)), 0.5) << note;
    }
}

// A held note outlasts its sample: each one ends in a loop that joins without a step (the jump
// from its last frame back to its first is no larger than a step within it) at a steady level
// (the player's envelope carries the decay on).
TEST(PianoVoiceModel, AttackSamplesEndInASeamlessLoop)
{
    const PianoVoiceModel model(kRate);
    for (int note : {21, 60, 108}) {
        for (const auto& s : {model.RenderDirect(note, 1.0f), model.RenderAcoustic(note, 0.5f)}) {
            SCOPED_TRACE("key " + std::to_string(note) + ", channels " + std::to_string(s.channels));
            const long frames = long(s.frames.size()) / s.channels;
            ASSERT_GE(s.loopStart, long(0.5 * kRate));
            ASSERT_EQ(s.loopEnd, frames - 1);
            ASSERT_GE(s.loopEnd - s.loopStart, long(0.5 * kRate));
            for (int c = 0; c < s.channels; ++c) {
                auto at = [&](long i) { return double(s.frames[size_t(i * s.channels + c)]); };
                double largestStep = 0.0;
                for (long i = s.loopStart; i < s.loopEnd; ++i)
                    largestStep = std::max(largestStep, std::abs(at(i + 1) - at(i)));
                EXPECT_LE(std::abs(at(s.loopStart) - at(s.loopEnd)), largestStep);
                const double middle = (s.loopStart + s.loopEnd) / 2.0 / kRate;
                const double first = Rms(Channel(s, c, s.loopStart / double(kRate), middle));
                const double second = Rms(Channel(s, c, middle, s.loopEnd / double(kRate)));
                EXPECT_NEAR(20 * std::log10(second / first), 0.0, 0.2);
            }
        }
    }
    EXPECT_GT(PianoVoiceModel::DampingTime(28), 2.0 * PianoVoiceModel::DampingTime(96));
}

TEST(PianoVoiceModel, RendersAreIdenticalRunToRunAndStayInRange)
{
    const PianoVoiceModel a(kRate), b(kRate);
    const auto first = a.RenderAcoustic(55, 0.8f);
    EXPECT_EQ(first.frames, b.RenderAcoustic(55, 0.8f).frames);
    EXPECT_EQ(a.RenderRelease(50).frames, b.RenderRelease(50).frames);
    for (const auto& s : {first, a.RenderDirect(21, 1.0f), a.RenderDirect(108, 1.0f), a.RenderPedal(true), a.RenderPedal(false)})
        for (float v : s.frames)
            ASSERT_LT(std::abs(v), 1.0f);
}

} // namespace
