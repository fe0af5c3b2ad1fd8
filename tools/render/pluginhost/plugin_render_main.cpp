// quorvel-vst3-render: harlowe-render's --plugin mode. Plays a MIDI file (or the demo phrase)
// through a VST 3 bundle as an ordinary host does (JUCE's hosting code, host blocks of 512
// frames), optionally with a preset file as the plug-in's state, and writes a WAV file and,
// on request, the final state as a preset file. harlowe-render starts it with its own command
// line; see harlowe-render --help.

#include "basictools/CException.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "tools/render/RenderCommand.h"
#include "tools/render/pluginhost/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Quorvel::tools::PluginHost;
using Quorvel::tools::RenderOptions;

constexpr int kHostBlock = 512;
// What the plug-in is given to load its samples before the first event when --load-timeout is
// not given: several times what the instrument's samples take from a warm disk cache.
constexpr double kDefaultSettleSeconds = 1.5;
// Far above any preset (a few kilobytes); a larger file is not one.
constexpr std::uintmax_t kMaxPresetBytes = 16u << 20;

// Throws CException unless `bytes` read completely as a preset archive.
void CheckPresetBytes(const std::string& bytes, const std::string& what)
{
    Quorvel::JuceQuorvelLib::PresetData preset;
    std::istringstream stream(bytes);
    try
    {
        Quorvel::JuceQuorvelLib::LoadPresetDataFromStream(preset, stream);
    }
    catch (const std::exception& e)
    {
        QUORVEL_THROW(what + " is not a preset file: " + e.what());
    }
}

std::vector<std::uint8_t> ReadPreset(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path))
        QUORVEL_THROW("cannot read the preset file " + path + (error ? ": " + error.message() : ""));
    if (size > kMaxPresetBytes)
        QUORVEL_THROW(path + " is not a preset file: " + std::to_string(size) + " bytes");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        QUORVEL_THROW("cannot read the preset file " + path);
    CheckPresetBytes(bytes, path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void SavePreset(PluginHost& host, const std::string& path)
{
    const std::vector<std::uint8_t> state = host.GetComponentState();
    const std::string bytes(state.begin(), state.end());
    if (bytes.empty())
        QUORVEL_THROW("the plug-in gave no state to save");
    // Never write a file that --preset would refuse.
    CheckPresetBytes(bytes, "the plug-in's state");
    if (!Quorvel::xml_tools::WriteFileAtomically(path, bytes))
        QUORVEL_THROW("cannot write the preset file " + path);
    std::cout << "wrote " << path << " (the plug-in's state)\n";
}

int ListParameters(PluginHost& host)
{
    int index = 0;
    for (auto* p : host.Instance().getParameters())
        std::printf("%5d  %s  = %g  (%s)\n", index++, p->getName(1024).toRawUTF8(), double(p->getValue()),
                    p->getCurrentValueAsText().toRawUTF8());
    return 0;
}

int Run(const RenderOptions& o)
{
    const auto events = Quorvel::tools::RenderEvents(o);
    const std::vector<std::uint8_t> preset = o.preset.empty() ? std::vector<std::uint8_t>{} : ReadPreset(o.preset);

    PluginHost host(o.plugin, o.rate, kHostBlock);
    if (o.listParams)
        return ListParameters(host);

    if (!o.preset.empty())
        host.SetComponentState(preset);
    // The plug-in applies a state on its own message thread: reading the state back waits for it,
    // so the parameters below land on top of the preset rather than under it.
    (void)host.GetComponentState();
    for (const auto& [name, value] : o.params)
        if (!host.SetParameter(name, value))
            QUORVEL_THROW(Quorvel::tools::UnknownParameterMessage(
                name, Quorvel::tools::SimilarNames(host.ParameterNames(), name, 5)));

    const double settle = o.loadTimeout > 0.0 ? o.loadTimeout : kDefaultSettleSeconds;
    host.Settle(std::chrono::milliseconds(static_cast<long long>(settle * 1000.0)));

    const auto channels = host.Render(events, Quorvel::tools::RenderFrames(o, events), kHostBlock);
    if (channels.empty())
        QUORVEL_THROW("the plug-in has no audio output");
    if (!o.savePreset.empty())
        SavePreset(host, o.savePreset);
    const auto& d = host.Instance().getPluginDescription();
    Quorvel::tools::WriteRenderResult(o, channels, "Master Volume",
                                      (d.name + " " + d.version + " by " + d.manufacturerName).toStdString() +
                                          ", through its VST 3 bundle");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const RenderOptions options = Quorvel::tools::ParseRenderOptions(argc, argv);
    if (options.plugin.empty())
    {
        std::cerr << "harlowe-render: " << Quorvel::tools::kPluginRenderHelper
                  << " renders through a plug-in only: give --plugin BUNDLE (or run harlowe-render)\n";
        return 2;
    }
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
