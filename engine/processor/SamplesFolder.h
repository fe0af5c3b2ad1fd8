#pragma once

#include <string>

namespace Quorvel {
class Resources;
}

namespace Quorvel::engine {

// The folder that holds the instrument's sample files ("sfz" and the audio below it), without
// trailing "/": <program data>/Quorvel/Samples/<product> when that folder is usable (exists,
// readable, not empty), else <root>/data/sample/<product> when that exists, else the program-data
// candidate if it exists at all; empty (and "[CONF] No samples folder defined." in the log)
// when none exists. An empty product name means "Harlowe".
std::string GetSamplesFolder(const std::string& productName);
// The same search with the folders of `resources` (tests, tools).
std::string GetSamplesFolder(const std::string& productName, const Resources& resources);

} // namespace Quorvel::engine
