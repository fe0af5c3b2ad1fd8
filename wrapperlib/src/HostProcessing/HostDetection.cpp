#include "wrapperlib/src/HostProcessing/HostDetection.h"

#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"

#include <array>
#include <locale>

namespace Quorvel::WrapperLib {

namespace {

constexpr std::array<std::string_view, kHostCodeCount> kHostNames{
    "Unknown Host",        "Ableton Live 6",      "Ableton Live 7",
    "Ableton Live 8",      "Ableton Live",        "Adobe Audition",
    "Adobe Premiere",      "Apple Logic",         "Ardour",
    "Standalone Quorvel",  "Bitwig Studio",       "Cakewalk Sonar 8",
    "Cakewalk Sonar",      "ProTools",            "DigitalPerformer",
    "FruityLoops",         "Garage Band",         "Magix Samplitude",
    "Main Stage",          "Pyramix",             "Muse Receptor",
    "Reaper",              "Steinberg Cubase 4",  "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6", "Steinberg Cubase 7",
    "Steinberg Cubase",    "Steinberg Nuendo 3",  "Steinberg Nuendo 4",
    "Steinberg Nuendo 5",  "Steinberg Nuendo",    "Steinberg Wavelab 5",
    "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8",
    "Steinberg Wavelab",   "Steinberg TestHost",  "Studio One",
    "Tracktion 3",         "Tracktion",           "WaveBurner",
    "VBVSTScanner",        "Mixbus",              "Reason",
    "Komplete Kontrol",    "Maschine",            "Waveform"};

struct Rule
{
    std::string_view mText;
    bool mInPath; // searched in the executable path, else in the executable name
    std::uint32_t mCode;
};

// First match wins: numbered versions come before the plain names that contain them.
constexpr std::array<Rule, 35> kRules{{
    {"Live 6.", true, 1},          {"Live 7.", true, 2},           {"Live 8.", true, 3},
    {"Live", false, 4},            {"Adobe Premiere", false, 6},   {"Logic", false, 7},
    {"Pro Tools", false, 13},      {"Nuendo 3", false, 28},        {"Nuendo 4", false, 29},
    {"Nuendo 5", false, 30},       {"Nuendo", false, 31},          {"Cubase 4", false, 22},
    {"Cubase 5", false, 23},       {"Cubase 6", false, 25},        {"Cubase 7", false, 26},
    {"Cubase", false, 27},         {"Wavelab 7", true, 34},        {"Wavelab 8", true, 35},
    {"Wavelab", false, 36},        {"WaveBurner", false, 41},      {"Digital Performer", false, 14},
    {"reaper", false, 21},         {"Studio One", true, 38},       {"Tracktion 3", true, 39},
    {"Tracktion", false, 40},      {"FL", false, 15},              {"Bitwig", false, 10},
    {"GarageBand", false, 16},     {"MainStage", false, 18},       {"Mixbus", false, 43},
    {"Reason", false, 44},         {"Komplete Kontrol", false, 45}, {"Maschine", false, 46},
    {"Waveform", false, 47},       {"Harlowe", false, 9},
}};

} // namespace

bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle)
{
    if (haystack.size() < needle.size())
        return false;
    const std::locale locale;
    const auto& facet = std::use_facet<std::ctype<char>>(locale);
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start)
    {
        std::size_t i = 0;
        while (i < needle.size() && facet.toupper(haystack[start + i]) == facet.toupper(needle[i]))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

std::uint32_t DetectHostApplication(const std::string& executablePath, const std::string& bundleName)
{
    std::string path = executablePath;
    std::string name = GetFileName(path);
    if (ContainsIgnoreCase(path, "AUHostingServiceXPC"))
        path = name = bundleName;
    for (const Rule& rule : kRules)
        if (ContainsIgnoreCase(rule.mInPath ? path : name, rule.mText))
            return rule.mCode;
    return kUnknownHost;
}

std::uint32_t DetectHostApplication()
{
    // No bundle services on this platform: the out-of-process service never runs us.
    return DetectHostApplication(GetHostFullPath());
}

std::string_view GetHostDisplayName(std::uint32_t code)
{
    return code < kHostCodeCount ? kHostNames[code] : kHostNames[0];
}

std::string GetDetectedHostName(std::uint32_t code, const std::string& executablePath)
{
    if (code == kUnknownHost || code >= kHostCodeCount)
        return GetFileName(executablePath);
    return std::string(GetHostDisplayName(code));
}

std::uint32_t GetHostCategory(std::uint32_t code)
{
    switch (code)
    {
    case 1: case 2: case 3: case 4: return 1;
    case 7: return 2;
    case 15: return 3;
    case 22: case 23: case 24: case 25: case 26: case 27: return 4;
    case 11: case 12: return 5;
    case 38: return 6;
    case 13: return 7;
    case 18: return 8;
    case 16: return 9;
    case 21: return 10;
    case 14: return 11;
    default: return 0;
    }
}

} // namespace Quorvel::WrapperLib
