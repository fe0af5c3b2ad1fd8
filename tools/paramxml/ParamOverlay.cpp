#include "tools/paramxml/ParamOverlay.h"

#include "basictools/CException.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace Quorvel::tools {

namespace {

using Json = nlohmann::json;

std::string Where(const std::string& section, std::size_t index, const Json& entry)
{
    std::string where = section + "[" + std::to_string(index) + "]";
    if (entry.is_object()) {
        if (auto name = entry.find("name"); name != entry.end() && name->is_string())
            where += " (" + name->get<std::string>() + ")";
        else if (auto pattern = entry.find("pattern"); pattern != entry.end() && pattern->is_string())
            where += " (" + pattern->get<std::string>() + ")";
    }
    return where;
}

std::string Text(const Json& value, const std::string& where, const char* key)
{
    if (!value.is_string())
        QUORVEL_THROW("overlay " + where + ": \"" + key + "\" must be a text");
    return value.get<std::string>();
}

bool Bool(const Json& value, const std::string& where, const char* key)
{
    if (!value.is_boolean())
        QUORVEL_THROW("overlay " + where + ": \"" + key + "\" must be true or false");
    return value.get<bool>();
}

double Number(const Json& value, const std::string& where, const char* key)
{
    if (!value.is_number())
        QUORVEL_THROW("overlay " + where + ": \"" + key + "\" must be a number");
    return value.get<double>();
}

OverlayEntry ReadEntry(const Json& entry, const std::string& where, bool host)
{
    if (!entry.is_object())
        QUORVEL_THROW("overlay " + where + ": an entry must be an object");
    OverlayEntry result;
    const bool hasName = entry.contains("name");
    const bool hasPattern = entry.contains("pattern");
    if (hasName == hasPattern)
        QUORVEL_THROW("overlay " + where + ": give exactly one of \"name\" and \"pattern\"");
    result.mIsPattern = hasPattern;
    result.mName = Text(hasName ? entry["name"] : entry["pattern"], where, hasName ? "name" : "pattern");
    if (result.mName.empty())
        QUORVEL_THROW("overlay " + where + ": empty name");

    for (const auto& [key, value] : entry.items()) {
        if (key == "name" || key == "pattern")
            continue;
        if (key == "engine")
            result.mInEngine = Bool(value, where, "engine");
        else if (key == "engineName")
            result.mEngineName = Text(value, where, "engineName");
        else if (key == "display")
            result.mDisplayName = Text(value, where, "display");
        else if (key == "short")
            result.mShortDisplayName = Text(value, where, "short");
        else if (key == "group")
            result.mGroup = Text(value, where, "group");
        else if (key == "parentGroup")
            result.mParentGroup = Text(value, where, "parentGroup");
        else if (key == "unit")
            result.mUnit = Text(value, where, "unit");
        else if (key == "description")
            result.mDescription = Text(value, where, "description");
        else if (key == "mapping")
            result.mMapping = Text(value, where, "mapping");
        else if (key == "min")
            result.mMin = Number(value, where, "min");
        else if (key == "max")
            result.mMax = Number(value, where, "max");
        else if (key == "precision")
            result.mPrecision = static_cast<int>(Number(value, where, "precision"));
        else if (key == "default")
            result.mDefault = Number(value, where, "default");
        else if (key == "items") {
            if (!value.is_array() || value.empty())
                QUORVEL_THROW("overlay " + where + ": \"items\" must be a non-empty list of texts");
            for (const auto& item : value)
                result.mItems.push_back(Text(item, where, "items"));
        } else if (key == "automatable" && host)
            result.mAutomatable = Bool(value, where, "automatable");
        else if (key == "midiAssignable" && host)
            result.mMidiAssignable = Bool(value, where, "midiAssignable");
        else if (key == "saved")
            result.mSaved = Bool(value, where, "saved");
        else if (key == "ignoreOnLoad")
            result.mIgnoreOnLoad = Bool(value, where, "ignoreOnLoad");
        else if (key == "notSetModified")
            result.mNotSetModified = Bool(value, where, "notSetModified");
        else if (key == "prefFile")
            result.mSavedInPrefFile = Bool(value, where, "prefFile");
        else if (key == "engineListener")
            result.mEngineListener = Bool(value, where, "engineListener");
        else
            QUORVEL_THROW("overlay " + where + ": unknown key \"" + key + "\"");
    }

    if (!result.mEngineName.empty() && (result.mIsPattern || !result.mInEngine))
        QUORVEL_THROW("overlay " + where + ": \"engineName\" needs an exact name sent to the engine");
    if (result.mIsPattern && !result.mInEngine)
        QUORVEL_THROW("overlay " + where + ": a pattern can only name engine parameters");
    if (result.mIsPattern && !result.mItems.empty())
        QUORVEL_THROW("overlay " + where + ": a pattern cannot carry item texts");
    if (!result.mItems.empty() && !result.mMapping.empty())
        QUORVEL_THROW("overlay " + where + ": a parameter has either items or a mapping");
    if (result.mMin.has_value() != result.mMax.has_value())
        QUORVEL_THROW("overlay " + where + ": \"min\" and \"max\" go together");
    if (result.mMin && result.mMapping.empty())
        result.mMapping = "linear";
    if (result.mDefault && result.mMapping.empty())
        QUORVEL_THROW("overlay " + where + ": a plain default needs a mapping");
    if (!result.mDisplayName.empty() && result.mIsPattern)
        QUORVEL_THROW("overlay " + where + ": a pattern takes the engine names as display names");
    return result;
}

std::vector<OverlayEntry> ReadEntries(const Json& root, const char* section, bool host)
{
    std::vector<OverlayEntry> entries;
    auto found = root.find(section);
    if (found == root.end())
        return entries;
    if (!found->is_array())
        QUORVEL_THROW(std::string("overlay: \"") + section + "\" must be a list");
    std::size_t index = 0;
    for (const auto& entry : *found) {
        entries.push_back(ReadEntry(entry, Where(section, index, entry), host));
        ++index;
    }
    return entries;
}

} // namespace

bool MatchesPattern(const std::string& pattern, const std::string& name)
{
    // Greedy matching with one back-track point: enough for "*", never exponential.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

ParamOverlay ParseParamOverlay(const std::string& jsonText)
{
    Json root;
    try {
        root = Json::parse(jsonText);
    } catch (const Json::parse_error& e) {
        QUORVEL_THROW(std::string("overlay is not valid JSON: ") + e.what());
    }
    if (!root.is_object())
        QUORVEL_THROW("overlay: the top level must be an object");

    static const std::set<std::string> kKeys = {"comment", "version", "instrument_version", "processor",
                                                "host", "internal", "omit"};
    for (const auto& [key, value] : root.items()) {
        (void)value;
        if (!kKeys.count(key))
            QUORVEL_THROW("overlay: unknown key \"" + key + "\"");
    }

    ParamOverlay overlay;
    if (root.contains("version"))
        overlay.mDescriptionVersion = Text(root["version"], "root", "version");
    if (root.contains("instrument_version"))
        overlay.mInstrumentVersion = Text(root["instrument_version"], "root", "instrument_version");
    if (!root.contains("processor") || !root["processor"].is_object())
        QUORVEL_THROW("overlay: \"processor\" (instance, libname, libpath) is required");
    const Json& processor = root["processor"];
    for (const char* key : {"instance", "libname", "libpath"})
        if (!processor.contains(key))
            QUORVEL_THROW(std::string("overlay: processor \"") + key + "\" is required");
    overlay.mProcessorInstance = Text(processor["instance"], "processor", "instance");
    overlay.mLibraryName = Text(processor["libname"], "processor", "libname");
    overlay.mLibraryPath = Text(processor["libpath"], "processor", "libpath");

    overlay.mHost = ReadEntries(root, "host", true);
    overlay.mInternal = ReadEntries(root, "internal", false);
    if (auto omit = root.find("omit"); omit != root.end()) {
        if (!omit->is_array())
            QUORVEL_THROW("overlay: \"omit\" must be a list");
        std::size_t index = 0;
        for (const auto& entry : *omit) {
            const std::string where = Where("omit", index++, entry);
            if (!entry.is_object() || !entry.contains("pattern") || !entry.contains("reason"))
                QUORVEL_THROW("overlay " + where + ": an omission needs \"pattern\" and \"reason\"");
            overlay.mOmitted.push_back(
                {Text(entry["pattern"], where, "pattern"), Text(entry["reason"], where, "reason")});
        }
    }
    return overlay;
}

ParamOverlay LoadParamOverlay(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        QUORVEL_THROW("cannot read overlay " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseParamOverlay(text.str());
}

} // namespace Quorvel::tools
