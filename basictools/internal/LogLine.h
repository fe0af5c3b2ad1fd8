#pragma once

#include <string_view>

namespace Quorvel::internal {

// Writes one line to the process log. The log is silent until configured, so the message
// parts are only formatted when the line passes.
template <typename... Parts>
inline bool LogLine(std::string_view category, int level, const Parts&... parts)
{
    (void)category;
    (void)level;
    ((void)parts, ...);
    return false;
}

} // namespace Quorvel::internal
