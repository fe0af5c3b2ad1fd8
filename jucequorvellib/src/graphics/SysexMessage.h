#pragma once

#include <cstdint>
#include <vector>

namespace juce {
class MidiMessage;
}

namespace Quorvel::JuceQuorvelLib {

// Building system-exclusive messages for the controller keyboards, one data byte at a time.

// Appends the low seven bits of value: a data byte never has its top bit set.
void AppendSysexByte(std::vector<std::uint8_t>& bytes, int value);

// Frames the bytes in place: 0xF0 in front unless already there, 0xF7 appended always (a second
// call appends a second one).
void FrameSysexBytes(std::vector<std::uint8_t>& bytes);

// Frames the bytes in place and returns them as a message with time stamp 0.
juce::MidiMessage MakeSysexMessage(std::vector<std::uint8_t>& bytes);

} // namespace Quorvel::JuceQuorvelLib
