// harlowe-sfzrender: plays a MIDI file (or the built-in demo phrase) through the sfz engine with
// the instrument's sample sets and writes a WAV file. It exercises the sample engine alone,
// without amplifier, tremolo or effects; harlowe-render plays the whole instrument.

#include "basictools/CException.h"
#include "engine/processor/SamplesFolder.h"
#include "platform/sfz/SFZPlayerV31.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/MidiFile.h"
#include "tools/render/WavFile.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quorvel::tools::TimedMidiEvent;

constexpr int kBlock = 64;

const char* const kUsage =
    "Usage: harlowe-sfzrender --out FILE.wav [options]\n"
    "Plays a MIDI file (or the built-in demo phrase) through the instrument's sample sets.\n"
    "  --out FILE.wav      the WAV file to write (24-bit, stereo)\n"
    "  --midi FILE.mid     a Standard MIDI File (default: the built-in demo phrase)\n"
    "  --seconds S         length to render (default: the sequence plus 3 s of tail)\n"
    "  --rate HZ           sample rate, 44100 to 192000 (default 48000)\n"
    "  --layer L           direct, acoustic or both (default both)\n"
    "  --light             use the lighter sample sets\n"
    "  --gain DB           output gain in dB (default -6: the raw layers peak near full scale)\n"
    "  --samples DIR       the samples folder (default: searched as the engine does)\n"
    "  --help              this text\n";

struct Options
{
    std::string out, midi, samples, layer = "both";
    double seconds = 0.0;
    double gainDb = -6.0;
    int rate = 48000;
    bool light = false;
};

[[noreturn]] void Usage(const std::string& error)
{
    std::cerr << "harlowe-sfzrender: " << error << "\n\n" << kUsage;
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(arg + " needs a value");
            return argv[++i];
        };
        auto number = [&](const std::string& text) {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0')
                Usage("'" + text + "' is not a number (" + arg + ")");
            return v;
        };
        if (arg == "--help" || arg == "-h")
        {
            std::cout << kUsage;
            std::exit(0);
        }
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--midi")
            o.midi = value();
        else if (arg == "--samples")
            o.samples = value();
        else if (arg == "--layer")
            o.layer = value();
        else if (arg == "--light")
            o.light = true;
        else if (arg == "--seconds")
            o.seconds = number(value());
        else if (arg == "--gain")
            o.gainDb = number(value());
        else if (arg == "--rate")
            o.rate = static_cast<int>(number(value()));
        else
            Usage("unknown option '" + arg + "'");
    }
    if (o.out.empty())
        Usage("--out is required");
    if (o.rate < 44100 || o.rate > 192000)
        Usage("--rate must be between 44100 and 192000");
    if (o.layer != "direct" && o.layer != "acoustic" && o.layer != "both")
        Usage("--layer must be direct, acoustic or both");
    if (o.gainDb < -60.0 || o.gainDb > 24.0)
        Usage("--gain must be between -60 and 24 dB");
    if (o.seconds < 0.0 || o.seconds > 3600.0)
        Usage("--seconds must be between 0 and 3600");
    return o;
}

struct PlayerDeleter
{
    void operator()(SFZPlayerV31* p) const { SFZPlayerV31::Destroy(p); }
};
using Player = std::unique_ptr<SFZPlayerV31, PlayerDeleter>;

Player LoadLayer(const std::string& folder, const std::string& stem, bool light, int rate)
{
    const std::string path = folder + "/sfz/" + stem + (light ? " Light.sfz" : ".sfz");
    if (!std::filesystem::exists(path))
        QUORVEL_THROW("instrument file not found: " + path);
    Player player(SFZPlayerV31::Create(128, kBlock, 16));
    SFZPlayerV31::SetDSPSettings(player.get(), kBlock, 0, rate);
    if (!SFZPlayerV31::Load(player.get(), path.c_str()))
        QUORVEL_THROW("cannot load instrument " + path);
    return player;
}

int Run(const Options& o)
{
    std::vector<TimedMidiEvent> events = o.midi.empty() ? Quorvel::tools::DemoPhrase()
                                                        : Quorvel::tools::ReadMidiFile(o.midi);
    const std::string folder = o.samples.empty() ? Quorvel::engine::GetSamplesFolder("Harlowe") : o.samples;
    if (folder.empty())
        QUORVEL_THROW("no samples folder found (build the samples first, or give --samples)");

    std::vector<std::pair<Player, bool>> layers; // player, mono (left channel only)
    if (o.layer != "acoustic")
        layers.emplace_back(LoadLayer(folder, "HRLW_Direct_sound", o.light, o.rate), true);
    if (o.layer != "direct")
        layers.emplace_back(LoadLayer(folder, "HRLW_Acoustic_sounds", o.light, o.rate), false);

    const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
    const double seconds = o.seconds > 0.0 ? o.seconds : lastEvent + 3.0;
    const std::size_t frames = (static_cast<std::size_t>(seconds * o.rate) + kBlock - 1) / kBlock * kBlock;
    std::vector<std::vector<float>> out(2, std::vector<float>(frames, 0.0f));

    // Denormals flushed, as the plug-in's host sets them for the engine.
    _mm_setcsr(_mm_getcsr() | 0x8040);
    float left[kBlock], right[kBlock];
    std::vector<std::uint32_t> words;
    std::size_t next = 0;
    const bool progress = frames > std::size_t(o.rate) * 20;
    const float gain = static_cast<float>(std::pow(10.0, o.gainDb / 20.0));
    for (std::size_t start = 0; start < frames; start += kBlock)
    {
        words.clear();
        while (next < events.size() && events[next].seconds * o.rate < double(start + kBlock))
        {
            const TimedMidiEvent& e = events[next++];
            const auto offset = static_cast<std::uint32_t>(
                std::clamp(e.seconds * o.rate - double(start), 0.0, double(kBlock - 1)));
            words.push_back(e.status | std::uint32_t(e.data1) << 8 | std::uint32_t(e.data2) << 16 | offset << 24);
        }
        for (auto& [player, mono] : layers)
        {
            SFZPlayerV31::Process(player.get(), left, right, kBlock, words.data(), static_cast<int>(words.size()));
            for (int i = 0; i < kBlock; ++i)
            {
                out[0][start + i] += gain * left[i];
                out[1][start + i] += gain * (mono ? left[i] : right[i]);
            }
        }
        if (progress && (start / kBlock) % 2048 == 0)
            std::fprintf(stderr, "\rrendering %5.1f %%", 100.0 * double(start) / double(frames));
    }
    if (progress)
        std::fprintf(stderr, "\rrendering 100.0 %%\n");
    std::size_t clipped = 0;
    for (const auto& channel : out)
        clipped += std::size_t(std::count_if(channel.begin(), channel.end(), [](float v) { return std::abs(v) > 1.0f; }));
    if (clipped > 0)
        std::cerr << "harlowe-sfzrender: warning: " << clipped << " samples above full scale were clipped; lower --gain\n";
    Quorvel::tools::WriteWavFile(o.out, out, o.rate);
    std::cout << "wrote " << o.out << " (" << double(frames) / o.rate << " s, " << o.rate << " Hz)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    try
    {
        return Run(options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "harlowe-sfzrender: " << e.what() << "\n";
        return 1;
    }
}
