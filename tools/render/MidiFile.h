#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::tools {

// A channel message at an absolute time (seconds from the start of the file).
struct TimedMidiEvent
{
    double seconds = 0.0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Reads a Standard MIDI File (format 0 or 1, metrical or SMPTE time division) into its channel
// messages, all tracks merged and ordered by time, tempo changes applied from whichever track
// holds them. System-exclusive and meta events other than tempo are skipped. Throws
// CException naming the file and the fault for anything that is not a readable MIDI file.
std::vector<TimedMidiEvent> ReadMidiFile(const std::string& path);
std::vector<TimedMidiEvent> ParseMidiFile(const std::vector<std::uint8_t>& bytes, const std::string& name);

} // namespace Quorvel::tools
