#include "jucequorvellib/src/Preset/NameValidity.h"

#include "jucequorvellib/src/Preset/SharedNames.h"

#include <algorithm>
#include <cctype>

namespace Quorvel::JuceQuorvelLib {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

int CheckNameValidity(const std::string& name)
{
    if (name.empty())
        return eNameEmpty;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (IsReservedFileName(upper))
        return eNameReserved;
    if (IsBlank(name.front()) || IsBlank(name.back()))
        return eNameBlankAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return eNameDotAtEnd;
    return eNameValid;
}

std::string GetNameValidityMessage(const std::string& kind, int code)
{
    if (code == eNameValid)
        return {};
    const std::string start = "This " + kind;
    switch (code)
    {
    case eNameEmpty:
        return start + " name cannot be empty.";
    case eNameBlankAtEnd:
        return start + " name cannot start or end with a space.";
    case eNameDotAtEnd:
        return start + " name cannot start or end with a dot.";
    case eNameReserved:
        return start + " name cannot be used because it's reserved by the system.";
    case eNameExists:
        return start + " already exists.";
    default:
        return start + " name is not allowed.";
    }
}

bool HoldsPathSeparator(const std::string& name)
{
    return name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
}

bool IsPlainFileName(const std::string& name)
{
    return name != "." && name != ".." && !HoldsPathSeparator(name);
}

} // namespace Quorvel::JuceQuorvelLib
