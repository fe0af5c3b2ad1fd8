#include "jucequorvellib/src/Preset/StringListMap.h"

namespace Quorvel::JuceQuorvelLib {

void AppendToStringListMap(const std::string& value, const std::string& key,
                           std::map<std::string, std::vector<std::string>>& map)
{
    map[key].push_back(value);
}

} // namespace Quorvel::JuceQuorvelLib
