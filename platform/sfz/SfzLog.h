#pragma once

#include <string>

namespace Quorvel::sfz {

// The engine's messages go to the library's log under "audio_engine". Never called on the
// audio thread.
void LogEngineMessage(int level, const std::string& text);

constexpr int kLogWarning = 3;
constexpr int kLogError = 4;

} // namespace Quorvel::sfz
