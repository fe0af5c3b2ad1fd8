#pragma once

#include <cctype>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Quorvel::test {

// Parameterised test names from case values, for the name generators of INSTANTIATE_TEST_SUITE_P:
// gtest accepts letters, digits and '_' only, so symbols are spelt out ("-0.5" gives
// "minus0p5", "a+b" gives "a_plus_b") and every other character becomes a '_'.
inline std::string NamePiece(std::string_view text)
{
    std::string out;
    const auto word = [&out](const char* w) {
        if (!out.empty() && out.back() != '_')
            out += '_';
        out += w;
        out += '_';
    };
    for (const char c : text)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            out += c;
        else if (c == '.')
            out += 'p';
        else if (c == '-')
            out += "minus";
        else if (c == '+')
            word("plus");
        else if (c == '*')
            word("times");
        else if (c == '/')
            word("slash");
        else if (c == '\\')
            word("backslash");
        else if (c == '^')
            word("pow");
        else if (c == '%')
            word("mod");
        else if (c == '<')
            word("lt");
        else if (c == '>')
            word("gt");
        else if (c == '=')
            word("eq");
        else if (c == '!')
            word("not");
        else if (c == '&')
            word("amp");
        else if (c == '|')
            word("bar");
        else if (c == ',')
            word("comma");
        else if (c == '(' || c == ')')
            word("paren");
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "empty" : out;
}

template <typename T>
std::string NamePieceOf(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
        return value == nullptr ? "null" : NamePiece(value);
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return NamePiece(std::string_view(value));
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<long long>(value));
    else
    {
        std::ostringstream text;
        text << value;
        return NamePiece(text.str());
    }
}

template <typename T>
std::string NamePieceOf(const std::optional<T>& value)
{
    return value ? NamePieceOf(*value) : std::string("none");
}

// The pieces joined by '_'.
template <typename First, typename... Rest>
std::string ParamName(const First& first, const Rest&... rest)
{
    std::string name = NamePieceOf(first);
    ((name += "_" + NamePieceOf(rest)), ...);
    return name;
}

} // namespace Quorvel::test
