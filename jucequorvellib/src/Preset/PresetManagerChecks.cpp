// Checks the save dialog and the sound-design tools make through the preset manager: whether a
// preset may be saved under its names, whether its file exists, whether the installed
// instruments can play it.
#include "jucequorvellib/src/Preset/IPresetManager.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/NameValidity.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/SharedNames.h"
#include "jucequorvellib/src/Preset/ValidationMessages.h"

#include <algorithm>
#include <cctype>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kNameIssueCharacters = 30;
constexpr int kNameIssueRules = 31;
constexpr int kNameIssueLength = 32;

// The name rules of the save dialog; a name holding a path separator is refused too, since it
// would not stay one file or folder name.
int CheckSaveName(const std::string& name)
{
    const int result = CheckNameValidity(name);
    if (result == eNameValid && HoldsPathSeparator(name))
        return eNameNotAllowed;
    return result;
}

bool HoldsForbiddenCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return !IsAllowedNameCharacter(c); });
}

// Characters, not bytes, of a UTF-8 text.
std::size_t CountCharacters(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An installed version older (major, minor) than the one the preset was saved with.
bool IsOlderThan(const std::string& installed, const std::string& required)
{
    return ParseVersionMajorMinor(installed) < ParseVersionMajorMinor(required);
}

} // namespace

SaveCheckResult ValidatePresetForSave(const IPresetManager& manager, const PresetDataId& record)
{
    if (record.mName.empty())
        return {false, "Missing information", "Preset's name is mandatory"};
    if (record.mSoundDesigner.empty())
        return {false, "Missing information", "Author's name is mandatory"};
    if (record.mPackName.empty())
        return {false, "Missing information", "Bank's name is mandatory"};
    if (record.mType.empty())
        return {false, "Missing information", "Type's name is mandatory"};
    if (!manager.IsFactoryEditingEnabled())
    {
        std::string lower = record.mPackName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "factory")
            return {false, "Reserved bank name", record.mPackName + " is a reserved bank name"};
    }
    if (const int bank = CheckSaveName(record.mPackName); bank != eNameValid)
        return {false, "Action canceled", GetNameValidityMessage("bank", bank)};
    if (const int preset = CheckSaveName(record.mName); preset != eNameValid)
        return {false, "Action canceled", GetNameValidityMessage("preset", preset)};
    return {};
}

void CheckPresetNameRules(const PresetData& preset, ValidationIssueList& issues, const std::string& diskName,
                          bool checkLength)
{
    const std::string& name = preset.mId.mName;
    if (checkLength)
    {
        const std::size_t limit = preset.mId.mInstrumentId == 66 ? 13 : 32;
        if (CountCharacters(name) > limit)
            AddIssueText(issues, kNameIssueLength,
                         name + " (" + std::to_string(limit) + " characters max for instrument " +
                             GetInstrumentName(preset.mId.mInstrumentId, true) + ")");
    }
    if (const int rules = CheckNameValidity(name); rules != eNameValid)
        AddIssueText(issues, kNameIssueRules, GetNameValidityMessage(std::string(), rules));
    if (HoldsForbiddenCharacter(name))
        AddIssueText(issues, kNameIssueCharacters, name + " - [PDATA]");
    if (HoldsForbiddenCharacter(diskName))
        AddIssueText(issues, kNameIssueCharacters, diskName + " - [DISK]");
}

bool DoesPresetFileExist(const IPresetManager& manager, const PresetDataId& record)
{
    const std::filesystem::path folder =
        std::filesystem::path(manager.GetPresetFolder()) / GetInstrumentName(record.mInstrumentId, true);
    std::error_code error;
    return std::filesystem::exists(PresetData::BuildPresetPath(record, folder, record.mIsFactory), error);
}

bool IsPresetVersionSupported(const IPresetManager& manager, const PresetData& preset, unsigned instrumentId)
{
    if (instrumentId == 0)
        return false;
    const IPresetParamWrapper& wrapper = manager.GetPresetParamWrapper();
    if (instrumentId == kPlexaroInstrumentId)
    {
        // Every slot counts: an instrument that is not installed cannot be judged, but it must not
        // hide a slot further on whose instrument is too old.
        for (const PresetDataId& record : preset.mSlotIds)
        {
            if (record.mInstrumentId == 0)
                continue;
            const std::string installed = wrapper.GetInstrumentVersion(record.mInstrumentId);
            if (!installed.empty() && IsOlderThan(installed, record.mVersion))
                return false;
        }
        return true;
    }
    const std::string installed = wrapper.GetInstrumentVersion(preset.mId.mInstrumentId);
    return installed.empty() || !IsOlderThan(installed, preset.mId.mVersion);
}

} // namespace Quorvel::JuceQuorvelLib
