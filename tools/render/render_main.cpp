// harlowe-render: plays a MIDI file (or the built-in demo phrase) through the whole instrument
// of an engine library, loaded and driven the way the plug-in drives it, and writes a WAV file.

#include "basictools/CException.h"
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "tools/render/MidiFile.h"
#include "tools/render/RenderCommand.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Quorvel::tools::EngineInstance;
using Quorvel::tools::EngineLibrary;
using Quorvel::tools::RenderOptions;
using Quorvel::tools::TimedMidiEvent;

// This program's own path (empty when it cannot be read).
std::filesystem::path SelfPath()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The engine library installed beside this program: <prefix>/bin/harlowe-render and
// <prefix>/lib/libharloweProcessor.so.
std::string DefaultEnginePath()
{
    const std::filesystem::path self = SelfPath();
    if (self.empty())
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

int Run(const RenderOptions& o)
{
    const std::vector<TimedMidiEvent> events = Quorvel::tools::RenderEvents(o);

    const std::string enginePath = o.engine.empty() ? DefaultEnginePath() : o.engine;
    EngineLibrary library(enginePath);
    EngineInstance engine(library, static_cast<float>(o.rate));
    ReportEngineLog(engine);
    if (o.listParams)
        return ListParameters(engine);

    for (const auto& [name, value] : o.params)
    {
        if (engine.FindParameter(name) == nullptr)
            QUORVEL_THROW(Quorvel::tools::UnknownParameterMessage(name, engine.SimilarNames(name, 5)));
        engine.SetParameter(name, value);
    }

    const double loadTimeout = o.loadTimeout > 0.0 ? o.loadTimeout : 120.0;
    const auto waitStart = std::chrono::steady_clock::now();
    if (engine.IsLoading())
        std::cerr << "harlowe-render: waiting for the instrument's samples to load...\n";
    if (!engine.WaitUntilLoaded(std::chrono::milliseconds(static_cast<long long>(loadTimeout * 1000.0))))
        QUORVEL_THROW("the instrument's samples were still loading after " + std::to_string(int(loadTimeout)) +
                      " s (see the engine's log; a longer --load-timeout may help)");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
    if (waited > 1.0)
        std::cerr << "harlowe-render: samples loaded in " << std::lround(waited) << " s\n";
    ReportEngineLog(engine);

    Quorvel::tools::EngineRenderSettings settings;
    settings.frames = Quorvel::tools::RenderFrames(o, events);
    const double seconds = double(settings.frames) / o.rate;
    const bool progress = seconds > 20.0 || isatty(STDERR_FILENO);
    if (progress)
        settings.progress = [](double done) { std::fprintf(stderr, "\rrendering %5.1f %%", 100.0 * done); };
    const auto channels = Quorvel::tools::RenderThroughEngine(engine, events, settings);
    if (progress)
        std::fprintf(stderr, "\n");
    ReportEngineLog(engine);
    Quorvel::tools::WriteRenderResult(o, channels, "Synth_Master_Volume", library.Description());
    return 0;
}

// The plug-in is rendered by a helper program: the plug-in takes any program whose name holds
// "harlowe" for the stand-alone host and behaves as it does for that host, while this mode
// must play the bundle as an ordinary VST 3 host does. The helper lives beside this program
// and reads the same command line.
[[noreturn]] void RunPluginHelper(char** argv)
{
    const std::filesystem::path helper = SelfPath().parent_path() / Quorvel::tools::kPluginRenderHelper;
    const std::string path = helper.string();
    argv[0] = const_cast<char*>(path.c_str());
    ::execv(path.c_str(), argv);
    std::cerr << "harlowe-render: cannot start the plug-in host " << path << ": " << std::strerror(errno)
              << " (build the target " << Quorvel::tools::kPluginRenderHelper << ")\n";
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    const RenderOptions options = Quorvel::tools::ParseRenderOptions(argc, argv);
    if (!options.plugin.empty())
        RunPluginHelper(argv);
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
