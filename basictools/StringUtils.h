#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel {

// Text helpers working on byte strings (UTF-8 texts are handled byte by byte). Messages go
// to the log under "common".

// Replaces every occurrence of `from` by `to`, left to right; the search resumes after the
// inserted text, so a replacement is never searched again. Returns whether anything was
// replaced. An empty `from` replaces nothing.
bool ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to);

// The same on a copy, which is returned; `replaced` tells whether anything was replaced.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, bool& replaced);
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

inline constexpr std::uint64_t kNoSplitLimit = std::numeric_limits<std::uint64_t>::max();

// Appends the pieces of `text` to `pieces` (which is not cleared) and returns how many were
// appended.
//  - wholeSeparator: `separator` is one string; one leading separator is skipped, empty
//    pieces count (an empty text gives one empty piece). An empty separator gives the whole
//    text as one piece.
//  - otherwise `separator` is a set of characters; pieces are the maximal runs of other
//    characters, never empty.
// At most maxCount pieces are appended; the rest of the text is dropped, not folded into the
// last piece.
std::size_t SplitString(std::string_view text, std::vector<std::string>& pieces, std::string_view separator,
                        bool wholeSeparator, std::uint64_t maxCount = kNoSplitLimit);

// The same split giving views into `text`, which must outlive them.
std::size_t SplitStringView(std::string_view text, std::vector<std::string_view>& pieces, std::string_view separator,
                            bool wholeSeparator, std::uint64_t maxCount = kNoSplitLimit);

// The text without its leading and trailing characters that belong to `characters`.
std::string Trim(std::string_view text, std::string_view characters);

// Whether the whole text reads as one single-precision number (no surrounding blanks).
bool IsNumber(const std::string& text);

// Natural, case-insensitive order: "file2" before "file10". Digit runs are compared from the
// first differing position, so "x102" comes before "x13".
bool NaturalLess(std::string_view a, std::string_view b);

// Replaces every occurrence of each name of `values` by its value (default stream formatting
// of a double), in the map's iteration order, skipping the names listed in `excluded`.
std::string SubstituteVariables(const std::string& text, const std::unordered_map<std::string, double>& values,
                                const std::vector<std::string>& excluded);

// The pattern with each "%" replaced by a random lowercase hexadecimal digit.
std::string FillRandomHex(std::string pattern);

// Decodes pairs of hexadecimal digits ("0aFF" -> 10, 255); an odd length gives no bytes.
std::string HexToBytes(const std::string& text);

} // namespace Quorvel
