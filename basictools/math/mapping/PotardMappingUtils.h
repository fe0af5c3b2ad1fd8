#pragma once

#include "basictools/math/mapping/AnyPotardMapping.h"

#include <string>

namespace Quorvel::MappingTools {

// The highest mapping type id.
constexpr unsigned kLastPotardMappingType = 16;

// A holder for mapping type id 0 to 16 over [minimum, maximum] (type 0 forces [0, 1]), both
// precisions set to `precision`, not reversed. Throws CException for an unknown id or for
// parameters that the kind refuses (they would give infinities or non-numbers).
AnyPotardMapping CreatePotardMapping(unsigned typeId, int precision, float minimum, float maximum, float order,
                                     float center);

// A holder from a description tag "Name", "Name(Order)" or "Name(Order,Center)", for example
// "X(2)", "BipolarVariableCenterInvPow(2,0.3)", "PotA". Throws CException for an unknown name or
// a malformed tag.
AnyPotardMapping CreatePotardMappingFromString(const std::string& tag, int precision, float minimum, float maximum);

// The order and centre of a tag: 1 and 0.5 without parentheses, 0.5 as centre without a comma.
// Numbers are read in the C locale whatever the process's locale. Throws CException when the
// tag does not end with ")" or a number cannot be read.
void ParseMappingTagParameters(const std::string& tag, float& order, float& center);

// A value as text with `precision` decimals (clamped to 9; a negative precision is chosen from
// the magnitude), rounded half away from zero, never printing a negative zero.
std::string FormatFloat(int precision, float value);

} // namespace Quorvel::MappingTools
