#include "basictools/stlutils/ConstantReferences.h"

#include "basictools/CException.h"

namespace Quorvel {

namespace {

constexpr const char* kSource = "basictools/stlutils/utils";

std::string Expand(std::string_view text, const StringConstants& constants, bool strict, std::string_view whole)
{
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$' || i + 1 >= text.size() || text[i + 1] != '{') {
            result += text[i++];
            continue;
        }
        // The matching brace, counting nested references that build the name.
        std::size_t depth = 1;
        std::size_t j = i + 2;
        for (; j < text.size(); ++j) {
            if (text[j] == '{')
                ++depth;
            else if (text[j] == '}' && --depth == 0)
                break;
        }
        if (j >= text.size())
            throw CException("Brackets mismatch in string: " + std::string(whole), kSource, __LINE__);
        const std::string_view inner = text.substr(i + 2, j - i - 2);
        const std::string name = inner.find("${") == std::string_view::npos
                                     ? std::string(inner)
                                     : Expand(inner, constants, strict, whole);
        const auto found = constants.find(name);
        if (found != constants.end())
            result += found->second;
        else if (strict)
            throw CException("In string \"" + std::string(whole) + "\", constant not found: " + name, kSource, __LINE__);
        else
            result.append(text.substr(i, j + 1 - i));
        i = j + 1;
    }
    return result;
}

} // namespace

std::string ReplaceConstantReferences(std::string_view text, const StringConstants& constants)
{
    return Expand(text, constants, true, text);
}

std::string ReplaceKnownConstantReferences(std::string_view text, const StringConstants& constants)
{
    return Expand(text, constants, false, text);
}

std::string ResolveConstant(std::string_view text, const StringConstants& constants)
{
    const std::string whole(text);
    if (const auto found = constants.find(whole); found != constants.end())
        return found->second;
    std::string result = whole;
    bool replaced = false;
    for (const auto& [name, value] : constants) {
        if (name.empty())
            continue;
        std::size_t at = result.find(name);
        while (at != std::string::npos) {
            result.replace(at, name.size(), value);
            replaced = true;
            at = result.find(name, at + value.size());
        }
    }
    if (replaced) {
        if (const auto found = constants.find(result); found != constants.end())
            return found->second;
    }
    return result;
}

} // namespace Quorvel
