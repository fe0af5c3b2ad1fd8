#include "jucequorvellib/src/Preset/PresetMacros.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetLog.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"
#include "jucequorvellib/src/Preset/PresetTaxonomy.h"

#include <algorithm>
#include <cctype>
#include <locale>

namespace Quorvel::JuceQuorvelLib {

namespace {

const char* const kDefaultMacroNames[kMacroCount] = {"Brightness", "Timbre", "Time", "Movement"};

std::string MacroNameKey(const std::string& prefix, unsigned macro)
{
    return prefix + "__Macro" + std::to_string(macro) + "_Name";
}

void AddDestinationEntries(const std::string& base, unsigned destination, std::vector<std::string>& parameters)
{
    const std::string d = std::to_string(destination);
    for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
        parameters.push_back(base + field + d);
    const std::string envelope = base + "_Env" + d;
    parameters.push_back(envelope + "_LastActivePointIndex");
    for (unsigned k = 1; k <= kMacroEnvelopePointCount; ++k)
    {
        parameters.push_back(envelope + "_PointX" + std::to_string(k));
        parameters.push_back(envelope + "_PointY" + std::to_string(k));
    }
}

bool IsAssigned(const PresetData& preset, const std::string& mappingKey)
{
    const auto it = preset.mData.find(mappingKey);
    int32_t index = -1;
    return it != preset.mData.end() && ReadDataInt32(it->second, index) && index != -1;
}

} // namespace

std::string GetMacroPartPrefix(const PresetData& preset, int part)
{
    if (part <= 0)
        return {};
    return GetSlotName(part, preset.mId.mInstrumentId).paramPrefix;
}

int GetMacroNamePart(const PresetData& preset)
{
    const PresetDataId& main = preset.mId;
    if (!IsMultiSlotHost(main.mInstrumentId) || IsCompleteTwoPartMulti(main))
        return 0;
    if (main.mInstrumentPart1 != 0)
        return 1;
    if (main.mInstrumentPart2 != 0)
        return 2;
    if (preset.mSlotIds.size() < 2)
        return 0;
    if (preset.mSlotIds[0].mInstrumentId != 0)
        return 1;
    if (preset.mSlotIds[1].mInstrumentId != 0)
        return 2;
    return 0;
}

bool ErasePresetEntries(PresetData& preset, const std::vector<std::string>& parameterNames,
                        const std::vector<std::string>& dataNames)
{
    size_t erased = 0;
    for (const auto& name : parameterNames)
        erased += preset.mParameters.erase(name);
    for (const auto& name : dataNames)
        erased += preset.mData.erase(name);
    return erased > 0;
}

bool RemoveMacrosParameters(PresetData& preset, int part, bool keepAssigned, unsigned macroIndex, bool onlyThisMacro)
{
    const std::string prefix = GetMacroPartPrefix(preset, part);
    unsigned first = 1;
    unsigned last = kMacroCount;
    if (onlyThisMacro)
    {
        if (macroIndex >= kMacroCount)
        {
            PRESET_LOG_LOCATED(CLog::kError, "RemoveMacrosParameters", "Cannot remove macro at index ", macroIndex);
            return false;
        }
        first = last = macroIndex + 1;
    }
    std::vector<std::string> parameters;
    std::vector<std::string> data;
    for (unsigned m = first; m <= last; ++m)
    {
        const std::string macro = std::to_string(m);
        if (!keepAssigned)
        {
            parameters.push_back(prefix + "__Macro" + macro);
            data.push_back(MacroNameKey(prefix, m));
        }
        const std::string base = prefix + "Macro" + macro;
        for (unsigned d = 1; d <= kMacroDestinationCount; ++d)
        {
            const std::string mapping = base + "_Mapped" + std::to_string(d);
            if (keepAssigned && IsAssigned(preset, mapping))
                continue;
            data.push_back(mapping);
            AddDestinationEntries(base, d, parameters);
        }
    }
    if (!onlyThisMacro && !keepAssigned)
    {
        for (unsigned n = 0; n < kMappingEntryCount; ++n)
        {
            data.push_back(prefix + "__HW_Mapped__" + std::to_string(n));
            data.push_back(prefix + "__Mapped__" + std::to_string(n));
        }
    }
    return ErasePresetEntries(preset, parameters, data);
}

bool ResetMacroNames(PresetData& preset, unsigned macroIndex, bool onlyThisMacro)
{
    const std::string prefix = GetMacroPartPrefix(preset, GetMacroNamePart(preset));
    for (unsigned m = 1; m <= kMacroCount; ++m)
    {
        if (!onlyThisMacro || m == macroIndex + 1)
            preset.mData.insert_or_assign(MacroNameKey(prefix, m), kDefaultMacroNames[m - 1]);
    }
    return true;
}

bool ReformatMacroNames(PresetData& preset)
{
    const std::string prefix = GetMacroPartPrefix(preset, GetMacroNamePart(preset));
    const std::locale locale;
    for (unsigned m = 1; m <= kMacroCount; ++m)
    {
        const auto it = preset.mData.find(MacroNameKey(prefix, m));
        if (it == preset.mData.end())
            continue;
        std::string name = it->second;
        for (char& c : name)
            c = std::tolower(c, locale);
        if (name == "fx")
            name = "FX";
        else if (!name.empty())
            name[0] = std::toupper(name[0], locale);
        it->second = std::move(name);
    }
    return true;
}

bool RemoveReservedStateEntries(PresetData& preset)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : preset.mData)
    {
        if (name.find("__STATE__RESERVED__") != std::string::npos)
            names.push_back(name);
    }
    return ErasePresetEntries(preset, {}, names);
}

bool PruneCharacteristics(PresetDataId& record)
{
    const TaxonomyTable& table = GetCharacteristicsTable(record.mInstrumentId);
    for (auto& [kind, values] : record.mCharacteristics)
    {
        const auto known = table.find(kind);
        if (known == table.end())
            continue;
        const auto& allowed = known->second;
        std::erase_if(values, [&](const std::string& value) {
            return std::find(allowed.begin(), allowed.end(), value) == allowed.end();
        });
    }
    return true;
}

bool SetTypeFromSubtype(PresetDataId& record)
{
    for (const auto& [type, subtypes] : GetTypeTree(record.mInstrumentId))
    {
        if (std::find(subtypes.begin(), subtypes.end(), record.mSubtype) == subtypes.end())
            continue;
        if (record.mType == type)
            continue;
        record.mType = type;
        return true;
    }
    return false;
}

} // namespace Quorvel::JuceQuorvelLib
