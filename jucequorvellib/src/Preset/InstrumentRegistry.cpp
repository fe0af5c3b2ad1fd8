#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <algorithm>
#include <array>

namespace Quorvel::JuceQuorvelLib {

const std::map<int, std::string> kInstrumentShortNames = {
    {11, "T-Combo"},  {60, "Multi"},    {69, "Sampler"},   {77, "VW Strings"}, {78, "VW Voices"},
    {82, "VW Keys"},  {84, "VW Brass"}, {86, "VW Winds"},  {96, "VW Grand"},   {101, "VW Mallets"},
};

const std::map<int, std::string> kInstrumentCategoryNames = {
    {0, "No Category"}, {1, "Analog Synthesizers"}, {2, "Digital Synthesizers"},
    {3, "Pianos"},      {4, "Organs"},              {5, "Vocals"},
    {6, "Strings"},     {7, "Samplers"},            {8, "Other"},
    {9, "Effects"},     {10, "Companion"},
};

namespace {

// One row per product generation, in id order: name, version, key, category, suffix, slug.
// Ids are stored in presets and in the preset database, so a row never moves. Generations of one
// product share name, category and (but for the two electric-piano rows 17 and 59) key; rows 1
// and 60 are the two host generations. Test entries, the hosted piano engine, the plug-in shell,
// the generic sample player and row 71 have no web page, hence no slug.
std::vector<InstrumentInfo> BuildInstrumentRegistry()
{
    std::vector<InstrumentInfo> rows = {
        {},
        {"Plexaro", 4, "plexaro", 8, " ", "plexaro"}, // 1
        {"Dovetrem", 1, "dovetrem", 1, " V", "dovetrem-v"}, // 2
        {"Vornaxa", 1, "vornaxa", 1, " V", "vornaxa-v"}, // 3
        {"Tellumi", 1, "tellumi", 1, " V", "tellumi-v"}, // 4
        {"Halcani", 3, "halcani", 1, " V", "halcani-v"}, // 5
        {"Quibran", 1, "quibran", 1, " V", "quibran-v"}, // 6
        {"Osseline", 1, "osseline", 1, " V", "osseline-v"}, // 7
        {"Stromelic", 1, "stromelic", 2, " V", "stromelic-v"}, // 8
        {"Lantivo EP", 1, "lantivoep", 3, " V", "lantivo-ep-v"}, // 9
        {"Thrummel", 1, "thrummel", 0, " V", "thrummel-v"}, // 10
        {"Tavrine Combo", 1, "tavrinecombo", 4, " V", "tavrine-combo-v"}, // 11
        {"Ivrelle", 3, "ivrelle", 2, " V", "ivrelle-v"}, // 12
        {"Marrowin", 1, "marrowin", 1, " V", "marrowin-v"}, // 13
        {"Felloran Combo", 1, "fellorancombo", 4, " V", "felloran-combo-v"}, // 14
        {"Sibilar", 1, "sibilar", 5, " V", "sibilar-v"}, // 15
        {"Corbelle Grand", 1, "corbellegrand", 3, " V", "corbelle-grand-v"}, // 16
        {"Mirrasco EP", 1, "mirrasco", 3, " V", "mirrasco-ep-v"}, // 17
        {"Ormendel", 1, "ormendel", 4, " V", "ormendel-v"}, // 18
        {"Dummy Instrument", 0, "dummyinstrument", 2, "", ""}, // 19
        {"Dummy Effect", 1, "dummyeffect", 9, "", ""}, // 20
        {"Teskuna Piano Engine", 1, "teskunapianoengine", 3, "", ""}, // 21
        {"Aurivane", 1, "aurivane", 2, "", "aurivane"}, // 22
        {"Pluckora", 1, "pluckora", 3, " V", "pluckora-v"}, // 23
        {"Davrel Step Filter", 1, "davrelstepfilter", 9, "", "davrel-step-filter"}, // 24
        {"Peribo", 1, "peribo", 1, " V", "peribo-v"}, // 25
        {"Sampravo", 1, "sampravo", 7, " V", "sampravo-v"}, // 26
        {"Ruskelt", 3, "ruskelt", 1, " V", "ruskelt-v"}, // 27
        {"Corbelle Grand", 2, "corbellegrand", 3, " V", "corbelle-grand-v"}, // 28
        {"Corrin EQ", 1, "corrineq", 9, "", "corrin-eq"}, // 29
        {"Baskel EQ", 1, "baskeleq", 9, "", "baskel-eq"}, // 30
        {"Ondrix Step Filter", 1, "ondrixstepfilter", 9, "", "ondrix-step-filter"}, // 31
        {"Pelmora Step Filter", 2, "pelmorastepfilter", 9, "", "pelmora-step-filter"}, // 32
        {"Tindle EQ", 2, "tindleeq", 9, "", "tindle-eq"}, // 33
        {"Shellgate", 1, "shellgate", 0, "", ""}, // 34
        {"Zennara", 1, "zennara", 1, " V", "zennara-v"}, // 35
        {"Ombrivo", 1, "ombrivo", 1, " V", "ombrivo-v"}, // 36
        {"Brellicor", 3, "brellicor", 2, " V", "brellicor-v"}, // 37
        {"Ormendel", 2, "ormendel", 4, " V", "ormendel-v"}, // 38
        {"Castavel", 4, "castavel", 1, " V", "castavel-v"}, // 39
        {"Lindrow Compressor", 1, "lindrowcompressor", 9, "", "lindrow-compressor"}, // 40
        {"Havick Compressor", 1, "havickcompressor", 9, "", "havick-compressor"}, // 41
        {"Grummet Compressor", 3, "grummetcompressor", 9, "", "grummet-compressor"}, // 42
        {"Alcove Room", 1, "alcoveroom", 9, "", "alcove-room"}, // 43
        {"Spoolwick Tape Echo", 1, "spoolwicktapeecho", 9, "", "spoolwick-tape-echo"}, // 44
        {"Glasshelm Delay", 1, "glasshelmdelay", 9, "", "glasshelm-delay"}, // 45
        {"Emberlin Delay", 2, "emberlindelay", 9, "", "emberlin-delay"}, // 46
        {"Coilvane Spring", 1, "coilvanespring", 9, "", "coilvane-spring"}, // 47
        {"Marquetta Control", 2, "marquettacontrol", 10, "", "marquetta-control"}, // 48
        {"Sheetmere Plate", 1, "sheetmereplate", 9, "", "sheetmere-plate"}, // 49
        {"Duetta", 1, "duetta", 0, "", "duetta"}, // 50
        {"Lirrano", 1, "lirrano", 1, " V", "lirrano-v"}, // 51
        {"Fessimar", 3, "fessimar", 1, " V", "fessimar-v"}, // 52
        {"Tamsido", 1, "tamsido", 2, " V", "tamsido-v"}, // 53
        {"Murmaro Chorus", 1, "murmarochorus", 9, "", "murmaro-chorus"}, // 54
        {"Swirlby Flanger", 1, "swirlbyflanger", 9, "", "swirlby-flanger"}, // 55
        {"Tidemore Phaser", 2, "tidemorephaser", 9, "", "tidemore-phaser"}, // 56
        {"Yuverin", 1, "yuverin", 2, " V", "yuverin-v"}, // 57
        {"Osseline", 2, "osseline", 1, " V", "osseline-v"}, // 58
        {"Mirrasco EP", 2, "mirrascotwo", 3, " V", "mirrasco-ep-v"}, // 59
        {"Plexaro", 5, "plexaro", 8, " V", "plexaro-v"}, // 60
        {"Velloro Chorus", 2, "vellorochorus", 9, "", "velloro-chorus"}, // 61
        {"Brindle Shaper", 1, "brindleshaper", 9, "", "brindle-shaper"}, // 62
        {"Quillan Gate", 1, "quillangate", 9, "", "quillan-gate"}, // 63
        {"Ostrel Limiter", 4, "ostrellimiter", 9, "", "ostrel-limiter"}, // 64
        {"Gantrillo", 6, "gantrillo", 1, " V", "gantrillo-v"}, // 65
        {"Polvane", 1, "polvane", 2, " V", "polvane-v"}, // 66
        {"Calloquin", 4, "calloquin", 2, " V", "calloquin-v"}, // 67
        {"Quibran", 2, "quibran", 1, " V", "quibran-v"}, // 68
        {"Sfz Player", 1, "sfzplayer", 7, "", ""}, // 69
        {"Wendrasi", 1, "wendrasi", 2, " V", "wendrasi-v"}, // 70
        {"Cavelin", 3, "cavelin", 0, "", ""}, // 71
        {"Tellumi", 2, "tellumi", 1, " V", "tellumi-v"}, // 72
        {"Corbelle Grand", 3, "corbellegrand", 3, " V", "corbelle-grand-v"}, // 73
        {"Reelmora", 4, "reelmora", 7, " V", "reelmora-v"}, // 74
        {"Wobblewick Tremolo", 1, "wobblewicktremolo", 9, "", "wobblewick-tremolo"}, // 75
        {"Murvelle Filter", 1, "murvellefilter", 9, "", "murvelle-filter"}, // 76
        {"Veilwood Strings", 1, "veilwoodstrings", 7, "", "veilwood-strings"}, // 77
        {"Veilwood Voices", 1, "veilwoodvoices", 7, "", "veilwood-voices"}, // 78
        {"Hollowmere Hall", 1, "hollowmerehall", 9, "", "hollowmere-hall"}, // 79
        {"Tapestrel", 1, "tapestrel", 7, " V", "tapestrel-v"}, // 80
        {"Grainolet", 2, "grainolet", 9, "", "grainolet"}, // 81
        {"Veilwood Keys", 1, "veilwoodkeys", 7, "", "veilwood-keys"}, // 82
        {"Oskerel Delay", 1, "oskereldelay", 9, "", "oskerel-delay"}, // 83
        {"Veilwood Brass", 1, "veilwoodbrass", 7, "", "veilwood-brass"}, // 84
        {"Torvik Fuzz", 1, "torvikfuzz", 9, "", "torvik-fuzz"}, // 85
        {"Veilwood Winds", 1, "veilwoodwinds", 7, "", "veilwood-winds"}, // 86
        {"Orvessa", 3, "orvessa", 2, " V", "orvessa-v"}, // 87
        {"Lantivo EP", 2, "lantivoep", 3, " V", "lantivo-ep-v"}, // 88
        {"Strellane", 1, "strellane", 6, " V", "strellane-v"}, // 89
        {"Vessaline Diffuser", 1, "vessalinediffuser", 9, "", "vessaline-diffuser"}, // 90
        {"Fennick Hub", 1, "fennickhub", 10, "", "fennick-hub"}, // 91
        {"Harlowe", 1, "harlowe", kHarloweCategory, "", "harlowe"}, // 92
        {"Tessel Multiband", 1, "tesselmultiband", 9, "", "tessel-multiband"}, // 93
        {"Vornaxa", 2, "vornaxa", 1, " V", "vornaxa-v"}, // 94
        {"Drivelle Saturator", 3, "drivellesaturator", 9, "", "drivelle-saturator"}, // 95
        {"Veilwood Grand", 1, "veilwoodgrand", 7, "", "veilwood-grand"}, // 96
        {"Brassel Autowah", 1, "brasselautowah", 9, "", "brassel-autowah"}, // 97
        {"Pedalyard", 1, "pedalyard", 0, "", "pedalyard"}, // 98
        {"Crumbel Bitcrusher", 1, "crumbelbitcrusher", 9, "", "crumbel-bitcrusher"}, // 99
        {"Pendra Panner", 1, "pendrapanner", 9, "", "pendra-panner"}, // 100
        {"Veilwood Mallets", 1, "veilwoodmallets", 7, "", "veilwood-mallets"}, // 101
        {"Pallido Reverb", 1, "pallidoreverb", 9, "", "pallido-reverb"}, // 102
        {"Nadrosk", 1, "nadrosk", 2, " V", "nadrosk-v"}, // 103
        {"Aubrelle Shimmer", 2, "aubrelleshimmer", 9, "", "aubrelle-shimmer"}, // 104
    };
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
