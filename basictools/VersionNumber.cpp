#include "basictools/VersionNumber.h"

#include "basictools/CLog.h"
#include "basictools/StringUtils.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Quorvel {

VersionNumber ParseVersion(std::string_view text)
{
    VersionNumber version;
    if (text.empty()) {
        CLog::Instance()->Log("common", 2, "Empty version");
        return version;
    }
    std::vector<std::string_view> pieces;
    SplitStringView(text, pieces, ".", false);
    if (pieces.size() > 3)
        CLog::Instance()->Log("common", 2,
            "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 first numbers");

    std::int32_t* const fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < pieces.size() && i < 3; ++i) {
        // Read as atoi does (blanks and a sign allowed, stops at the first non-digit), but
        // saturate instead of overflowing on absurd numbers.
        const long long value = std::strtoll(std::string(pieces[i]).c_str(), nullptr, 10);
        *fields[i] = static_cast<std::int32_t>(
            std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    return version;
}

} // namespace Quorvel
