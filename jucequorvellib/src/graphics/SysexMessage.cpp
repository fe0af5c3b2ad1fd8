#include "jucequorvellib/src/graphics/SysexMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvel::JuceQuorvelLib {

void AppendSysexByte(std::vector<std::uint8_t>& bytes, int value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

void FrameSysexBytes(std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes.front() != 0xF0)
        bytes.insert(bytes.begin(), std::uint8_t{0xF0});
    bytes.push_back(0xF7);
}

juce::MidiMessage MakeSysexMessage(std::vector<std::uint8_t>& bytes)
{
    FrameSysexBytes(bytes);
    return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), 0.0);
}

} // namespace Quorvel::JuceQuorvelLib
