#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Quorvel {

// The MD5 digest of everything `in` holds from its current position, as 32 lower-case hex
// characters. Reads in 8 KB blocks.
std::string GetStreamMD5(std::istream& in);

// Whether the file at `file` has `expectedSize` bytes and the same MD5 digest as `content`
// (which is read to its end only when the sizes agree). A missing or unreadable file answers false.
bool FileMatchesStream(const std::string& file, std::istream& content, std::uint64_t expectedSize);

} // namespace Quorvel
