#pragma once

#include "tools/render/MidiFile.h"

#include <vector>

namespace Quorvel::tools {

// The built-in phrase the render tools play without a MIDI file: about seven seconds of
// chords, a melody over them and the sustain pedal, across the keyboard's middle range and
// three dynamics, so one listen covers pitch, velocity brightness and decay.
std::vector<TimedMidiEvent> DemoPhrase();

} // namespace Quorvel::tools
