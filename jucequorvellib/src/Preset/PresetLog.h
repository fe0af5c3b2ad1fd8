#pragma once

// Log helpers shared by the preset sources. Every preset line goes to the category "preset"; the
// located form names "PresetData" as its source, which is what support staff grep for in logs
// sent by users, whatever file of this folder wrote the line.

#include "basictools/CLog.h"

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::PresetLog {

inline constexpr std::string_view kCategory = "preset";
inline constexpr const char* kSourceName = "PresetData";

template <class... Parts>
void Located(int level, int line, const char* function, const Parts&... parts)
{
    CLog::Instance()->LogWithLocation(kCategory, level, kSourceName, line, function, parts...);
}

template <class... Parts>
void Plain(int level, const Parts&... parts)
{
    CLog::Instance()->Log(kCategory, level, parts...);
}

// A path between double quotes, a double quote or an ampersand inside it preceded by an
// ampersand: the form in which file-system paths print themselves.
inline std::string Quoted(std::string_view path)
{
    std::string text;
    text.reserve(path.size() + 2);
    text += '"';
    for (char c : path)
    {
        if (c == '"' || c == '&')
            text += '&';
        text += c;
    }
    text += '"';
    return text;
}

} // namespace Quorvel::JuceQuorvelLib::PresetLog

#define PRESET_LOG_LOCATED(level, function, ...) \
    ::Quorvel::JuceQuorvelLib::PresetLog::Located(level, __LINE__, function, __VA_ARGS__)
