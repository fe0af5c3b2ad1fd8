#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"

#include "jucequorvellib/src/Preset/InstrumentVariations.h"
#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/PresetTaxonomy.h"
#include "jucequorvellib/src/Preset/StringListMap.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace Quorvel::JuceQuorvelLib {

const NameMap kLegacyTypeRenames = {
    {"Brass", "Brass & Winds"},   {"Guitar", "Keys"}, {"Percussion", "Drums"},
    {"Percussive", "Drums"},      {"SFX", "Sound Effects"}, {"Synth Lead", "Lead"},
};

const NameMap kLegacyBassSubtypes = {
    {"Aggressive", "Hard Bass"}, {"Dark", "Sub Bass"},  {"Digital", "Digital Bass"},
    {"Hard", "Hard Bass"},       {"Quiet", "Sub Bass"}, {"Short", "Plucked Bass"},
};

const NameMap kLegacyLeadSubtypes = {
    {"Aggressive", "Hard Lead"}, {"Ambient", "Soft Lead"}, {"Dark", "Soft Lead"},  {"Ensemble", "Poly Lead"},
    {"Funky", "Solo Lead"},      {"Hard", "Hard Lead"},    {"Quiet", "Soft Lead"}, {"Short", "Plucked Lead"},
    {"Simple", "Solo Lead"},     {"Soft", "Soft Lead"},
};

const NameMap kLegacyPadSubtypes = {
    {"Acid", "Bright Pad"},      {"Aggressive", "Bright Pad"}, {"Bright", "Bright Pad"},
    {"Digital", "Bright Pad"},   {"Hard", "Bright Pad"},       {"Ambient", "Ambient Pad"},
    {"Dark", "Ambient Pad"},     {"Long", "Ambient Pad"},      {"Quiet", "Ambient Pad"},
    {"Simple", "Ambient Pad"},   {"Soft", "Ambient Pad"},      {"Bizarre", "Evolving Pad"},
    {"Complex", "Evolving Pad"}, {"Soundtrack", "Evolving Pad"},
};

const NameMap kLegacySfxSubtypes = {
    {"Ambient", "Ambient SFX"}, {"Noise", "Noise"}, {"Soundtrack", "Soundtrack"},
};

const NameMap kLegacyStringsSubtypes = {
    {"Ensemble", "String Ensemble"}, {"Long", "Bowed Strings"}, {"Short", "Plucked Strings"},
};

const std::map<std::string, NameMap> kFactorySubtypeRenames = {
    {"Brass & Winds",
     {{"Creative Brass", "Brass Hybrid"},
      {"Orchestral Brass", "Brass Acoustic"},
      {"Synth Brass", "Brass Synth"},
      {"Wind Ensemble", "Winds Hybrid"},
      {"Woodwind", "Winds Acoustic"}}},
    {"Piano",
     {{"Cinematic Piano", "Hybrid"},
      {"Creative Piano", "Hybrid"},
      {"Grand Piano", "Acoustic Grand"},
      {"Upright Piano", "Acoustic Upright"}}},
};

const NameMap kFactoryCharacteristicRenames = {
    {"Aggressive", ""},     {"Arpeggio", ""},          {"Hip Hop / Trap", "Hip Hop/Trap"},
    {"Initial", ""},        {"Kick", ""},              {"Long", ""},
    {"Overdrive", "Distorted"}, {"Phase", ""},         {"Pop/Rock", "Pop"},
    {"Quiet", ""},          {"Sequence", "Sequence/Loop"}, {"Soundscapes", "Soundscape"},
    {"Synth Choir", ""},    {"Woodwind", ""},
};

namespace {

struct TypeRule
{
    const char* type;
    const char* subtype;
};

// Instruments whose own nature fixes the classification, whatever their legacy fields say.
const std::map<unsigned, TypeRule> kInstrumentRules = {
    {9, {"Electric Piano", "Classic EP"}}, {17, {"Electric Piano", "Classic EP"}},
    {11, {"Organ", "Combo Organ"}},        {14, {"Organ", "Combo Organ"}},
    {18, {"Organ", "Tonewheel Organ"}},    {38, {"Organ", "Tonewheel Organ"}},
    {23, {"Electric Piano", "Clavinet"}},
};

const std::map<unsigned, TypeRule> kEffectRules = {
    {24, {"Filter", "Sequenced Filter"}}, {31, {"Filter", "Sequenced Filter"}}, {32, {"Filter", "Sequenced Filter"}},
    {29, {"EQ", "Classic EQ"}},           {30, {"EQ", "Classic EQ"}},           {33, {"EQ", "Classic EQ"}},
    {40, {"Dynamics", "Compressor"}},     {41, {"Dynamics", "Compressor"}},     {42, {"Dynamics", "Compressor"}},
    {43, {"Reverb", "Room"}},             {44, {"Delay", "Tape Delay"}},        {45, {"Delay", "Digital Delay"}},
    {46, {"Delay", "Analog Delay"}},      {47, {"Reverb", "Spring"}},           {49, {"Reverb", "Plate"}},
    {54, {"Modulation", "Chorus"}},       {61, {"Modulation", "Chorus"}},       {55, {"Modulation", "Flanger"}},
    {56, {"Modulation", "Phaser"}},
};

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string SubtypeFromTable(const std::vector<std::string>& legacy, const NameMap& table)
{
    for (const auto& name : legacy)
    {
        const auto it = table.find(name);
        if (it != table.end())
            return it->second;
    }
    return {};
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void DeriveSubtype(PresetDataId& r, bool effect)
{
    if (r.mInstrumentId == 16 || r.mInstrumentId == 28)
    {
        r.mType = "Piano";
        const InstrumentVariations* variations = FindInstrumentVariations(static_cast<int>(r.mInstrumentId));
        if (variations != nullptr && r.mVariationIdx != -1)
        {
            // at() raises the out-of-range error for indices below -1 or past the names.
            const std::string& name = variations->variationNames.at(static_cast<size_t>(r.mVariationIdx));
            if (name == "Piano Upright")
                r.mSubtype = "Acoustic Upright";
            else if (name == "Piano Grand")
                r.mSubtype = "Acoustic Grand";
        }
        return;
    }
    if (const auto rule = kInstrumentRules.find(r.mInstrumentId); rule != kInstrumentRules.end())
    {
        r.mType = rule->second.type;
        r.mSubtype = rule->second.subtype;
        return;
    }
    if (effect)
    {
        if (const auto rule = kEffectRules.find(r.mInstrumentId); rule != kEffectRules.end())
        {
            r.mType = rule->second.type;
            r.mSubtype = rule->second.subtype;
        }
        return;
    }
    const auto& legacy = r.mLegacyCharacteristics;
    if (legacy.empty())
        return;
    const std::string& type = r.mLegacyType;
    if (type == "Bass")
        r.mSubtype = SubtypeFromTable(legacy, kLegacyBassSubtypes);
    else if (type == "Lead")
        r.mSubtype = SubtypeFromTable(legacy, kLegacyLeadSubtypes);
    else if (type == "Pad")
        r.mSubtype = SubtypeFromTable(legacy, kLegacyPadSubtypes);
    else if (type == "Strings")
        r.mSubtype = SubtypeFromTable(legacy, kLegacyStringsSubtypes);
    else if (type == "Brass")
    {
        r.mType = "Brass & Winds";
        r.mSubtype = "Synth Brass";
    }
    else if (type == "Keys")
        r.mSubtype = Contains(legacy, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    else if (type == "Organ")
        r.mSubtype = "Synth Organ";
    else if (type == "Sequence")
    {
        if (Lowered(r.mName).find("arp") != std::string::npos)
            r.mSubtype = "Arpeggio";
        else if (Contains(legacy, "Noise"))
            r.mSubtype = "Noise Sequence";
    }
    else if (type == "SFX")
    {
        r.mType = "Sound Effects";
        r.mSubtype = SubtypeFromTable(legacy, kLegacySfxSubtypes);
    }
}

// Factory brass presets of older synthesizers were all synthetic; only the listed products (and
// every newer one) ship acoustic and hybrid brass and winds.
bool KeepsFactoryBrassSubtype(unsigned id)
{
    static const std::set<unsigned> kIds = {22, 26, 35, 53, 69, 71, 77, 78, 82, 84};
    return id > 85 || kIds.count(id) != 0;
}

void RenameFactoryNames(PresetDataId& r)
{
    if (const auto type = kFactorySubtypeRenames.find(r.mType); type != kFactorySubtypeRenames.end())
    {
        if (const auto rename = type->second.find(r.mSubtype); rename != type->second.end())
        {
            if (r.mType != "Brass & Winds" || KeepsFactoryBrassSubtype(r.mInstrumentId))
                r.mSubtype = rename->second;
            else
                r.mSubtype = rename->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
        }
    }

    std::set<std::string> renamed;
    for (const auto& name : r.mLegacyCharacteristics)
    {
        const auto it = kFactoryCharacteristicRenames.find(name);
        if (it == kFactoryCharacteristicRenames.end())
            renamed.insert(name);
        else if (!it->second.empty())
            renamed.insert(it->second);
    }
    r.mLegacyCharacteristics.assign(renamed.begin(), renamed.end());

    if (r.mSubtype == "Ambient Pad")
        r.mSubtype = Contains(r.mLegacyCharacteristics, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
}

void SortIntoKinds(PresetDataId& r, bool effect)
{
    const TaxonomyTable& table = effect ? kFxCharacteristics : kInstrumentCharacteristics;
    for (const auto& name : r.mLegacyCharacteristics)
    {
        std::string kind = "Characteristics";
        for (const char* candidate : {"Characteristics", "Genres", "Styles"})
        {
            const auto it = table.find(candidate);
            if (it != table.end() && Contains(it->second, name))
            {
                kind = candidate;
                break;
            }
        }
        AppendToStringListMap(name, kind, r.mCharacteristics);
    }
}

} // namespace

void ConvertLegacyTaxonomy(PresetDataId& r)
{
    if (r.mType.empty())
        r.mType = r.mLegacyType;
    const bool effect = UsesEffectTaxonomy(r.mInstrumentId);

    if (r.mSubtype.empty() && r.mName != "Default")
    {
        DeriveSubtype(r, effect);
        const TaxonomyTable& tree = effect ? kFxTypes : kInstrumentTypes;
        if (r.mType != r.mLegacyType && tree.count(r.mType) == 0 && kLegacyTypeRenames.count(r.mType) == 0)
        {
            r.mSubtype = r.mType;
            r.mType = r.mFallbackType;
        }
    }

    if (const auto rename = kLegacyTypeRenames.find(r.mType); rename != kLegacyTypeRenames.end())
        r.mType = rename->second;

    if (r.mIsFactory)
        RenameFactoryNames(r);

    if (r.mCharacteristics.empty() && !r.mLegacyCharacteristics.empty())
        SortIntoKinds(r, effect);

    if (r.mIsFactory && !effect)
    {
        const auto kind = r.mCharacteristics.find("Characteristics");
        if (kind != r.mCharacteristics.end())
        {
            auto& names = kind->second;
            if (const auto vintage = std::find(names.begin(), names.end(), kVintageFactoryBankName); vintage != names.end())
                names.erase(vintage);
            if (const auto release = std::find(names.begin(), names.end(), "Long Release"); release != names.end())
                *release = "Long";
        }
    }
}

} // namespace Quorvel::JuceQuorvelLib
