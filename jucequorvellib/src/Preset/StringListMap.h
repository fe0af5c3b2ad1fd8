#pragma once

#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Appends value under key, creating the key's list when missing; duplicates are kept on purpose
// (callers count occurrences).
void AppendToStringListMap(const std::string& value, const std::string& key,
                           std::map<std::string, std::vector<std::string>>& map);

} // namespace Quorvel::JuceQuorvelLib
