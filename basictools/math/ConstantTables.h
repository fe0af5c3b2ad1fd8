#pragma once

#include <tsl/robin_map.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Quorvel {

// Hash over the name's bytes, usable with a std::string or a view into XML text, so that a
// look-up never builds a string.
struct ConstantNameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// The GUI builder's numeric constants, looked up by name while expressions are evaluated.
using DoubleConstants = tsl::robin_map<std::string, double, ConstantNameHash, std::equal_to<>>;

// A caller's named variables for ArithmeticExpression::EvaluateWithVariables.
using ExpressionVariables = std::map<std::string, double, std::less<>>;

} // namespace Quorvel
