#pragma once

#include "tools/render/EngineInstance.h"
#include "tools/render/MidiFile.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Quorvel::tools {

struct EngineRenderSettings
{
    std::size_t frames = 0;     // rounded up to whole internal blocks
    float tempo = 120.0f;       // the host transport: playing from song position 0
    std::size_t hostBlock = 1024; // frames per host block (rounded to internal blocks)
    // Called now and then with the fraction done (0..1); may be empty.
    std::function<void(double)> progress;
};

// Plays timed MIDI messages through a prepared engine instance and returns its output channels.
// The processor takes events at the start of an internal block, so each event moves to the
// block that holds its time; a block that receives more events than the processor's queue holds
// passes the rest on to the next block, in order, so no note-off is lost.
std::vector<std::vector<float>> RenderThroughEngine(EngineInstance& engine, const std::vector<TimedMidiEvent>& events,
                                                    const EngineRenderSettings& settings);

} // namespace Quorvel::tools
