#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <algorithm>
#include <array>

namespace Quorvel::JuceQuorvelLib {

const std::map<int, std::string> kInstrumentShortNames = {
    {60, "Multi"},
    {69, "Sampler"},
};

const std::map<int, std::string> kInstrumentCategoryNames = {
    {0, "No Category"}, {1, "Analog Synthesizers"}, {2, "Digital Synthesizers"},
    {3, "Pianos"},      {4, "Organs"},              {5, "Vocals"},
    {6, "Strings"},     {7, "Samplers"},            {8, "Other"},
    {9, "Effects"},     {10, "Companion"},
};

namespace {

std::vector<InstrumentInfo> BuildInstrumentRegistry()
{
    std::vector<InstrumentInfo> rows(kInstrumentCount);

    rows[1] = {"Plexaro", 4, "plexaro", 8, " ", ""};
    rows[60] = {"Plexaro", 5, "plexaro", 8, " V", ""};
    rows[kHarloweInstrumentId] = {"Harlowe", 1, "harlowe", kHarloweCategory, "", "harlowe"};

    // Rows of the maker's other products are known here only by the numbers that preset rules
    // depend on: which ids are effects (taxonomy and migrations branch on category 9) and the
    // category of a few special entries. Their names stay empty.
    rows[19].category = 2; // test entry: dummy instrument
    rows[21].category = 3; // hosted piano engine
    rows[69].category = 7; // generic sample player
    constexpr std::array kEffectIds = {20, 24, 29, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47,
                                       49, 54, 55, 56, 61, 62, 63, 64, 79, 90, 95, 99, 100, 104};
    for (int id : kEffectIds)
        rows[static_cast<size_t>(id)].category = kEffectCategory;
    return rows;
}

} // namespace

const std::vector<InstrumentInfo> InstrumentRegistry = BuildInstrumentRegistry();

const InstrumentInfo* FindInstrumentInfo(unsigned id)
{
    return id < kInstrumentCount ? &InstrumentRegistry[id] : nullptr;
}

bool IsEffectInstrument(unsigned id)
{
    const InstrumentInfo* info = FindInstrumentInfo(id);
    return info != nullptr && info->category == kEffectCategory;
}

std::string GetInstrumentBaseName(unsigned id)
{
    const InstrumentInfo* info = FindInstrumentInfo(id);
    return info != nullptr ? info->name : std::string();
}

bool HasVersionlessName(unsigned id)
{
    constexpr std::array<unsigned, 13> kVersionless = {15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101};
    return std::find(kVersionless.begin(), kVersionless.end(), id) != kVersionless.end();
}

std::string GetInstrumentName(unsigned id, bool withVersion)
{
    if (id == 0 || id >= kInstrumentCount)
        return {};
    const InstrumentInfo& info = InstrumentRegistry[id];
    std::string name = info.name + info.nameSuffix;
    if (!HasVersionlessName(id) && withVersion && info.version >= 2)
        name += std::to_string(info.version);
    return name;
}

int GetInstrumentIdFromName(const std::string& name)
{
    for (unsigned id = 0; id < kInstrumentCount; ++id)
    {
        if (GetInstrumentName(id, true) == name)
            return static_cast<int>(id);
    }
    return 0;
}

std::vector<std::string> GetEffectInstrumentIds()
{
    std::vector<std::string> ids;
    ids.reserve(50);
    for (unsigned id = 0; id < kInstrumentCount; ++id)
    {
        if (InstrumentRegistry[id].category == kEffectCategory)
            ids.push_back(std::to_string(id));
    }
    return ids;
}

std::string GetRegistryInstrumentName(const std::string& name)
{
    for (const auto& [id, shortName] : kInstrumentShortNames)
    {
        if (shortName == name)
            return GetInstrumentBaseName(static_cast<unsigned>(id));
    }
    return name;
}

SlotName GetSlotName(int partIndex, unsigned id)
{
    const std::string n = std::to_string(partIndex);
    switch (id)
    {
    case 1:
    case 50:
    case 60:
        if (partIndex == 0)
            return {};
        return {"_Slot" + n + "_", "Part " + n};
    case 4:
        return {"Patch" + n + "_", "Patch " + std::to_string(partIndex + 1)};
    case 7:
        return {"PROG" + n + "_", partIndex == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + n + "_", "Voice " + std::to_string(partIndex + 1)};
    default:
        return {};
    }
}

std::pair<int, int> GetPlexaroDefaultFxSelectors(unsigned id)
{
    switch (id)
    {
    case 0:
        return {0, 0};
    case 9: case 12: case 23: case 88:
        return {6, 4};
    case 11: case 14: case 18: case 38: case 57: case 87: case 98: case 103:
        return {4, 7};
    case 13: case 27: case 36:
        return {5, 4};
    case 17: case 59:
        return {5, 6};
    default:
        return {5, 7};
    }
}

} // namespace Quorvel::JuceQuorvelLib
