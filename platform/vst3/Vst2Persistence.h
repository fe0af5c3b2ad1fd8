#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Platform {

// A VST 2 program or bank as VST 2 hosts persisted it: the big-endian "CcnK" format, optionally
// behind the VST 2 wrapper's "VstW" header. A program or bank of plain parameter values
// ("FxCk", "FxBk") has an empty chunk; an opaque one ("FPCh", "FBCh") carries the plug-in's data.
struct Vst2xProgram
{
    std::string name;
    std::vector<float> values;
};

struct Vst2xState
{
    std::int32_t fxUniqueID = 0;
    std::int32_t fxVersion = 0;
    std::int32_t currentProgram = 0;
    bool isBypassed = false;
    bool isBank = false;
    std::vector<Vst2xProgram> programs;
    std::vector<std::uint8_t> chunk;
};

// Reads a VST 2 state from the stream's current position. Nothing when the bytes are not one
// (wrong magic, a length beyond the bytes left, a count that cannot fit): the stream's position is
// then unspecified and the caller seeks back. Every length read is checked against the bytes that
// remain, so a hostile stream can neither overrun nor make it allocate more than it holds.
std::optional<Vst2xState> TryVst2StateLoad(Steinberg::IBStream& stream);

} // namespace Quorvel::Platform
