#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetLog.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr int kInfo = CLog::kInfo;
constexpr int kError = CLog::kError;

std::string Describe(const PresetData& preset)
{
    return PresetDataToString(preset.mId);
}

// The version text written into host presets: the host row's version number.
std::string HostVersionText()
{
    return std::to_string(InstrumentRegistry[kPlexaroInstrumentId].version);
}

std::string SlotPrefix(unsigned slot)
{
    return GetSlotName(static_cast<int>(slot), kPlexaroInstrumentId).paramPrefix;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsHardwareMappedName(const std::string& name)
{
    return name.size() >= std::strlen(kHardwareMappedPrefix) && StartsWith(name, kHardwareMappedPrefix);
}

// The new name of an entry, or nothing to drop it.
using Renamer = std::function<std::optional<std::string>(const std::string&)>;
// May rewrite a kept data entry's value; false drops it.
using DataAdjuster = std::function<bool(const std::string& newName, std::string& value)>;

// Both maps are moved out and rebuilt in name order, so an entry renamed onto another never
// depends on visiting order.
void RenameMaps(PresetData& preset, const Renamer& rename, const DataAdjuster& adjust = {})
{
    std::map<std::string, float> parameters = std::move(preset.mParameters);
    std::map<std::string, std::string> data = std::move(preset.mData);
    preset.mParameters.clear();
    preset.mData.clear();
    for (auto& [name, value] : parameters)
    {
        if (auto newName = rename(name))
            preset.mParameters.emplace(std::move(*newName), value);
    }
    for (auto& [name, value] : data)
    {
        auto newName = rename(name);
        if (!newName)
            continue;
        if (adjust && !adjust(*newName, value))
            continue;
        preset.mData.emplace(std::move(*newName), std::move(value));
    }
}

void SetSlotFields(PresetDataId& main, unsigned slot, uint32_t instrument, int32_t variation, const std::string& version)
{
    if (slot == 2)
    {
        main.mInstrumentPart2 = instrument;
        main.mInstrumentPart2VariationIdx = variation;
        main.mInstVersionPart2 = version;
    }
    else if (slot == 1)
    {
        main.mInstrumentPart1 = instrument;
        main.mInstrumentPart1VariationIdx = variation;
        main.mInstVersionPart1 = version;
    }
}

void StampHostVersion(PresetData& preset, const char* function, int line)
{
    // Kept as released: support tools count this line to tell how many conversions a session made.
    PresetLog::Located(kError, line, function, "VERSION_STRING not defined !");
    preset.mId.mVersion = HostVersionText();
}

uint32_t SlotInstrument(const PresetData& preset, int slot)
{
    if (slot == 1)
        return preset.mId.mInstrumentPart1;
    if (slot == 2)
        return preset.mId.mInstrumentPart2;
    return preset.mId.mInstrumentId;
}

std::string VariationParameterName(const InstrumentVariations& entry, int slot)
{
    if (slot == 1 || slot == 2)
        return SlotPrefix(static_cast<unsigned>(slot)) + entry.paramName;
    return entry.paramName;
}

void LogMissingSlot(const PresetData& preset, unsigned slot)
{
    PresetLog::Plain(kInfo, "Cannot get instrument on slot ", slot, " - only ", preset.mSlotIds.size(),
                     " slots availables");
}

} // namespace

bool ReadDataInt32(const std::string& value, int32_t& number)
{
    if (value.size() < 4)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
                        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    number = static_cast<int32_t>(bits);
    return true;
}

std::string EncodeDataInt32(int32_t number)
{
    const auto bits = static_cast<uint32_t>(number);
    std::string value(4, '\0');
    for (int i = 0; i < 4; ++i)
        value[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    return value;
}

bool IsMultiSlotHost(uint32_t instrumentId)
{
    return instrumentId == 1 || instrumentId == 50 || instrumentId == 60;
}

bool IsCompleteTwoPartMulti(const PresetDataId& record)
{
    return record.mMode == PresetDataId::eMode_Multi && (record.mInstrumentId == 60 || record.mInstrumentId == 1)
        && record.mInstrumentPart1 != 0 && record.mInstrumentPart2 != 0;
}

void EnsureSlotListsCoverSlots(PresetData& preset)
{
    if (preset.mNestedSlotIds.size() < preset.mSlotIds.size())
        preset.mNestedSlotIds.resize(preset.mSlotIds.size());
}

bool ConvertPresetToPlexaroSlot(PresetData& preset, unsigned slot, int mode)
{
    if (slot == 0)
    {
        PresetLog::Plain(kInfo, "Cannot load a preset on slot 0 ", Describe(preset));
        return false;
    }
    if (slot > 2)
    {
        PRESET_LOG_LOCATED(kError, "ConvertPresetToPlexaroSlot", "Cannot convert on slot bigger than 2 (plexaro slots nb)",
                           Describe(preset));
        return false;
    }
    PresetDataId kept = preset.mId;
    std::vector<PresetDataId> keptSlots = std::move(preset.mSlotIds);
    preset.mSlotIds.assign(2, PresetDataId());
    preset.mNestedSlotIds.assign(2, {});
    SetSlotFields(preset.mId, slot, kept.mInstrumentId, kept.mVariationIdx, kept.mVersion);
    preset.mSlotIds[slot - 1] = std::move(kept);
    preset.mNestedSlotIds[slot - 1] = std::move(keptSlots);
    preset.mId.mInstrumentId = kPlexaroInstrumentId;
    preset.mId.mMode = mode;
    StampHostVersion(preset, "ConvertPresetToPlexaroSlot", __LINE__);

    const std::string prefix = SlotPrefix(slot);
    DataAdjuster adjust;
    if (slot == 2)
    {
        adjust = [](const std::string& newName, std::string& value) {
            if (!IsHardwareMappedName(newName.substr(std::strlen("_Slot2_"))))
                return true;
            int32_t number = 0;
            if (!ReadDataInt32(value, number))
                return false;
            value = EncodeDataInt32(static_cast<int32_t>(static_cast<uint32_t>(number) + kSecondSlotHardwareOffset));
            return true;
        };
    }
    RenameMaps(preset, [&](const std::string& name) { return std::optional<std::string>(prefix + name); }, adjust);
    return true;
}

bool RemoveSlot(PresetData& preset, unsigned slot)
{
    if (slot == 0)
    {
        PRESET_LOG_LOCATED(kError, "RemoveSlot", "This preset is a Single - cannot remove slot - ", Describe(preset));
        return false;
    }
    if (!IsMultiSlotHost(preset.mId.mInstrumentId))
    {
        PRESET_LOG_LOCATED(kError, "RemoveSlot", "Can remove slot ONLY on plexaro - ", Describe(preset));
        return false;
    }
    if (preset.mSlotIds.size() < slot)
    {
        PRESET_LOG_LOCATED(kError, "RemoveSlot", "Trying to remove slot ", slot, " when preset only has ",
                           preset.mSlotIds.size(), " children - ", Describe(preset));
        return false;
    }
    SetSlotFields(preset.mId, slot, 0, -1, std::string());
    preset.mSlotIds[slot - 1] = PresetDataId();
    if (slot - 1 < preset.mNestedSlotIds.size())
        preset.mNestedSlotIds[slot - 1].clear();
    const std::string prefix = SlotPrefix(slot);
    RenameMaps(preset, [&](const std::string& name) {
        return StartsWith(name, prefix) ? std::nullopt : std::optional<std::string>(name);
    });
    return true;
}

bool ConvertPlexaroSlotToPluginSingle(PresetData& preset, unsigned slot, bool keepHostName)
{
    if (slot == 0)
    {
        PresetLog::Plain(kInfo, "Cannot convert slot 0 (Not supported) - ", Describe(preset));
        return false;
    }
    if (!IsMultiSlotHost(preset.mId.mInstrumentId))
    {
        PRESET_LOG_LOCATED(kError, "ConvertPlexaroSlotToPluginSingle", "Can convert ONLY plexaro - ", Describe(preset));
        return false;
    }
    if (slot != 1 && preset.mId.mMode == PresetDataId::eMode_Single)
    {
        PRESET_LOG_LOCATED(kError, "ConvertPlexaroSlotToPluginSingle", "Cannot convert slot ", slot,
                           " as the current slot is a Single - ", Describe(preset));
        return false;
    }
    if (preset.mSlotIds.size() < slot)
    {
        PRESET_LOG_LOCATED(kError, "ConvertPlexaroSlotToPluginSingle", "Trying to extract slot ", slot,
                           " to single when preset only has ", preset.mSlotIds.size(), " children - ", Describe(preset));
        return false;
    }
    std::string hostName;
    std::string hostPack;
    if (keepHostName && !IsCompleteTwoPartMulti(preset.mId))
    {
        hostName = preset.mId.mName;
        hostPack = preset.mId.mPackName;
    }
    // A part without its own list (a file of an old class version) had no parts of its own.
    std::vector<PresetDataId> parts;
    if (slot - 1 < preset.mNestedSlotIds.size())
        parts = std::move(preset.mNestedSlotIds[slot - 1]);
    preset.mId = std::move(preset.mSlotIds[slot - 1]);
    preset.mSlotIds = std::move(parts);
    preset.mNestedSlotIds.resize(preset.mSlotIds.size());
    if (!hostName.empty())
        preset.mId.mName = hostName;
    if (!hostPack.empty())
        preset.mId.mPackName = hostPack;

    const std::string prefix = SlotPrefix(slot);
    DataAdjuster adjust;
    if (slot == 2)
    {
        adjust = [](const std::string& newName, std::string& value) {
            int32_t number = 0;
            if (IsHardwareMappedName(newName) && ReadDataInt32(value, number) && number != -1)
                value = EncodeDataInt32(static_cast<int32_t>(static_cast<uint32_t>(number) - kSecondSlotHardwareOffset));
            return true;
        };
    }
    RenameMaps(
        preset,
        [&](const std::string& name) {
            return StartsWith(name, prefix) ? std::optional<std::string>(name.substr(prefix.size())) : std::nullopt;
        },
        adjust);
    return true;
}

void ConvertPresetChildXToChildY(PresetData& preset, int sourcePart, int destinationPart)
{
    if (sourcePart == destinationPart)
    {
        PresetLog::Plain(kInfo, "Do not convert when src and dest are identical");
        return;
    }
    const unsigned id = preset.mId.mInstrumentId;
    if (GetSlotName(0, id).paramPrefix.empty())
    {
        PRESET_LOG_LOCATED(kError, "ConvertPresetChildXToChildY", "Cannot convert slot when no instrument specified - ",
                           Describe(preset));
        return;
    }
    const std::string source = GetSlotName(sourcePart + 1, id).paramPrefix;
    const std::string destination = GetSlotName(destinationPart + 1, id).paramPrefix;
    RenameMaps(preset, [&](const std::string& name) {
        return StartsWith(name, source) ? std::optional<std::string>(destination + name.substr(source.size()))
                                        : std::nullopt;
    });
}

bool ReplacePlexaroSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot)
{
    static constexpr const char* kFunction = "ReplacePlexaroSlotWithPluginSingle";
    if (slot == 0)
    {
        PresetLog::Plain(kInfo, "Cannot load a preset on slot 0 ", Describe(multi));
        return false;
    }
    if (slot > 2)
    {
        PRESET_LOG_LOCATED(kError, kFunction, "Cannot convert on slot bigger than 2 (plexaro slots nb)", Describe(multi));
        return false;
    }
    if (multi.mId.mInstrumentId != kPlexaroInstrumentId)
    {
        PRESET_LOG_LOCATED(kError, kFunction, "Cannot replace a slot in a preset that is not an plexaro preset.",
                           Describe(multi));
        return false;
    }
    if (single.mId.mInstrumentId == kPlexaroInstrumentId)
    {
        PRESET_LOG_LOCATED(kError, kFunction,
                           "Must replace an plexaro slot with a single instrument preset data source.", Describe(multi));
        return false;
    }
    if (multi.mId.mMode != PresetDataId::eMode_Multi)
    {
        PRESET_LOG_LOCATED(kError, kFunction, "Plexaro presets must have eMode_Multi.", Describe(multi));
        return false;
    }
    if (multi.mSlotIds.size() < 2)
        multi.mSlotIds.resize(2);
    if (multi.mNestedSlotIds.size() < 2)
        multi.mNestedSlotIds.resize(2);
    multi.mSlotIds[slot - 1] = single.mId;
    multi.mNestedSlotIds[slot - 1] = single.mSlotIds;
    SetSlotFields(multi.mId, slot, single.mId.mInstrumentId, single.mId.mVariationIdx, single.mId.mVersion);
    StampHostVersion(multi, kFunction, __LINE__);

    const std::string prefix = SlotPrefix(slot);
    std::erase_if(multi.mParameters, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(multi.mData, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    for (const auto& [name, value] : single.mParameters)
        multi.mParameters.insert_or_assign(prefix + name, value);
    for (const auto& [name, value] : single.mData)
        multi.mData.insert_or_assign(prefix + name, value);
    return true;
}

unsigned GetSlotInstrumentId(const PresetData& preset, unsigned slot)
{
    if (slot == 0)
        return preset.mId.mInstrumentId;
    if (slot <= preset.mSlotIds.size())
        return preset.mSlotIds[slot - 1].mInstrumentId;
    LogMissingSlot(preset, slot);
    return 0;
}

std::vector<unsigned> GetPresetInstrumentIds(const PresetData& preset)
{
    std::vector<unsigned> ids{preset.mId.mInstrumentId};
    for (const auto& record : preset.mSlotIds)
        ids.push_back(record.mInstrumentId);
    return ids;
}

std::string GetSlotInstrumentVersion(const PresetData& preset, unsigned slot)
{
    if (slot == 0)
        return preset.mId.mVersion;
    if (slot <= preset.mSlotIds.size())
        return preset.mSlotIds[slot - 1].mVersion;
    LogMissingSlot(preset, slot);
    return {};
}

VersionNumber GetSlotInstrumentVersionNumber(const PresetData& preset, int slot)
{
    std::string text = GetSlotInstrumentVersion(preset, static_cast<unsigned>(slot));
    if (text.empty())
        return {};
    // Cut to three numbers first, so that build numbers do not raise the parser's warning.
    while (std::count(text.begin(), text.end(), '.') > 2)
        text.erase(text.rfind('.'));
    return ParseVersion(text);
}

void FillSlotInstrumentInfo(PresetData& preset)
{
    if (!IsMultiSlotHost(preset.mId.mInstrumentId))
        return;
    PresetDataId& main = preset.mId;
    main.mInstrumentPart1 = GetSlotInstrumentId(preset, 1);
    main.mInstrumentPart2 = GetSlotInstrumentId(preset, 2);
    main.mInstrumentPart1VariationIdx = preset.mSlotIds.size() >= 1 ? std::max(preset.mSlotIds[0].mVariationIdx, 0) : -1;
    main.mInstrumentPart2VariationIdx = preset.mSlotIds.size() >= 2 ? std::max(preset.mSlotIds[1].mVariationIdx, 0) : -1;
    main.mInstVersionPart1 = GetSlotInstrumentVersion(preset, 1);
    main.mInstVersionPart2 = GetSlotInstrumentVersion(preset, 2);
}

bool SetPlexaroDefaultFxSelectors(PresetData& preset)
{
    if (preset.mId.mInstrumentId != kPlexaroInstrumentId || preset.mSlotIds.empty())
        return false;
    const auto [first, second] = GetPlexaroDefaultFxSelectors(preset.mSlotIds[0].mInstrumentId);
    constexpr float kStep = 1.0f / 12.0f;
    preset.mParameters.insert_or_assign("FX1_SELECTOR", static_cast<float>(first) * kStep);
    preset.mParameters.insert_or_assign("FX2_SELECTOR", static_cast<float>(second) * kStep);
    return true;
}

bool UpdateVariationIndexFromParameter(PresetData& preset, int slot)
{
    if (InstrumentVariationsMap.empty())
        return true;
    const InstrumentVariations* entry = FindInstrumentVariations(static_cast<int>(SlotInstrument(preset, slot)));
    if (entry == nullptr)
        return true;
    const auto parameter = preset.mParameters.find(VariationParameterName(*entry, slot));
    if (parameter == preset.mParameters.end())
        return false;
    const int index = VariationIndexFromValue(parameter->second, entry->variationNames.size());
    // A part record that is missing gets nothing: only the main record's part field is stored.
    if (slot == 2)
    {
        preset.mId.mInstrumentPart2VariationIdx = index;
        if (preset.mSlotIds.size() >= 2)
            preset.mSlotIds[1].mVariationIdx = index;
    }
    else if (slot == 1)
    {
        preset.mId.mInstrumentPart1VariationIdx = index;
        if (!preset.mSlotIds.empty())
            preset.mSlotIds[0].mVariationIdx = index;
    }
    else if (slot == 0)
    {
        preset.mId.mVariationIdx = index;
    }
    return true;
}

bool IsVariationIndexConsistent(const PresetData& preset, int slot)
{
    if (InstrumentVariationsMap.empty())
        return true;
    const uint32_t instrument = SlotInstrument(preset, slot);
    const InstrumentVariations* entry = instrument == 0 ? nullptr : FindInstrumentVariations(static_cast<int>(instrument));
    if (entry == nullptr)
        return true;
    const auto parameter = preset.mParameters.find(VariationParameterName(*entry, slot));
    if (parameter == preset.mParameters.end())
        return instrument == 26 && !IsCompleteTwoPartMulti(preset.mId);
    const int index = VariationIndexFromValue(parameter->second, entry->variationNames.size());
    const int signedInstrument = static_cast<int>(instrument);
    if (slot == 0)
        return preset.mId.mVariationIdx == index && IsVariationIndexValid(signedInstrument, index);
    if (slot != 1 && slot != 2)
        return true;
    const int32_t stored = slot == 1 ? preset.mId.mInstrumentPart1VariationIdx : preset.mId.mInstrumentPart2VariationIdx;
    if (stored != index || !IsVariationIndexValid(signedInstrument, index))
        return false;
    if (!IsCompleteTwoPartMulti(preset.mId))
        return true;
    const size_t record = static_cast<size_t>(slot - 1);
    return record < preset.mSlotIds.size() && preset.mSlotIds[record].mVariationIdx == index;
}

} // namespace Quorvel::JuceQuorvelLib
