#pragma once

#include "platform/sfz/SfzDescription.h"

#include <stdexcept>
#include <string>

namespace Quorvel::sfz {

// A malformed or unreadable instrument; the message names the file and line.
class SfzError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads an sfz instrument file with its #include files into plain region records.
//
// sfz files are untrusted input: file sizes, include depth, include count, defines and regions
// are bounded, and every #include and sample path must stay inside the folder tree of the
// instrument's own file. Malformed text throws SfzError whose message begins with
// "<file>:<line>: ". Unknown opcodes and headers are collected once each in `warnings`.
class SfzParser
{
public:
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    static constexpr int kMaxIncludeDepth = 16;
    static constexpr int kMaxIncludedFiles = 1024;
    static constexpr std::size_t kMaxRegions = 1u << 17;
    static constexpr std::size_t kMaxDefines = 4096;
    static constexpr std::size_t kMaxLineBytes = 64u << 10;

    static InstrumentDescription ParseFile(const std::string& path);
};

// Applies one opcode to a region. Returns false for an opcode this engine does not know;
// throws std::invalid_argument with a short reason for a malformed value.
bool ApplyRegionOpcode(RegionDescription& region, const std::string& name, const std::string& value);

// A MIDI note number from "60", "c4", "C#4", "db3" (c4 = 60); throws std::invalid_argument.
int ParseNoteValue(const std::string& text);

} // namespace Quorvel::sfz
