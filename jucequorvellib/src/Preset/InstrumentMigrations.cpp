#include "jucequorvellib/src/Preset/InstrumentMigrations.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetMacros.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include "basictools/CLog.h"
#include "basictools/VersionNumber.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr uint32_t kMappedFlag = 0x80000000u;
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;

struct ThreeNumbers
{
    long major = 0;
    long minor = 0;
    long patch = 0;
};

// atoi-like reading of the numbers at the start of the text and after its first two dots.
ThreeNumbers ReadThreeNumbers(std::string_view text)
{
    ThreeNumbers numbers;
    long* fields[] = {&numbers.major, &numbers.minor, &numbers.patch};
    std::string_view rest = text;
    for (long* field : fields)
    {
        *field = std::strtol(std::string(rest.substr(0, std::min<size_t>(rest.size(), 32))).c_str(), nullptr, 10);
        const size_t dot = rest.find('.');
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    return numbers;
}

// The mapping entries of one macro, in destination order, that hold a mapped index.
template <class Visit>
void ForEachMappedEntry(MigrationContext& context, const std::string& macroName, Visit visit)
{
    for (unsigned n = 1; n <= kMacroDestinationCount; ++n)
    {
        const auto it = context.preset.mData.find(context.keyPrefix + macroName + "_Mapped" + std::to_string(n));
        int32_t value = 0;
        if (it == context.preset.mData.end() || !ReadDataInt32(it->second, value))
            continue;
        if (static_cast<uint32_t>(value) == kUnmapped)
            continue;
        visit(it->second, static_cast<uint32_t>(value));
    }
}

void StoreIndex(std::string& entry, uint32_t index)
{
    entry = EncodeDataInt32(static_cast<int32_t>(index));
}

// Host presets written before macros moved under "__": the value and the name move.
void RenameHostMacros(PresetData& preset)
{
    for (const char* macro : {"Macro1", "Macro2", "Macro3", "Macro4"})
    {
        const std::string name(macro);
        if (const auto it = preset.mParameters.find(name); it != preset.mParameters.end())
        {
            const float value = it->second;
            preset.mParameters.erase(it);
            preset.mParameters.insert_or_assign("__" + name, value);
        }
        if (const auto it = preset.mData.find(name + "_Name"); it != preset.mData.end())
        {
            std::string text = std::move(it->second);
            preset.mData.erase(it);
            preset.mData.insert_or_assign("__" + name + "_Name", std::move(text));
        }
    }
}

// A host multi with an empty part loses the mappings of its own macros.
void RemoveHostMacroMappings(PresetData& preset)
{
    CLog::Instance()->Log("common", CLog::kNotice, "Remove macros on slot 0 on plexaro single preset");
    std::vector<std::string> keys;
    keys.reserve(kMacroCount * kMacroDestinationCount);
    for (unsigned m = 1; m <= kMacroCount; ++m)
    {
        for (unsigned n = 1; n <= kMacroDestinationCount; ++n)
            keys.push_back("Macro" + std::to_string(m) + "_Mapped" + std::to_string(n));
    }
    ErasePresetEntries(preset, {}, keys);
}

// Releases 5.4.1 to 5.4.3 stored half the wet level of the master effect of type 9.
void FixHostMasterEffectDryWet(PresetData& preset)
{
    for (const char* effect : {"FX1", "FX2"})
    {
        const auto selector = preset.mParameters.find(std::string(effect) + "_SELECTOR");
        const auto dryWet = preset.mParameters.find(std::string(effect) + "_Dry_Wet");
        if (selector == preset.mParameters.end() || dryWet == preset.mParameters.end())
            continue;
        const float scaled = selector->second * 13.0f;
        // Compared before the cast so that NaN or huge selectors cannot reach it.
        const int type = !(scaled >= 0.0f) ? 0 : scaled >= 12.0f ? 12 : static_cast<int>(scaled);
        if (type == 9)
            dryWet->second = std::min(2.0f * dryWet->second, 1.0f);
    }
}

bool IsHostRange(std::string_view version)
{
    const VersionNumber current = ParseVersion(version);
    return ParseVersion("5.4.1") <= current && current <= ParseVersion("5.4.3.B");
}

} // namespace

bool IsVersionOlderThan(std::string_view version, std::string_view bound)
{
    const ThreeNumbers v = ReadThreeNumbers(version);
    const ThreeNumbers b = ReadThreeNumbers(bound);
    if (v.major != b.major)
        return v.major < b.major;
    if (v.minor != b.minor)
        return v.minor < b.minor;
    return v.patch < b.patch;
}

bool IsVersionAtMost(std::string_view version, std::string_view bound)
{
    const ThreeNumbers v = ReadThreeNumbers(version);
    const ThreeNumbers b = ReadThreeNumbers(bound);
    const bool equal = v.major == b.major && v.minor == b.minor && v.patch == b.patch;
    return equal || IsVersionOlderThan(version, bound);
}

void RemapMacroMappingsByList(MigrationContext& context, const std::string& macroName,
                              const std::vector<uint32_t>& indices, uint32_t base)
{
    if (indices.empty())
        return;
    ForEachMappedEntry(context, macroName, [&](std::string& entry, uint32_t value) {
        for (uint32_t index : indices)
        {
            if ((index | kMappedFlag) == value)
            {
                StoreIndex(entry, (base + (index - indices.front())) | kMappedFlag);
                return;
            }
        }
    });
}

void ShiftMacroMappings(MigrationContext& context, const std::string& macroName,
                        const std::vector<uint32_t>& thresholds, const std::vector<int32_t>& deltas)
{
    if (thresholds.empty() || thresholds.size() != deltas.size())
        return;
    ForEachMappedEntry(context, macroName, [&](std::string& entry, uint32_t value) {
        uint32_t shifted = value;
        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            if (shifted >= thresholds[i])
                shifted += static_cast<uint32_t>(deltas[i]);
        }
        if (shifted != value && shifted != kUnmapped)
            StoreIndex(entry, shifted);
    });
}

void RebaseMappings(MigrationContext& context, uint32_t lo, uint32_t hi)
{
    auto& data = context.preset.mData;
    for (auto it = data.lower_bound("__Mapped__"); it != data.end() && it->first.starts_with("__Mapped__"); ++it)
    {
        int32_t stored = 0;
        if (!ReadDataInt32(it->second, stored))
            continue;
        const auto value = static_cast<uint32_t>(stored);
        if (value <= hi && value >= lo && value != kUnmapped)
            StoreIndex(it->second, (value - lo) | kMappedFlag);
    }
}

void ApplyInstrumentMigrations(PresetData& preset, unsigned k)
{
    const PresetDataId& main = preset.mId;
    std::string version = main.mVersion;
    if (k >= 1)
    {
        const PresetDataId& part = preset.mSlotIds.at(k - 1);
        if (part.mInstrumentId == 0)
            return;
        version = part.mVersion;
    }
    // No rule of this product's own instrument exists; the rows below are those of the
    // multi-slot host, which may carry this instrument in a part.
    const bool host = main.mInstrumentId == 1 || main.mInstrumentId == kPlexaroInstrumentId;
    if (host && IsVersionOlderThan(main.mVersion, "4.90.0"))
        RenameHostMacros(preset);
    if (k == 0 && main.mInstrumentId == kPlexaroInstrumentId && main.mMode == PresetDataId::eMode_Multi
        && (main.mInstrumentPart1 == 0 || main.mInstrumentPart2 == 0))
        RemoveHostMacroMappings(preset);
    if (main.mInstrumentId == kPlexaroInstrumentId && main.mMode == PresetDataId::eMode_Multi && IsHostRange(version))
        FixHostMasterEffectDryWet(preset);
}

} // namespace Quorvel::JuceQuorvelLib
