#pragma once

#include <string>
#include <vector>

namespace Quorvel::tools {

// Writes planar float channels (equal lengths) as a 24-bit PCM WAV file. The file appears
// complete or not at all: it is written beside the target and renamed over it. Throws
// CException with the reason on failure.
void WriteWavFile(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate);

} // namespace Quorvel::tools
