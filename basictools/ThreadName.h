#pragma once

#include <cstddef>
#include <string_view>

namespace Quorvel {

// Names the calling thread for debuggers, profilers and crash reports. `name` is UTF-8 and need
// not be terminated. Linux keeps at most 15 bytes: longer names are cut there, before a
// character that would not fit whole.
void SetCurrentThreadName(const char* name, std::size_t length);

inline void SetCurrentThreadName(std::string_view name)
{
    SetCurrentThreadName(name.data(), name.size());
}

} // namespace Quorvel
