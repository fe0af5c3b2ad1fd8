#include "jucequorvellib/src/Preset/InstrumentVariations.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <cmath>
#include <initializer_list>
#include <set>

namespace Quorvel::JuceQuorvelLib {

std::map<int, InstrumentVariations> BuildInstrumentVariationsMap()
{
    std::map<int, InstrumentVariations> variations;
    const auto add = [&](int id, std::string param, std::vector<std::string> names) {
        variations.emplace(id, InstrumentVariations{std::move(param), std::move(names), false});
    };
    add(0, "", {"Undefined"});
    // The sampler-workstation emulation selects one of three voice edit modes through its first
    // voice's edit-mode parameter; all three carry the instrument's short name.
    add(26, "Voice0_EditMode", {"Sampravo", "Sampravo", "Sampravo"});
    for (int id : {20, 29, 30, 33, 40, 41, 42, 44, 45, 46, 54, 55, 56, 61, 63, 64})
        add(id, "Variations", {"Stereo", "Mono"});
    for (int id : {79, 90, 99})
        add(id, "Variations", {"Stereo", "MonoToStereo", "Mono"});
    for (int id : {95, 100, 104})
        add(id, "Variations", {"Stereo", "MonoToStereo"});
    return variations;
}

const std::map<int, InstrumentVariations> InstrumentVariationsMap = BuildInstrumentVariationsMap();

const std::vector<std::string> kInstrumentFactoryBanks = {"Factory", "Vintage Factory"};
const std::vector<std::string> kEffectFactoryBanks = {"Factory", "Mono", "Stereo", "MonoToStereo"};

namespace {

// Products with versioned factory banks of their own. The host product (id 60) lists the banks
// of the products whose presets it ships: the software synthesizer's six, the first two of the
// hybrid synthesizer's and the hybrid-instrument line's.
const std::vector<std::string> kAurivaneBanks = {"Aurivane 1.0", "Aurivane 1.5", "Aurivane 2.0",
                                                 "Aurivane 2.5", "Aurivane 3.0", "Aurivane 4.0"};
const std::vector<std::string> kPolvaneBanks = {"Polvane 1.0", "Polvane 2.0", "Polvane 3.0"};
const std::string kVeilwoodBank = "Veilwood 2.0";

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<std::string> kBanksOf22 = Concat({{"Factory", "Vintage Factory"}, kAurivaneBanks});
const std::vector<std::string> kBanksOf77And78 = {"Factory", kVeilwoodBank};
const std::vector<std::string> kBanksOf48 = {"Factory", "Factory 1.0", "Factory 2.0", "Marquetta Control"};
const std::vector<std::string> kBanksOf66 = Concat({{"Factory"}, kPolvaneBanks});
const std::vector<std::string> kBanksOf60 =
    Concat({{"Factory", "Vintage Factory"}, kAurivaneBanks, {kPolvaneBanks[0], kPolvaneBanks[1]}, {kVeilwoodBank}});

std::set<int> ParseIdSet(const std::vector<std::string>& ids)
{
    std::set<int> parsed;
    for (const auto& text : ids)
        parsed.insert(std::stoi(text)); // invalid_argument / out_of_range reach the caller
    return parsed;
}

int EntriesOf(int id)
{
    const InstrumentVariations* v = FindInstrumentVariations(id);
    return v != nullptr && v->listedAsInstruments ? static_cast<int>(v->variationNames.size()) : 1;
}

} // namespace

const InstrumentVariations* FindInstrumentVariations(int id)
{
    const auto it = InstrumentVariationsMap.find(id);
    return it != InstrumentVariationsMap.end() ? &it->second : nullptr;
}

int VariationIndexFromValue(float value, size_t variationCount)
{
    if (variationCount < 1)
        return 0;
    const float scaled = static_cast<float>(variationCount) * value;
    // Comparing before converting keeps NaN and out-of-range products away from the int cast.
    if (!(scaled >= 1.0f))
        return 0;
    const float last = static_cast<float>(variationCount - 1);
    if (scaled >= last)
        return static_cast<int>(variationCount - 1);
    return static_cast<int>(std::trunc(scaled));
}

int CountBrowserInstrumentEntries(const std::vector<std::string>& ids)
{
    int count = 0;
    for (int id : ParseIdSet(ids))
        count += EntriesOf(id);
    return count;
}

BrowserInstrumentEntry GetBrowserInstrumentEntry(const std::vector<std::string>& ids, unsigned id, int variationIndex)
{
    int total = 0;
    for (int current : ParseIdSet(ids))
    {
        if (current == static_cast<int>(id))
        {
            BrowserInstrumentEntry entry{total, GetInstrumentBaseName(id)};
            const InstrumentVariations* v = FindInstrumentVariations(current);
            if (v != nullptr && v->listedAsInstruments && variationIndex >= 0
                && variationIndex < static_cast<int>(v->variationNames.size()))
            {
                entry.name = v->variationNames[static_cast<size_t>(variationIndex)];
                entry.position = total + variationIndex;
            }
            return entry;
        }
        total += EntriesOf(current);
    }
    return {};
}

const std::vector<std::string>& GetFactoryBankNames(unsigned id)
{
    switch (id)
    {
    case 22: return kBanksOf22;
    case 77:
    case 78: return kBanksOf77And78;
    case 48: return kBanksOf48;
    case 66: return kBanksOf66;
    case 60: return kBanksOf60;
    default: break;
    }
    if (id >= kInstrumentCount)
        return kInstrumentFactoryBanks;
    return IsEffectInstrument(id) ? kEffectFactoryBanks : kInstrumentFactoryBanks;
}

const std::vector<std::string>& GetFactoryBankNames()
{
    return GetFactoryBankNames(kHarloweInstrumentId);
}

} // namespace Quorvel::JuceQuorvelLib
