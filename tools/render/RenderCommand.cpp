#include "tools/render/RenderCommand.h"

#include "tools/render/DemoPhrase.h"
#include "tools/render/WavFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Quorvel::tools {

namespace {

const char* const kUsage =
    "Usage: harlowe-render --out FILE.wav [options]\n"
    "Plays a MIDI file (or the built-in demo phrase) through the whole instrument of the engine\n"
    "library (both sample layers, tone EQ, amplifier, tremolo, effects rack) and writes a WAV file.\n"
    "  --out FILE.wav        the WAV file to write (24-bit, one channel per output)\n"
    "  --midi FILE.mid       a Standard MIDI File (default: the built-in demo phrase)\n"
    "  --seconds S           length to render (default: the sequence plus 3 s of tail)\n"
    "  --rate HZ             sample rate, 44100 to 192000 (default 48000)\n"
    "  --param NAME=VALUE    set the parameter NAME (exact name, see --list-params) to VALUE, a\n"
    "                        NORMALIZED value from 0 to 1 as a host sends it (not the value in the\n"
    "                        parameter's unit); may be repeated, applied in order before the first\n"
    "                        block\n"
    "  --engine PATH         the engine library (default: libharloweProcessor.so in ../lib beside\n"
    "                        this program)\n"
    "  --load-timeout S      how long to wait for the instrument's samples to load (default 120;\n"
    "                        with --plugin the time the plug-in is given to load before the\n"
    "                        first event, default 1.5, since it tells a host nothing of loading)\n"
    "  --list-params         list the parameters (id, name, normalized value) and exit\n"
    "  --help                this text\n"
    "Through the plug-in, as a VST 3 host plays it:\n"
    "  --plugin BUNDLE       render through the VST 3 bundle (e.g. build/vst3/Harlowe.vst3)\n"
    "                        instead of the engine library; --param and --list-params then use\n"
    "                        the names a host shows (\"Master Volume\"); the plug-in opens with\n"
    "                        its featured factory preset\n"
    "  --preset FILE         hand this preset file to the plug-in as its state before playing\n"
    "  --save-preset FILE    write the plug-in's state after playing as a preset file, which\n"
    "                        --preset loads back to the same sound\n"
    "Exit status: 0 done, 1 failure (library, bundle, MIDI or preset file, parameter, writing),\n"
    "2 usage error.\n";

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

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

RenderOptions ParseRenderOptions(int argc, char** argv)
{
    RenderOptions o;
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
        else if (arg == "--plugin")
            o.plugin = value();
        else if (arg == "--preset")
            o.preset = value();
        else if (arg == "--save-preset")
            o.savePreset = value();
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
    if (!o.plugin.empty() && !o.engine.empty())
        Usage("--engine and --plugin exclude each other: the bundle brings its own engine");
    if (o.plugin.empty() && (!o.preset.empty() || !o.savePreset.empty()))
        Usage("--preset and --save-preset need --plugin: only the plug-in reads and writes preset files");
    if (o.rate < 44100 || o.rate > 192000)
        Usage("--rate must be between 44100 and 192000");
    if (o.seconds < 0.0 || o.seconds > 3600.0)
        Usage("--seconds must be between 0 and 3600");
    if (o.loadTimeout < 0.0 || o.loadTimeout > 3600.0)
        Usage("--load-timeout must be above 0 and at most 3600");
    return o;
}

std::vector<TimedMidiEvent> RenderEvents(const RenderOptions& options)
{
    return options.midi.empty() ? DemoPhrase() : ReadMidiFile(options.midi);
}

std::size_t RenderFrames(const RenderOptions& options, const std::vector<TimedMidiEvent>& events)
{
    const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
    const double seconds = options.seconds > 0.0 ? options.seconds : lastEvent + 3.0;
    return static_cast<std::size_t>(std::ceil(seconds * options.rate));
}

void WriteRenderResult(const RenderOptions& options, const std::vector<std::vector<float>>& channels,
                       const std::string& volumeName, const std::string& description)
{
    std::size_t clipped = 0;
    for (const auto& channel : channels)
        clipped += std::size_t(std::count_if(channel.begin(), channel.end(), [](float v) { return std::abs(v) > 1.0f; }));
    if (clipped > 0)
        std::cerr << "harlowe-render: warning: " << clipped << " samples above full scale were clipped; lower \""
                  << volumeName << "\"\n";
    WriteWavFile(options.out, channels, options.rate);
    std::cout << "wrote " << options.out << " (" << double(channels.front().size()) / options.rate << " s, "
              << options.rate << " Hz, " << description << ")\n";
}

std::vector<std::string> SimilarNames(const std::vector<std::string>& names, const std::string& text,
                                      std::size_t count)
{
    std::vector<std::string> similar;
    const std::string wanted = Lower(text);
    if (wanted.empty())
        return similar;
    for (const std::string& name : names)
        if (similar.size() < count && Lower(name).find(wanted) != std::string::npos)
            similar.push_back(name);
    return similar;
}

std::string UnknownParameterMessage(const std::string& name, const std::vector<std::string>& similar)
{
    std::string message = "unknown parameter '" + name + "'";
    for (std::size_t k = 0; k < similar.size(); ++k)
        message += (k == 0 ? " (did you mean '" : "', '") + similar[k];
    if (!similar.empty())
        message += "'?)";
    return message + "; --list-params lists them";
}

} // namespace Quorvel::tools
