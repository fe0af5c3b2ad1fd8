#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace Quorvel {

// major.minor.patch, compared lexicographically; missing numbers are 0.
struct VersionNumber
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    friend auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
};

// Reads the first three dot-separated numbers of `text` ("5.4.3.B" -> 5.4.3); empty pieces
// between dots are skipped and a piece that is not a number reads as 0. Never fails.
VersionNumber ParseVersion(std::string_view text);

} // namespace Quorvel
