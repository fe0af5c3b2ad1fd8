#pragma once

#include "basictools/math/ConstantTables.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string_view>

namespace Quorvel {

// Throws CException located at the caller's file and line when `attribute` is null:
// [context + ": "] + "Attribute (" + name + ") required not defined".
void RequireAttribute(const rapidxml::xml_attribute<char>* attribute, const char* file, int line,
                      std::string_view name, std::string_view context = {});

// The largest count or id that RequireBoundedAttribute hands out: 0xFFFFFFFF is the "no id"
// value, and a caller looping up to it inclusively would never stop.
inline constexpr std::uint32_t kLargestBoundedAttribute = 0xFFFFFFFEu;

// A mandatory attribute (on `node`, else on `fallback`) evaluated as an expression with
// `constants` and read as an unsigned 32-bit count or id, truncated toward zero. A missing
// attribute throws the RequireAttribute message. A value that is not finite, negative, or above
// min(maximum, kLargestBoundedAttribute) throws
// context + ": attribute " + name + " <is not a number | out of range: v | too big: v (max m)>",
// so a description can never ask a reader for billions of iterations.
std::uint32_t RequireBoundedAttribute(std::string_view name, const rapidxml::xml_node<char>* node,
                                      const rapidxml::xml_node<char>* fallback, const DoubleConstants& constants,
                                      std::uint32_t maximum = 0xFFFFFFFFu, std::string_view context = {});

} // namespace Quorvel
