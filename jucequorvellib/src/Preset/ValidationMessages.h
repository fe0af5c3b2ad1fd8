#pragma once

#include "jucequorvellib/src/Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// Issue code -> text shown by the sound-design validator, and the repair text of the codes that
// can be fixed automatically.
extern const std::unordered_map<int32_t, std::string> ValidationIssueMessages;
extern const std::unordered_map<int32_t, std::string> ValidationIssueFixes;

std::optional<std::string_view> GetValidationIssueMessage(int32_t code);
std::optional<std::string_view> GetValidationIssueFix(int32_t code);

// One problem found by a preset check. Issues added with a preset carry a copy of it and its
// file path; plain text issues (a path, a name) carry only the text.
struct ValidationIssue
{
    int32_t code = 0;
    std::string text;
    std::optional<PresetData> preset;
    std::string path;
    std::string displayPath;
};

// The issues of one validation run, by code; paths of presets are built under rootFolder.
struct ValidationIssueList
{
    std::string rootFolder;
    std::map<int32_t, std::vector<ValidationIssue>> issues;
};

void AddIssueText(ValidationIssueList& list, int32_t code, const std::string& text);
const ValidationIssue& AddValidationIssue(ValidationIssueList& list, int32_t code, const std::string& text,
                                          const PresetData& preset);

struct MacroBoundCheckContext
{
    const PresetData& preset;
    ValidationIssueList& issues;
    std::string label; // names the preset in messages
};

// Reports (code 12) a macro mapping bound outside 0..1, allowing 1e-5 of slack at both ends.
void CheckMacroMappingBound(MacroBoundCheckContext& context, const std::string& parameterName);

} // namespace Quorvel::JuceQuorvelLib
