// harlowe-render: plays a MIDI file (or the built-in demo phrase) through the whole instrument
// of an engine library, loaded and driven the way the plug-in drives it, and writes a WAV file.

#include "basictools/CException.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "tools/render/MidiFile.h"
#include "tools/render/WavFile.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Quorvel::tools::EngineInstance;
using Quorvel::tools::EngineLibrary;
using Quorvel::tools::TimedMidiEvent;

const char* const kUsage =
    "Usage: harlowe-render --out FILE.wav [options]\n"
    "Plays a MIDI file (or the built-in demo phrase) through the whole instrument of the engine\n"
    "library (both sample layers, tone EQ, amplifier, tremolo, effects rack) and writes a WAV file.\n"
    "  --out FILE.wav        the WAV file to write (24-bit, one channel per engine output)\n"
    "  --midi FILE.mid       a Standard MIDI File (default: the built-in demo phrase)\n"
    "  --seconds S           length to render (default: the sequence plus 3 s of tail)\n"
    "  --rate HZ             sample rate, 44100 to 192000 (default 48000)\n"
    "  --param NAME=VALUE    set the engine parameter NAME (exact name, see --list-params) to VALUE,\n"
    "                        a NORMALIZED value from 0 to 1 as the plug-in's host sends it (not the\n"
    "                        value in the parameter's unit); may be repeated, applied in order\n"
    "                        before the first block\n"
    "  --engine PATH         the engine library (default: libharloweProcessor.so in ../lib beside\n"
    "                        this program)\n"
    "  --load-timeout S      how long to wait for the instrument's samples to load (default 120)\n"
    "  --list-params         list the engine's parameters (id, name, normalized value) and exit\n"
    "  --help                this text\n"
    "Exit status: 0 done, 1 failure (library, MIDI file, parameter, writing), 2 usage error.\n";

struct Options
{
    std::string out, midi, engine;
    std::vector<std::pair<std::string, float>> params;
    double seconds = 0.0;
    double loadTimeout = 120.0;
    int rate = 48000;
    bool listParams = false;
};

[[noreturn]] void Usage(const std::string& error)
{
    std::cerr << "harlowe-render: " << error << "\n\n" << kUsage;
    std::exit(2);
}

double Number(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        Usage("'" + text + "' is not a number (" + what + ")");
    return v;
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
        if (arg == "--help" || arg == "-h")
        {
            std::cout << kUsage;
            std::exit(0);
        }
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--midi")
            o.midi = value();
        else if (arg == "--engine")
            o.engine = value();
        else if (arg == "--seconds")
            o.seconds = Number(value(), arg);
        else if (arg == "--rate")
            o.rate = static_cast<int>(Number(value(), arg));
        else if (arg == "--load-timeout")
            o.loadTimeout = Number(value(), arg);
        else if (arg == "--list-params")
            o.listParams = true;
        else if (arg == "--param")
        {
            const std::string setting = value();
            const std::size_t equals = setting.rfind('=');
            if (equals == std::string::npos || equals == 0)
                Usage("--param needs NAME=VALUE, got '" + setting + "'");
            const double v = Number(setting.substr(equals + 1), "--param " + setting.substr(0, equals));
            if (v < 0.0 || v > 1.0)
                Usage("--param " + setting.substr(0, equals) + ": the value must be a normalized value from 0 to 1");
            o.params.emplace_back(setting.substr(0, equals), static_cast<float>(v));
        }
        else
            Usage("unknown option '" + arg + "'");
    }
    if (o.out.empty() && !o.listParams)
        Usage("--out is required");
    if (o.rate < 44100 || o.rate > 192000)
        Usage("--rate must be between 44100 and 192000");
    if (o.seconds < 0.0 || o.seconds > 3600.0)
        Usage("--seconds must be between 0 and 3600");
    if (o.loadTimeout <= 0.0 || o.loadTimeout > 3600.0)
        Usage("--load-timeout must be above 0 and at most 3600");
    return o;
}

// The engine library installed beside this program: <prefix>/bin/harlowe-render and
// <prefix>/lib/libharloweProcessor.so.
std::string DefaultEnginePath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "libharloweProcessor.so";
    return (self.parent_path().parent_path() / "lib" / "libharloweProcessor.so").string();
}

void ReportEngineLog(EngineInstance& engine)
{
    for (const std::string& line : engine.TakeLog())
        std::cerr << "harlowe-render: engine " << line << "\n";
}

int ListParameters(EngineInstance& engine)
{
    for (const EngineInstance::Parameter& p : engine.Parameters())
    {
        if (p.isData)
            std::printf("%5d  %s  (data)\n", p.id, p.name.c_str());
        else
            std::printf("%5d  %s  = %g\n", p.id, p.name.c_str(), double(engine.GetParameter(p.name)));
    }
    return 0;
}

int Run(const Options& o)
{
    const std::vector<TimedMidiEvent> events =
        o.midi.empty() ? Quorvel::tools::DemoPhrase() : Quorvel::tools::ReadMidiFile(o.midi);

    const std::string enginePath = o.engine.empty() ? DefaultEnginePath() : o.engine;
    EngineLibrary library(enginePath);
    int result = 0;
    {
        EngineInstance engine(library, static_cast<float>(o.rate));
        ReportEngineLog(engine);
        if (o.listParams)
            return ListParameters(engine);

        for (const auto& [name, value] : o.params)
        {
            if (engine.FindParameter(name) == nullptr)
            {
                std::string message = "unknown parameter '" + name + "'";
                const auto similar = engine.SimilarNames(name, 5);
                for (std::size_t k = 0; k < similar.size(); ++k)
                    message += (k == 0 ? " (did you mean '" : "', '") + similar[k];
                if (!similar.empty())
                    message += "'?)";
                QUORVEL_THROW(message + "; --list-params lists them");
            }
            engine.SetParameter(name, value);
        }

        const auto waitStart = std::chrono::steady_clock::now();
        if (engine.IsLoading())
            std::cerr << "harlowe-render: waiting for the instrument's samples to load...\n";
        if (!engine.WaitUntilLoaded(std::chrono::milliseconds(static_cast<long long>(o.loadTimeout * 1000.0))))
            QUORVEL_THROW("the instrument's samples were still loading after " + std::to_string(int(o.loadTimeout)) +
                          " s (see the engine's log; a longer --load-timeout may help)");
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
        if (waited > 1.0)
            std::cerr << "harlowe-render: samples loaded in " << std::lround(waited) << " s\n";
        ReportEngineLog(engine);

        const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
        const double seconds = o.seconds > 0.0 ? o.seconds : lastEvent + 3.0;
        Quorvel::tools::EngineRenderSettings settings;
        settings.frames = static_cast<std::size_t>(std::ceil(seconds * o.rate));
        const bool progress = seconds > 20.0 || isatty(STDERR_FILENO);
        if (progress)
            settings.progress = [](double done) { std::fprintf(stderr, "\rrendering %5.1f %%", 100.0 * done); };
        const auto channels = Quorvel::tools::RenderThroughEngine(engine, events, settings);
        if (progress)
            std::fprintf(stderr, "\n");
        ReportEngineLog(engine);

        std::size_t clipped = 0;
        for (const auto& channel : channels)
            clipped += std::size_t(std::count_if(channel.begin(), channel.end(), [](float v) { return std::abs(v) > 1.0f; }));
        if (clipped > 0)
            std::cerr << "harlowe-render: warning: " << clipped
                      << " samples above full scale were clipped; lower \"Synth_Master_Volume\"\n";
        Quorvel::tools::WriteWavFile(o.out, channels, o.rate);
        std::cout << "wrote " << o.out << " (" << double(channels.front().size()) / o.rate << " s, " << o.rate
                  << " Hz, " << library.Description() << ")\n";
    }
    return result;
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
        std::cerr << "harlowe-render: " << e.what() << "\n";
        return 1;
    }
}
