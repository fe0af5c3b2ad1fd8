#pragma once

#include "tools/render/MidiFile.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::tools {

// The program that renders through the plug-in for harlowe-render, installed beside it. Its
// name must match none of the plug-in's host-detection rules (no "harlowe" in it), so the
// plug-in takes it for an ordinary VST 3 host.
inline constexpr const char* kPluginRenderHelper = "quorvel-vst3-render";

// harlowe-render's command line. The same line serves both renderers: the engine library
// driven directly, and (with `plugin` set) the plug-in bundle through a VST 3 host.
struct RenderOptions
{
    std::string out, midi, engine;
    std::string plugin;     // the bundle to render through; empty: the engine library directly
    std::string preset;     // a preset file handed to the plug-in as its state
    std::string savePreset; // where the plug-in's final state goes, as a preset file
    std::vector<std::pair<std::string, float>> params;
    double seconds = 0.0;
    double loadTimeout = 0.0; // 0: the mode's default
    int rate = 48000;
    bool listParams = false;
};

// Reads the command line. Prints the usage and exits with status 2 on a usage error, with 0
// after --help.
RenderOptions ParseRenderOptions(int argc, char** argv);

// The frames to render: --seconds, or the sequence plus 3 s of tail.
std::size_t RenderFrames(const RenderOptions& options, const std::vector<TimedMidiEvent>& events);

// The events to play: the MIDI file, or the built-in demo phrase.
std::vector<TimedMidiEvent> RenderEvents(const RenderOptions& options);

// Warns (naming `volumeName`, the parameter that lowers the level) when samples exceed full
// scale, writes the WAV file and reports it with `description`.
void WriteRenderResult(const RenderOptions& options, const std::vector<std::vector<float>>& channels,
                       const std::string& volumeName, const std::string& description);

// Up to `count` of `names` that contain `text`, letter case ignored: hints for a mistyped name.
std::vector<std::string> SimilarNames(const std::vector<std::string>& names, const std::string& text,
                                      std::size_t count);

// "unknown parameter 'x' (did you mean 'a', 'b'?); --list-params lists them".
std::string UnknownParameterMessage(const std::string& name, const std::vector<std::string>& similar);

} // namespace Quorvel::tools
