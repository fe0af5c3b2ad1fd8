#include "tools/render/pluginhost/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using Quorvel::tools::PluginHost;
using Quorvel::tools::TimedMidiEvent;

namespace {

using Channels = std::vector<std::vector<float>>;

std::vector<TimedMidiEvent> Note(int key, double on, double off)
{
    return {{on, 0x90, static_cast<std::uint8_t>(key), 100}, {off, 0x80, static_cast<std::uint8_t>(key), 0}};
}

double Peak(const Channels& channels)
{
    double peak = 0.0;
    for (const auto& c : channels)
        for (float v : c)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

bool AllFinite(const Channels& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (!std::isfinite(v))
                return false;
    return true;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The fundamental from the autocorrelation's highest peak within [lo, hi] Hz, refined between
// the neighbouring lags.
double Pitch(const std::vector<float>& x, std::size_t from, std::size_t to, double rate, double lo, double hi)
{
    const auto minLag = static_cast<std::size_t>(rate / hi);
    const auto maxLag = static_cast<std::size_t>(rate / lo) + 1;
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (std::size_t i = from; i + lag < to; ++i)
            r[lag] += static_cast<double>(x[i]) * x[i + lag];
    std::size_t best = minLag;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > r[best])
            best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double denom = a - 2.0 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (static_cast<double>(best) + shift);
}

// A fresh host has its samples streaming in: give it a moment so every render hears the same set.
void LetSamplesLoad()
{
    PluginHost::PumpMessages(1500);
}

} // namespace

class BundlePlayAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P(BundlePlayAtRate, AnAPlaysInTuneFiniteAndBelowTheClip)
{
    const double rate = GetParam();
    PluginHost host(HARLOWE_BUNDLE_DIR, rate, 512);
    LetSamplesLoad();
    const auto frames = static_cast<std::size_t>(rate * 1.5);
    const Channels out = host.Render(Note(69, 0.0, 1.0), frames, 512);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(AllFinite(out));
    const double peak = Peak(out);
    EXPECT_GT(peak, 0.005);
    EXPECT_LE(peak, 3.9810717);
    const double pitch = Pitch(out[0], static_cast<std::size_t>(rate * 0.2), static_cast<std::size_t>(rate * 0.5), rate,
                               300.0, 600.0);
    EXPECT_NEAR(pitch, 440.0, 4.4) << "at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, BundlePlayAtRate, ::testing::Values(44100.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Hz" + std::to_string(static_cast<int>(info.param));
                         });

TEST(BundlePlay, HostBlocksFromOneToTheLargestSoundAlike)
{
    constexpr double kRate = 48000.0;
    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, 4096);
    LetSamplesLoad();
    const std::size_t frames = 48000;
    double reference = 0.0;
    for (int block : {512, 1, 7, 4096})
    {
        // Let the previous note's tails die out, so every render starts from silence.
        host.Render({}, 96000, 4096);
        const Channels out = host.Render(Note(60, 0.01, 0.6), frames, block);
        ASSERT_TRUE(AllFinite(out)) << block;
        const double rms = Rms(out[0], 0, frames);
        if (block == 512)
            reference = rms;
        ASSERT_GT(reference, 0.0);
        EXPECT_NEAR(20.0 * std::log10(rms / reference), 0.0, 0.5) << "host block " << block;
    }
}
TEST(BundlePlay, MasterVolumeAtMinusSixDecibelsHalvesTheLevel)
{
    constexpr double kRate = 48000.0;
    const std::size_t frames = 48000;
    double levels[2] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        PluginHost host(HARLOWE_BUNDLE_DIR, kRate, 512);
        if (pass == 1)
        {
            juce::AudioProcessorParameter* master = nullptr;
            for (auto* p : host.Instance().getParameters())
                if (p->getName(64) == "Master Volume")
                    master = p;
            ASSERT_NE(master, nullptr);
            master->setValueNotifyingHost(master->getValueForText("-6.0"));
        }
        LetSamplesLoad();
        const Channels out = host.Render(Note(60, 0.01, 0.6), frames, 512);
        levels[pass] = Rms(out[0], 0, frames);
    }
    ASSERT_GT(levels[0], 0.0);
    EXPECT_NEAR(levels[1] / levels[0], 0.501, 0.01);
}

// All sounds off (CC 120) and all notes off (CC 123) both end a held note as its note-off would,
// whatever their value: a second later the note has faded like a released one (the rack's tails
// ring on in both).
TEST(BundlePlay, AllSoundsOffAndAllNotesOffEndAHeldNoteLikeItsNoteOff)
{
    constexpr double kRate = 48000.0;
    constexpr std::size_t kFrames = 96000;
    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, 512);
    LetSamplesLoad();
    // -1: held on, 0x80: released by its note-off, else the controller number.
    const auto lateLevel = [&](int ending) {
        std::vector<TimedMidiEvent> events{{0.01, 0x90, 60, 100}};
        if (ending == 0x80)
            events.push_back({0.5, 0x80, 60, 0});
        else if (ending >= 0)
            events.push_back({0.5, 0xB0, static_cast<std::uint8_t>(ending), 0});
        const Channels out = host.Render(events, kFrames, 512);
        // The note ends and its tails die out before the next pass.
        host.Render({{0.0, 0x80, 60, 0}}, kFrames, 512);
        return Rms(out[0], kFrames * 3 / 4, kFrames);
    };
    const double held = lateLevel(-1);
    const double released = lateLevel(0x80);
    ASSERT_LT(released, 0.5 * held);
    for (const int controller : {120, 123})
        EXPECT_LT(lateLevel(controller), 1.5 * released + 1e-6) << "CC " << controller;
}
