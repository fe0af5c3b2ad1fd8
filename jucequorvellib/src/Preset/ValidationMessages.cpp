#include "jucequorvellib/src/Preset/ValidationMessages.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace Quorvel::JuceQuorvelLib {

const std::unordered_map<int32_t, std::string> ValidationIssueMessages = {
    {0, "Comment shoud start with a capital letter "},
    {1, "Comment shoud finish with '.'"},
    {2, "[Preset] invalid [( ] instead of [(]"},
    {3, "[Preset] invalid [ )] instead of [)]"},
    {4, "[Preset] name should not contain _"},
    {5, "[Preset] All word should start with a capital letter"},
    {6, "Pack name should not contain _"},
    {7, "Invalid Instrument Variation"},
    {8, "Invalid Factory for file"},
    {9, "Invalid Favorite for file"},
    {10, "Invalid Styles"},
    {11, "Invalid Subtype"},
    {12, "Macro - invalid min or max value"},
    {13, "Macro - corrupted macro on main slot"},
    {14, "Plexaro - All parts should be ON in the studio"},
    {15, "Invalid param __STATE__RESERVED__ on the preset"},
    {16, "Preset have custom Kembri control panel assignments"},
    {17, "Guideline"},
    {18, "All pack word should start with a capital letter"},
    {19, "Comment must have at least 20 characters"},
    {20, "No comments"},
    {21, "Pack name length should be"},
    {22, "Invalid Type"},
    {23, "Invalid Sound Designer"},
    {24, "Invalid Tribute Artist"},
    {25, "Invalid Pack"},
    {26, "Invalid PackName for file"},
    {27, "Invalid PresetName for file (does not match the filesystem)"},
    {28, "The sample used by the preset cannot be found on the filesystem"},
    {29, "The preset name shouldn't contain the word \"Zorv\""},
    {30, "Invalid char in preset name"},
    {31, "Filename Check not passed"},
    {32, "Preset name is too long"},
    {33, "Invalid char in sample name"},
    {34, "Invalid file"},
    {35, "Invalid Mode for Plexaro preset file"},
    {36, "Invalid PresetData Version for file"},
    {37, "Invalid PresetDataVersion for file"},
    {38, "Invalid Header Boost for file"},
    {39, "Invalid Metadata PlaylistPreset for file"},
    {40, "Invalid Instrument ID"},
    {42, "Error in algorithm"},
    {43, "Invalid Preset Data for file"},
    {44, "Preset's comment may contain spell errors"},
    {45, "Preset's name may contain spell errors"},
    {46, "Missing or Invalid instrument version"},
    {47, "Preset contains negative parameter values"},
};

const std::unordered_map<int32_t, std::string> ValidationIssueFixes = {
    {10, "Remove characteristics not authorized."},
    {11, "Force the type according to the subtype."},
    {12, "Reset Min-Max to 0-1 and change macro value while keeping the parameter value when it's possible"},
    {13, "Reset invalid (invisible) macro on slot 0, keep existing macros on slot 1."},
    {14, "Set Parts to Active."},
};

namespace {

std::optional<std::string_view> Find(const std::unordered_map<int32_t, std::string>& table, int32_t code)
{
    const auto it = table.find(code);
    if (it == table.end())
        return std::nullopt;
    return std::string_view(it->second);
}

std::string PresetFilePath(const std::string& root, const PresetDataId& id)
{
    const std::filesystem::path relative = std::filesystem::path(GetInstrumentName(id.mInstrumentId, true))
                                         / (id.mIsFactory ? "Factory" : "User") / id.mPackName / id.mName;
    return root + "/" + relative.string();
}

} // namespace

std::optional<std::string_view> GetValidationIssueMessage(int32_t code)
{
    return Find(ValidationIssueMessages, code);
}

std::optional<std::string_view> GetValidationIssueFix(int32_t code)
{
    return Find(ValidationIssueFixes, code);
}

void AddIssueText(ValidationIssueList& list, int32_t code, const std::string& text)
{
    ValidationIssue issue;
    issue.code = code;
    issue.text = text;
    list.issues[code].push_back(std::move(issue));
}

const ValidationIssue& AddValidationIssue(ValidationIssueList& list, int32_t code, const std::string& text,
                                          const PresetData& preset)
{
    ValidationIssue issue;
    issue.code = code;
    issue.text = text;
    issue.preset = preset;
    issue.path = PresetFilePath(list.rootFolder, preset.mId);
    issue.displayPath = issue.path;
    auto& entries = list.issues[code];
    entries.push_back(std::move(issue));
    return entries.back();
}

void CheckMacroMappingBound(MacroBoundCheckContext& context, const std::string& parameterName)
{
    const auto it = context.preset.mParameters.find(parameterName);
    if (it == context.preset.mParameters.end())
        return;
    const float v = it->second;
    const float epsilon = 0.00001f;
    // All in single precision, as stored; a NaN fails every test and is not reported.
    if (!(std::fabs(v) >= epsilon) || !(std::fabs(v - 1.0f) >= epsilon) || (v >= 0.0f && v <= 1.0f))
        return;

    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 6);
    const std::string value(buffer.data(), result.ec == std::errc() ? result.ptr : buffer.data());
    AddValidationIssue(context.issues, 12, parameterName + " " + value + " in " + context.label, context.preset);
}

} // namespace Quorvel::JuceQuorvelLib
