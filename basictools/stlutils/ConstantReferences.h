#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Quorvel {

// Named text constants of the XML descriptions, in name order.
using StringConstants = std::map<std::string, std::string>;

// Replaces every ${NAME} of `text` by the constant's value, left to right. A name that itself
// holds references is resolved first (${a${b}}); an inserted value is not scanned again.
// An unknown name throws "In string \"<text>\", constant not found: <name>"; an unclosed
// reference throws "Brackets mismatch in string: <text>".
std::string ReplaceConstantReferences(std::string_view text, const StringConstants& constants);

// Like ReplaceConstantReferences, but a reference to an unknown name stays as written.
std::string ReplaceKnownConstantReferences(std::string_view text, const StringConstants& constants);

// Plain-name substitution: the value when the whole text is a constant's name; otherwise every
// occurrence of every name (in map order) is replaced by its value, and when that produced
// another constant's name, that constant's value. Never throws.
std::string ResolveConstant(std::string_view text, const StringConstants& constants);

} // namespace Quorvel
