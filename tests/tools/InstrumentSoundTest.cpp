// The generated sample set played through the whole engine library, as a player hears it:
// velocity, evenness across the keyboard, direct and microphone sounds in phase, held notes
// that ring on over their loops and end without a cut, and a sustain pedal released over a full keyboard without a step.
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "tools/samplegen/PianoVoiceModel.h"
#include "tools/samplegen/SfzWriter.h"

#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#ifdef HARLOWE_ENGINE_LIBRARY_PATH

namespace {

using Quorvel::tools::EngineInstance;
using Quorvel::tools::EngineLibrary;
using Quorvel::tools::PianoVoiceModel;
using Quorvel::tools::SampleSet;
using Quorvel::tools::TimedMidiEvent;

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

double NoteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

double AWeightingGain(double f)
{
    const double f2 = f * f;
    const double ra = 12194.0 * 12194.0 * f2 * f2 /
                      ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
    return ra * 1.2589; // +2.0 dB: unity at 1 kHz
}

// Loudness and brightness of one stretch of sound.
struct Measure
{
    double levelDb = -200.0; // A-weighted
    double centroid = 0.0;   // spectral centroid in Hz
};

// The span is weighted flat but for 5 ms tapers at its ends: a treble note spends most of its
// energy in its first tens of milliseconds, which a bell-shaped window would all but ignore.
Measure MeasureSpan(const std::vector<float>& x, std::size_t start, std::size_t length)
{
    std::size_t n = 1;
    while (n < length)
        n <<= 1;
    const std::size_t taper = std::size_t(0.005 * kRate);
    std::vector<std::complex<double>> bins(n);
    double windowPower = 0.0;
    for (std::size_t i = 0; i < length && start + i < x.size(); ++i) {
        const std::size_t edge = std::min(i, length - 1 - i);
        const double w = edge >= taper ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(edge) / double(taper));
        bins[i] = x[start + i] * w;
        windowPower += w * w;
    }
    Quorvel::test::Fft(bins);
    double weighted = 0.0, magnitudes = 0.0, power = 0.0, strongest = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k)
        strongest = std::max(strongest, std::abs(bins[k]));
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = double(k) * kRate / double(n);
        const double m = std::abs(bins[k]);
        // The centroid of what is audible over the note: bins 60 dB under its strongest left out.
        if (f >= 20.0 && f <= 16000.0 && m > 1e-3 * strongest) {
            weighted += f * m;
            magnitudes += m;
        }
        const double a = AWeightingGain(f);
        power += m * m * a * a;
    }
    Measure result;
    // Parseval over one side of the spectrum, divided by the window's power.
    const double meanSquare = 2.0 * power / double(n) / windowPower;
    result.levelDb = 10.0 * std::log10(std::max(meanSquare, 1e-24));
    result.centroid = magnitudes > 0.0 ? weighted / magnitudes : 0.0;
    return result;
}

std::vector<float> Mono(const std::vector<std::vector<float>>& out)
{
    std::vector<float> m(out[0].size());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5f * (out[0][i] + out[1][i]);
    return m;
}

// One engine library and instance for the whole suite: loading the full set takes seconds.
// The effects rack is bypassed: these are measures of the sample players, and a rack effect's
// tail would carry one strike into the next.
class InstrumentSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sLibrary = std::make_unique<EngineLibrary>(HARLOWE_ENGINE_LIBRARY_PATH);
        sEngine = std::make_unique<EngineInstance>(*sLibrary, float(kRate));
        if (sEngine->FindParameter("VozarOdu_Bypass") != nullptr)
            sEngine->SetParameter("VozarOdu_Bypass", 1.0f);
        sLoaded = sEngine->WaitUntilLoaded(std::chrono::minutes(2));
    }
    static void TearDownTestSuite()
    {
        sEngine.reset();
        sLibrary.reset();
    }

    void SetUp() override { ASSERT_TRUE(sLoaded) << "the sample set did not load"; }

    // Plays the events (times in seconds) from silence; parameters are set by name for this
    // render only.
    static std::vector<std::vector<float>> Render(std::vector<TimedMidiEvent> events, double seconds,
                                                  const std::map<std::string, float>& parameters = {})
    {
        std::map<std::string, float> previous;
        for (const auto& [name, value] : parameters) {
            previous[name] = sEngine->GetParameter(name);
            sEngine->SetParameter(name, value);
        }
        events.insert(events.begin(), {{0.0, 0xB0, 64, 0}, {0.0, 0xB0, 120, 0}, {0.0, 0xB0, 123, 0}});
        Quorvel::tools::EngineRenderSettings settings;
        settings.frames = std::size_t(seconds * kRate);
        auto out = Quorvel::tools::RenderThroughEngine(*sEngine, events, settings);
        for (const auto& [name, value] : previous)
            sEngine->SetParameter(name, value);
        return out;
    }

    // The frame where an event at `seconds` takes effect: the start of its engine block.
    static std::size_t Onset(double seconds)
    {
        const std::size_t block = sEngine->BlockSize();
        return std::size_t(seconds * kRate) / block * block;
    }

    // Each (key, velocity) struck alone from silence; the first 300 ms of each measured.
    static std::vector<Measure> StrikeEach(const std::vector<std::pair<int, int>>& notes)
    {
        constexpr double kSpacing = 0.4;
        std::vector<TimedMidiEvent> events;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double t = 0.05 + kSpacing * double(i);
            events.push_back({t, 0xB0, 120, 0}); // the previous note's tail leaves the measure
            events.push_back({t + 0.002, 0x90, std::uint8_t(notes[i].first), std::uint8_t(notes[i].second)});
            events.push_back({t + 0.34, 0x80, std::uint8_t(notes[i].first), 0});
        }
        const auto mono = Mono(Render(events, 0.1 + kSpacing * double(notes.size())));
        std::vector<Measure> result;
        for (std::size_t i = 0; i < notes.size(); ++i)
            result.push_back(MeasureSpan(mono, Onset(0.05 + kSpacing * double(i) + 0.002), std::size_t(0.3 * kRate)));
        return result;
    }

    static std::unique_ptr<EngineLibrary> sLibrary;
    static std::unique_ptr<EngineInstance> sEngine;
    static bool sLoaded;
};

std::unique_ptr<EngineLibrary> InstrumentSound::sLibrary;
std::unique_ptr<EngineInstance> InstrumentSound::sEngine;
bool InstrumentSound::sLoaded = false;

TEST_F(InstrumentSound, VelocityRaisesLevelAndBrightnessWithoutSteps)
{
    for (int key : {36, 60, 84}) {
        std::vector<std::pair<int, int>> notes;
        for (int v = 1; v <= 127; ++v)
            notes.push_back({key, v});
        const auto m = StrikeEach(notes);
        double largestStep = 0.0;
        for (std::size_t i = 1; i < m.size(); ++i) {
            const double step = m[i].levelDb - m[i - 1].levelDb;
            largestStep = std::max(largestStep, std::abs(step));
            EXPECT_GT(step, -0.05) << "key " << key << " velocity " << i + 1;
            EXPECT_LE(std::abs(step), 1.0) << "key " << key << " velocity " << i + 1;
            EXPECT_GT(m[i].centroid, 0.97 * m[i - 1].centroid) << "key " << key << " velocity " << i + 1;
        }
        EXPECT_GE(m.back().levelDb - m.front().levelDb, 30.0) << "key " << key;
        EXPECT_GT(m.back().centroid, 1.3 * m.front().centroid) << "key " << key;
        std::printf("key %d: range %.1f dB, largest step %.2f dB, centroid %.0f -> %.0f Hz\n", key,
                    m.back().levelDb - m.front().levelDb, largestStep, m.front().centroid, m.back().centroid);
    }
}

class KeyboardEvenness : public InstrumentSound, public ::testing::WithParamInterface<int> {};

TEST_P(KeyboardEvenness, NeighbouringKeysAgreeInLevelAndTimbre)
{
    const int velocity = GetParam();
    std::vector<std::pair<int, int>> notes;
    for (int key = SampleSet::kLowestKey; key <= SampleSet::kHighestKey; ++key)
        notes.push_back({key, velocity});
    const auto m = StrikeEach(notes);
    double largestStep = 0.0, largestJump = 0.0;
    for (std::size_t i = 1; i < m.size(); ++i) {
        const int key = SampleSet::kLowestKey + int(i);
        const double step = std::abs(m[i].levelDb - m[i - 1].levelDb);
        const double brightness = m[i].centroid / NoteFrequency(key);
        const double before = m[i - 1].centroid / NoteFrequency(key - 1);
        const double jump = std::abs(brightness / before - 1.0);
        largestStep = std::max(largestStep, step);
        largestJump = std::max(largestJump, jump);
        EXPECT_LE(step, 2.0) << "keys " << key - 1 << "-" << key;
        EXPECT_LE(jump, 0.25) << "keys " << key - 1 << "-" << key;
    }
    std::printf("velocity %d: largest neighbour step %.2f dB, largest centroid/f0 jump %.0f %%\n", velocity,
                largestStep, 100.0 * largestJump);
}

INSTANTIATE_TEST_SUITE_P(Velocities, KeyboardEvenness, ::testing::Values(40, 100),
                         [](const auto& info) { return "Velocity" + std::to_string(info.param); });

TEST_F(InstrumentSound, DirectAndMicrophoneSoundsOfEachSampledNoteAreInPhase)
{
    std::vector<TimedMidiEvent> events;
    const auto keys = SampleSet::SampledNotes();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const double t = 0.05 + 0.4 * double(i);
        events.push_back({t, 0xB0, 120, 0});
        events.push_back({t + 0.002, 0x90, std::uint8_t(keys[i]), 100});
        events.push_back({t + 0.34, 0x80, std::uint8_t(keys[i]), 0});
    }
    const double seconds = 0.1 + 0.4 * double(keys.size());
    // Each sound alone: the other player's volume at its minimum.
    const auto direct = Mono(Render(events, seconds, {{"SFZ_Acoustic_Volume", 0.0f}}));
    const auto mics = Mono(Render(events, seconds, {{"SFZ_XLR_Volume", 0.0f}}));
    double lowest = 1.0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t start = Onset(0.05 + 0.4 * double(i) + 0.002);
        double dm = 0, dd = 0, mm = 0;
        for (std::size_t k = start; k < start + std::size_t(0.2 * kRate); ++k) {
            dm += double(direct[k]) * mics[k];
            dd += double(direct[k]) * direct[k];
            mm += double(mics[k]) * mics[k];
        }
        ASSERT_GT(dd * mm, 0.0) << "key " << keys[i] << " is silent";
        const double correlation = dm / std::sqrt(dd * mm);
        lowest = std::min(lowest, correlation);
        EXPECT_GT(correlation, 0.0) << "key " << keys[i];
    }
    std::printf("lowest direct/microphone correlation %.2f\n", lowest);
}

constexpr double kLevelWindow = 0.04; // seconds: longer than a period of the lowest key

// RMS of consecutive windows, in dB.
std::vector<double> ShortLevels(const std::vector<float>& x)
{
    const std::size_t window = std::size_t(kLevelWindow * kRate);
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= x.size(); start += window) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(x[i]) * x[i];
        levels.push_back(10.0 * std::log10(sum / double(window) + 1e-30));
    }
    return levels;
}

// A sample that stops while its sound is still audible drops tens of dB within a millisecond or
// two; a decay, however fast its end, falls a few dB per 40 ms at most until it is inaudible.
TEST_F(InstrumentSound, HeldNotesFadeOutInsteadOfStoppingWhenTheirSampleEnds)
{
    for (int key : {21, 45, 60, 84}) {
        const auto out = Render({{0.01, 0x90, std::uint8_t(key), 110}, {20.0, 0x80, std::uint8_t(key), 0}}, 20.0);
        for (int c = 0; c < 2; ++c) {
            const auto levels = ShortLevels(out[std::size_t(c)]);
            const double peak = *std::max_element(levels.begin(), levels.end());
            double worst = 0.0;
            std::size_t worstAt = 0;
            for (std::size_t w = std::size_t(0.5 / kLevelWindow); w < levels.size(); ++w) // from half a second on
                if (levels[w - 1] > peak - 80.0 && levels[w - 1] - levels[w] > worst)
                    worst = levels[w - 1] - levels[w], worstAt = w;
            EXPECT_LE(worst, 10.0) << "key " << key << " channel " << c << " at " << double(worstAt) * kLevelWindow << " s";
            if (c == 0)
                std::printf("key %d held: fastest fall %.1f dB in 40 ms (at %.2f s, %.0f dB under its peak)\n", key,
                            worst, double(worstAt) * kLevelWindow, peak - levels[worstAt - 1]);
        }
    }
}

// A held key rings on over its sample's loop as a piano string does: long in the bass, shorter
// up the keyboard (seconds for the level to fall 60 dB under its peak).
TEST_F(InstrumentSound, HeldNotesRingLongInTheBassAndShorterInTheTreble)
{
    struct Row
    {
        int key;
        double shortest, longest;
    } const rows[] = {{36, 10.0, 20.0}, {60, 5.0, 12.0}, {84, 2.0, 6.0}};
    double previous = 1e9;
    for (const Row& row : rows) {
        const double seconds = row.longest + 2.0;
        const auto levels = ShortLevels(Mono(Render({{0.01, 0x90, std::uint8_t(row.key), 100},
                                                     {seconds, 0x80, std::uint8_t(row.key), 0}}, seconds)));
        const auto peak = std::max_element(levels.begin(), levels.end());
        const auto fallen = std::find_if(peak, levels.end(), [&](double l) { return l < *peak - 60.0; });
        const double ring = double(fallen - levels.begin()) * kLevelWindow;
        EXPECT_GE(ring, row.shortest) << "key " << row.key;
        EXPECT_LE(ring, row.longest) << "key " << row.key;
        EXPECT_LT(ring, previous) << "key " << row.key;
        previous = ring;
        std::printf("key %d held: 60 dB under its peak after %.1f s\n", row.key, ring);
    }
}

double Peak(const std::vector<float>& x, std::size_t from = 0)
{
    double peak = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, double(std::abs(x[i])));
    return peak;
}

// After key-up the damper silences a heavy bass string more slowly than a treble one.
TEST_F(InstrumentSound, BassStringsDampMoreSlowlyThanTrebleStrings)
{
    auto dampingSeconds = [](int key) {
        const double keyUp = 0.5;
        const auto levels = ShortLevels(Mono(Render({{0.01, 0x90, std::uint8_t(key), 100}, {keyUp, 0x80, std::uint8_t(key), 0}}, 3.0)));
        const std::size_t up = std::size_t(keyUp / kLevelWindow) + 1;
        for (std::size_t w = up; w < levels.size(); ++w)
            if (levels[w] < levels[up - 1] - 60.0)
                return double(w - up) * kLevelWindow;
        return 10.0;
    };
    const double bass = dampingSeconds(28), treble = dampingSeconds(96);
    EXPECT_GT(bass, 1.5 * treble);
    std::printf("60 dB of damping: key 28 %.2f s, key 96 %.2f s\n", bass, treble);
}

// The key-release noise (at its full level) follows how hard the key was struck and stays well
// under the note it ends; the sustain pedal's noise stays well under a played note too.
TEST_F(InstrumentSound, KeyReleaseAndPedalNoisesSitUnderTheNotes)
{
    const double keyUp = 0.3;
    std::map<int, double> noise, note;
    for (int velocity : {30, 127}) {
        const std::vector<TimedMidiEvent> events{{0.01, 0x90, 60, std::uint8_t(velocity)}, {keyUp, 0x80, 60, 0}};
        const auto without = Mono(Render(events, 1.0, {{"Key Release", 0.0f}}));
        const auto with = Mono(Render(events, 1.0, {{"Key Release", 1.0f}}));
        std::vector<float> difference(with.size());
        for (std::size_t i = 0; i < with.size(); ++i)
            difference[i] = with[i] - without[i];
        noise[velocity] = Peak(difference);
        note[velocity] = Peak(without);
        EXPECT_LT(noise[velocity], 0.25 * note[velocity]) << "velocity " << velocity; // 12 dB under
        std::printf("velocity %d: key-release noise %.1f dBFS, %.1f dB under its note's peak\n", velocity,
                    20.0 * std::log10(noise[velocity]), 20.0 * std::log10(note[velocity] / noise[velocity]));
    }
    EXPECT_LT(noise[30], 0.25 * noise[127]);

    const auto pedal = Mono(Render({{0.05, 0xB0, 64, 127}, {0.6, 0xB0, 64, 0}}, 1.2, {{"Sustain Pedal Noise", 1.0f}}));
    EXPECT_GT(Peak(pedal), 0.0);
    EXPECT_LT(Peak(pedal), 0.25 * note[127]);
    std::printf("pedal noise %.1f dBFS\n", 20.0 * std::log10(Peak(pedal)));
}

struct PedalCase
{
    const char* name;
    int strikesPerKey;  // each key struck this often, all keys at once each time
    double strikeGap;   // seconds between strikes
};

void PrintTo(const PedalCase& p, std::ostream* os)
{
    *os << p.name;
}

class SustainPedalRelease : public InstrumentSound, public ::testing::WithParamInterface<PedalCase> {};

// The pedal goes up over a full keyboard of notes that it held: the sound may die away quickly,
// but its largest sample step stays within 3 times the music's own largest step just before.
TEST_P(SustainPedalRelease, MakesNoStep)
{
    const PedalCase& p = GetParam();
    std::vector<TimedMidiEvent> events{{0.01, 0xB0, 64, 127}};
    double t = 0.05;
    for (int strike = 0; strike < p.strikesPerKey; ++strike, t += p.strikeGap)
        for (int key = SampleSet::kLowestKey; key <= SampleSet::kHighestKey; ++key) {
            events.push_back({t, 0x90, std::uint8_t(key), 90});
            events.push_back({t + 0.1, 0x80, std::uint8_t(key), 0});
        }
    const double pedalUp = t + 0.6;
    events.push_back({pedalUp, 0xB0, 64, 0});
    const auto out = Render(events, pedalUp + 0.5);
    const std::size_t up = Onset(pedalUp);
    for (int c = 0; c < 2; ++c) {
        const auto& x = out[std::size_t(c)];
        double before = 0.0, after = 0.0;
        for (std::size_t i = up - std::size_t(0.2 * kRate); i < up; ++i)
            before = std::max(before, double(std::abs(x[i] - x[i - 1])));
        for (std::size_t i = up; i < up + std::size_t(0.1 * kRate); ++i)
            after = std::max(after, double(std::abs(x[i] - x[i - 1])));
        EXPECT_LE(after, 3.0 * before) << "channel " << c;
        std::printf("%s, pedal up, channel %d: largest step %.4f (%.1f dBFS), %.2f x the music's largest before\n",
                    p.name, c, after, 20.0 * std::log10(after), after / before);
    }
}

INSTANTIATE_TEST_SUITE_P(Keyboards, SustainPedalRelease,
                         ::testing::Values(PedalCase{"EightyEightNotes", 1, 0.0}, PedalCase{"HundredSeventySixNotes", 2, 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#endif
