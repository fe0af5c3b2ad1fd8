#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

using namespace Quorvel::JuceQuorvelLib;

namespace {

TEST(InstrumentRegistry, OwnRowAndEmptyRows)
{
    ASSERT_EQ(InstrumentRegistry.size(), 105u);
    EXPECT_EQ(GetInstrumentName(92, true), "Harlowe");
    EXPECT_EQ(GetInstrumentName(92, false), "Harlowe");
    EXPECT_EQ(GetInstrumentBaseName(92), "Harlowe");
    EXPECT_EQ(GetInstrumentIdFromName("Harlowe"), 92);
    EXPECT_EQ(InstrumentRegistry[92].slug, "harlowe");
    EXPECT_EQ(InstrumentRegistry[92].category, 7);

    for (unsigned id : {0u, 105u, 1000u})
    {
        EXPECT_EQ(GetInstrumentName(id, true), "") << id;
        EXPECT_EQ(GetInstrumentName(id, false), "") << id;
        EXPECT_EQ(GetInstrumentBaseName(id), "") << id;
        EXPECT_FALSE(HasVersionlessName(id)) << id;
    }
    EXPECT_EQ(GetInstrumentIdFromName(""), 0);
    EXPECT_EQ(GetInstrumentIdFromName("harlowe"), 0);
    EXPECT_EQ(GetInstrumentIdFromName("Harlowe "), 0);
}

TEST(InstrumentRegistry, HostGenerationsNameThemselvesDifferently)
{
    // Id 1: version 4 with a one-blank suffix; id 60: versionless name with " V".
    EXPECT_EQ(GetInstrumentName(1, true), "Plexaro 4");
    EXPECT_EQ(GetInstrumentName(1, false), "Plexaro ");
    EXPECT_EQ(GetInstrumentName(60, true), "Plexaro V");
    EXPECT_EQ(GetInstrumentName(60, false), "Plexaro V");
    EXPECT_EQ(GetInstrumentIdFromName("Plexaro 4"), 1);
    EXPECT_EQ(GetInstrumentIdFromName("Plexaro V"), 60);
    EXPECT_EQ(GetInstrumentIdFromName("Plexaro V5"), 0);
}

TEST(InstrumentRegistry, ShortNamesMapBackToBaseNames)
{
    EXPECT_EQ(GetRegistryInstrumentName("Multi"), GetInstrumentBaseName(60));
    EXPECT_EQ(GetRegistryInstrumentName("Sampler"), GetInstrumentBaseName(69));
    EXPECT_EQ(GetRegistryInstrumentName("Harlowe"), "Harlowe");
    EXPECT_EQ(GetRegistryInstrumentName("multi"), "multi");
    EXPECT_EQ(kInstrumentCategoryNames.at(9), "Effects");
    EXPECT_EQ(kInstrumentCategoryNames.size(), 11u);
}

TEST(InstrumentRegistry, EffectIdsInNumericOrder)
{
    const auto ids = GetEffectInstrumentIds();
    std::vector<int> numbers;
    for (const auto& text : ids)
        numbers.push_back(std::stoi(text));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    const auto at99 = std::find(ids.begin(), ids.end(), "99");
    const auto at100 = std::find(ids.begin(), ids.end(), "100");
    ASSERT_NE(at99, ids.end());
    ASSERT_NE(at100, ids.end());
    EXPECT_LT(at99, at100);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "92"), ids.end());
    EXPECT_TRUE(IsEffectInstrument(44));
    EXPECT_FALSE(IsEffectInstrument(92));
    EXPECT_FALSE(IsEffectInstrument(105));
}

TEST(InstrumentRegistry, SlotNames)
{
    struct Case
    {
        int part;
        unsigned id;
        const char* prefix;
        const char* label;
    };
    const Case cases[] = {
        {2, 60, "_Slot2_", "Part 2"}, {1, 1, "_Slot1_", "Part 1"}, {1, 50, "_Slot1_", "Part 1"},
        {0, 60, "", ""},              {0, 13, "Voice0_", "Voice 1"}, {3, 26, "Voice3_", "Voice 4"},
        {1, 7, "PROG1_", "Lower"},    {0, 7, "PROG0_", "Upper"},    {2, 4, "Patch2_", "Patch 3"},
        {0, 92, "", ""},              {1, 92, "", ""},              {1, 105, "", ""},
    };
    for (const auto& c : cases)
    {
        const SlotName name = GetSlotName(c.part, c.id);
        EXPECT_EQ(name.paramPrefix, c.prefix) << c.id << "/" << c.part;
        EXPECT_EQ(name.label, c.label) << c.id << "/" << c.part;
    }
}

TEST(InstrumentRegistry, DefaultFxSelectors)
{
    // Every id the table names, and a few that fall through to the default.
    const std::map<std::pair<int, int>, std::vector<unsigned>> table = {
        {{0, 0}, {0}},
        {{6, 4}, {9, 12, 23, 88}},
        {{4, 7}, {11, 14, 18, 38, 57, 87, 98, 103}},
        {{5, 4}, {13, 27, 36}},
        {{5, 6}, {17, 59}},
        {{5, 7}, {92, 1, 10, 16, 60, 104, 105, 500}},
    };
    for (const auto& [selectors, ids] : table)
        for (unsigned id : ids)
            EXPECT_EQ(GetPlexaroDefaultFxSelectors(id), selectors) << id;
}

// ---- Properties of the whole table --------------------------------------------------------------

// The rows other than the empty row 0 and this plug-in's own row.
std::vector<unsigned> OtherRows()
{
    std::vector<unsigned> ids;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
        if (id != kHarloweInstrumentId)
            ids.push_back(id);
    return ids;
}

TEST(InstrumentRegistry, RowZeroIsNoInstrument)
{
    const InstrumentInfo& empty = InstrumentRegistry[0];
    EXPECT_EQ(empty.name + empty.key + empty.nameSuffix + empty.slug, "");
    EXPECT_EQ(empty.version, 0);
    EXPECT_EQ(empty.category, 0);
}

TEST(InstrumentRegistry, CategoryCounts)
{
    const std::map<int, int> expected = {{0, 5}, {1, 19}, {2, 12}, {3, 9}, {4, 4},  {5, 1},
                                         {6, 1}, {7, 12}, {8, 2},  {9, 37}, {10, 2}};
    std::map<int, int> counted;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
        ++counted[InstrumentRegistry[id].category];
    EXPECT_EQ(counted, expected);
    for (const auto& [category, count] : expected)
        EXPECT_EQ(kInstrumentCategoryNames.count(category), 1u) << category;
}

TEST(InstrumentRegistry, SuffixAndVersionCounts)
{
    std::map<std::string, int> suffixes;
    std::map<int, int> versions;
    for (unsigned id : OtherRows())
    {
        ++suffixes[InstrumentRegistry[id].nameSuffix];
        ++versions[InstrumentRegistry[id].version];
    }
    EXPECT_EQ(suffixes, (std::map<std::string, int>{{" V", 48}, {" ", 1}, {"", 54}}));
    EXPECT_EQ(InstrumentRegistry[1].nameSuffix, " ");
    EXPECT_EQ(versions, (std::map<int, int>{{0, 1}, {1, 69}, {2, 16}, {3, 10}, {4, 5}, {5, 1}, {6, 1}}));
    EXPECT_EQ(InstrumentRegistry[1].version, 4);
    EXPECT_EQ(InstrumentRegistry[60].version, 5);
}

TEST(InstrumentRegistry, EveryDisplayNameIsUniqueAndFindsItsRow)
{
    std::set<std::string> seen;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
    {
        const std::string name = GetInstrumentName(id, true);
        EXPECT_FALSE(InstrumentRegistry[id].name.empty()) << id;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        EXPECT_EQ(GetInstrumentIdFromName(name), static_cast<int>(id)) << name;
    }
}

TEST(InstrumentRegistry, VersionlessNamesAreExactlyTheListedIds)
{
    const std::set<unsigned> versionless = {15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101};
    for (unsigned id = 0; id <= kInstrumentCount; ++id)
    {
        EXPECT_EQ(HasVersionlessName(id), versionless.count(id) == 1) << id;
        if (versionless.count(id) == 1)
            EXPECT_EQ(GetInstrumentName(id, true), GetInstrumentName(id, false)) << id;
    }
}

// The " V" rule: a generation of 2 or more carries its digit right after the suffix, only in the
// versioned form; the plain form finds the product's first generation when there is one.
TEST(InstrumentRegistry, SuffixedGenerationsCarryTheirDigit)
{
    int versionThreeRows = 0;
    for (unsigned id : OtherRows())
    {
        const InstrumentInfo& row = InstrumentRegistry[id];
        if (row.nameSuffix != " V" || HasVersionlessName(id) || row.version < 2)
            continue;
        const std::string plain = row.name + " V";
        EXPECT_EQ(GetInstrumentName(id, true), plain + std::to_string(row.version)) << id;
        EXPECT_EQ(GetInstrumentName(id, false), plain) << id;
        if (row.version != 3)
            continue;
        ++versionThreeRows;
        int firstGeneration = 0;
        for (unsigned other = 1; other < kInstrumentCount; ++other)
            if (InstrumentRegistry[other].name == row.name && InstrumentRegistry[other].version == 1)
                firstGeneration = static_cast<int>(other);
        EXPECT_EQ(GetInstrumentIdFromName(plain), firstGeneration) << id;
    }
    EXPECT_GT(versionThreeRows, 0);
    // The piano with three generations: the plain name is its first one.
    EXPECT_EQ(GetInstrumentIdFromName(GetInstrumentName(73, false)), 16);
    EXPECT_EQ(GetInstrumentName(16, true), GetInstrumentName(16, false));
}

TEST(InstrumentRegistry, KeysAndSlugs)
{
    const std::set<unsigned> withoutSlug = {19, 20, 21, 34, 69, 71};
    const std::regex slug("[a-z0-9]+(-[a-z0-9]+)*");
    for (unsigned id = 1; id < kInstrumentCount; ++id)
    {
        const InstrumentInfo& row = InstrumentRegistry[id];
        EXPECT_EQ(row.slug.empty(), withoutSlug.count(id) == 1) << id;
        if (!row.slug.empty())
            EXPECT_TRUE(std::regex_match(row.slug, slug)) << id << " " << row.slug;
        EXPECT_FALSE(row.key.empty()) << id;
        EXPECT_TRUE(std::none_of(row.key.begin(), row.key.end(), [](char c) { return c == ' ' || std::isupper(c); }))
            << id << " " << row.key;
    }
    EXPECT_NE(InstrumentRegistry[1].slug, InstrumentRegistry[60].slug);
}

// Products with one row per generation: the host and eight emulated instruments. Generations keep
// their product's category and key, but for one emulation that changed key.
TEST(InstrumentRegistry, GenerationsOfOneProduct)
{
    std::map<std::string, std::vector<unsigned>> rowsOf;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
        rowsOf[InstrumentRegistry[id].name].push_back(id);
    std::map<std::string, std::set<std::string>> keysOf;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
        keysOf[InstrumentRegistry[id].name].insert(InstrumentRegistry[id].key);

    int products = 0;
    int productsWithSeveralKeys = 0;
    for (const auto& [name, ids] : rowsOf)
    {
        if (ids.size() < 2)
            continue;
        ++products;
        EXPECT_LE(ids.size(), 3u) << name;
        for (unsigned id : ids)
            EXPECT_EQ(InstrumentRegistry[id].category, InstrumentRegistry[ids.front()].category) << id;
        if (keysOf[name].size() > 1)
            ++productsWithSeveralKeys;
    }
    EXPECT_EQ(products, 9);
    EXPECT_EQ(productsWithSeveralKeys, 1);
    EXPECT_EQ(rowsOf["Plexaro"], (std::vector<unsigned>{1, 60}));

    // Different products never share a key.
    std::map<std::string, std::set<std::string>> namesOfKey;
    for (unsigned id = 1; id < kInstrumentCount; ++id)
        namesOfKey[InstrumentRegistry[id].key].insert(InstrumentRegistry[id].name);
    for (const auto& [key, names] : namesOfKey)
        EXPECT_EQ(names.size(), 1u) << key;
}

// The ids that preset rules name by number hold the kind of product those rules are about.
TEST(InstrumentRegistry, IdsNamedByRulesHoldTheirKindOfProduct)
{
    const std::pair<std::vector<unsigned>, int> categories[] = {
        {{1, 60}, 8},                                  // the host product
        {{4, 7, 13}, 1},                               // analog emulations with patches, programs, voices
        {{26, 69, 77, 78, 82, 84, 86, 96, 101, 92}, 7}, // samplers, the hybrid line, this plug-in
        {{9, 16, 17, 21, 23, 28, 59, 73, 88}, 3},      // pianos
        {{11, 14, 18, 38}, 4},                         // organs
        {{19, 22}, 2},                                 // dummy instrument, software synthesizer
        {{34, 50, 71}, 0},                             // shell, multi-slot product, other
        {{48}, 10},                                    // companion editor
        {{20, 24, 29, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47, 49, 54, 55, 56, 61, 62, 63, 64, 79, 90, 95,
          99, 100, 104},
         kEffectCategory}, // effect rules and channel variations
    };
    for (const auto& [ids, category] : categories)
        for (unsigned id : ids)
            EXPECT_EQ(InstrumentRegistry[id].category, category) << id;
    // Default effect selections are made for the instrument in slot 1: never an effect.
    for (unsigned id : {9u, 12u, 23u, 88u, 11u, 14u, 18u, 38u, 57u, 87u, 98u, 103u, 13u, 27u, 36u, 17u, 59u})
        EXPECT_FALSE(IsEffectInstrument(id)) << id;
}

TEST(InstrumentRegistry, EffectIdsAreTheEffectRows)
{
    const auto ids = GetEffectInstrumentIds();
    ASSERT_EQ(ids.size(), 37u);
    std::vector<std::string> expected;
    for (unsigned id = 0; id < kInstrumentCount; ++id)
        if (InstrumentRegistry[id].category == kEffectCategory)
            expected.push_back(std::to_string(id));
    EXPECT_EQ(ids, expected);
}

TEST(InstrumentRegistry, ShortNames)
{
    const std::set<int> ids = {11, 60, 69, 77, 78, 82, 84, 86, 96, 101};
    std::set<int> listed;
    std::set<std::string> shortNames;
    for (const auto& [id, shortName] : kInstrumentShortNames)
    {
        listed.insert(id);
        EXPECT_TRUE(shortNames.insert(shortName).second) << shortName;
        EXPECT_EQ(GetRegistryInstrumentName(shortName), GetInstrumentBaseName(static_cast<unsigned>(id))) << id;
        EXPECT_EQ(GetInstrumentIdFromName(shortName), 0) << shortName << " shadows a display name";
    }
    EXPECT_EQ(listed, ids);
    EXPECT_EQ(kInstrumentShortNames.at(60), "Multi");
    EXPECT_EQ(kInstrumentShortNames.at(69), "Sampler");
}

TEST(InstrumentVariations, IndexFromParameterValue)
{
    struct Case
    {
        size_t count;
        float value;
        int index;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {2, 0.0f, 0}, {2, 0.49f, 0}, {2, 0.5f, 1}, {2, 1.0f, 1},
        {3, 0.34f, 1}, {3, 0.67f, 2}, {3, 1.0f, 2}, {3, 0.2f, 0}, {3, 0.6f, 1},
        {3, -4.0f, 0}, {3, 1e30f, 2}, {3, nan, 0}, {3, inf, 2}, {3, -inf, 0}, {0, 0.5f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariationIndexFromValue(c.value, c.count), c.index) << c.count << " x " << c.value;
}

TEST(InstrumentVariations, MapEntries)
{
    using Names = std::vector<std::string>;
    const Names stereoMono = {"Stereo", "Mono"};
    const Names threeWays = {"Stereo", "MonoToStereo", "Mono"};
    const Names toStereo = {"Stereo", "MonoToStereo"};
    std::map<int, Names> expected = {{0, {"Undefined"}}};
    for (int id : {20, 29, 30, 33, 40, 41, 42, 44, 45, 46, 54, 55, 56, 61, 63, 64})
        expected[id] = stereoMono;
    for (int id : {79, 90, 99})
        expected[id] = threeWays;
    for (int id : {95, 100, 104})
        expected[id] = toStereo;
    expected[26] = Names(3, GetInstrumentBaseName(26));

    std::map<int, Names> actual;
    for (const auto& [id, entry] : InstrumentVariationsMap)
    {
        actual[id] = entry.variationNames;
        EXPECT_FALSE(entry.listedAsInstruments) << id;
        if (id != 0 && id != 26)
        {
            EXPECT_EQ(entry.paramName, "Variations") << id;
            EXPECT_TRUE(IsEffectInstrument(static_cast<unsigned>(id))) << id;
        }
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(InstrumentVariationsMap.size(), 24u);
    EXPECT_EQ(InstrumentVariationsMap.at(0).paramName, "");
    EXPECT_FALSE(GetInstrumentBaseName(26).empty());
    // The sampler-workstation emulation's first voice selects the mode.
    const std::string& param26 = InstrumentVariationsMap.at(26).paramName;
    EXPECT_EQ(param26.rfind(GetSlotName(0, 26).paramPrefix, 0), 0u) << param26;
    EXPECT_GT(param26.size(), GetSlotName(0, 26).paramPrefix.size());
    EXPECT_EQ(FindInstrumentVariations(92), nullptr);
    EXPECT_EQ(BuildInstrumentVariationsMap().size(), 24u);
}

TEST(InstrumentVariations, BrowserEntries)
{
    EXPECT_EQ(CountBrowserInstrumentEntries({"92", "60", "92"}), 2);
    EXPECT_EQ(CountBrowserInstrumentEntries({}), 0);
    std::vector<std::string> all;
    for (const auto& [id, entry] : InstrumentVariationsMap)
        all.push_back(std::to_string(id));
    EXPECT_EQ(CountBrowserInstrumentEntries(all), 24);

    const BrowserInstrumentEntry entry = GetBrowserInstrumentEntry({"92", "60", "3"}, 92, 0);
    EXPECT_EQ(entry.position, 2);
    EXPECT_EQ(entry.name, "Harlowe");
    const BrowserInstrumentEntry missing = GetBrowserInstrumentEntry({"92", "60", "3"}, 7, 0);
    EXPECT_EQ(missing.position, 0);
    EXPECT_EQ(missing.name, "");
    EXPECT_EQ(GetBrowserInstrumentEntry({}, 92, 0).name, "");
    EXPECT_EQ(GetBrowserInstrumentEntry({"200"}, 200, 0).name, "");
    EXPECT_THROW(CountBrowserInstrumentEntries({"x"}), std::invalid_argument);
    EXPECT_THROW(CountBrowserInstrumentEntries({"99999999999"}), std::out_of_range);
}

TEST(InstrumentVariations, FactoryBankNames)
{
    EXPECT_EQ(GetFactoryBankNames(92), kInstrumentFactoryBanks);
    EXPECT_EQ(GetFactoryBankNames(), kInstrumentFactoryBanks);
    EXPECT_EQ(GetFactoryBankNames(105), kInstrumentFactoryBanks);
    EXPECT_EQ(GetFactoryBankNames(44), kEffectFactoryBanks);
    EXPECT_EQ(GetFactoryBankNames(20), kEffectFactoryBanks);
    EXPECT_EQ(GetFactoryBankNames(1), kInstrumentFactoryBanks);
    EXPECT_EQ(kInstrumentFactoryBanks, (std::vector<std::string>{"Factory", "Vintage Factory"}));
    EXPECT_EQ(kEffectFactoryBanks, (std::vector<std::string>{"Factory", "Mono", "Stereo", "MonoToStereo"}));
}

// The products' own lists: their length, their fixed first names and versioned names of the
// product ("<product> <major>.<minor>", or "Factory <major>.<minor>").
TEST(InstrumentVariations, ProductBankLists)
{
    struct Case
    {
        unsigned id;
        size_t length;
        std::vector<std::string> fixedHead;
        unsigned productOfVersionedNames;
    };
    const Case cases[] = {
        {22, 8, {"Factory", "Vintage Factory"}, 22},
        {77, 2, {"Factory"}, 77},
        {78, 2, {"Factory"}, 77},
        {48, 4, {"Factory"}, 0},
        {66, 4, {"Factory"}, 66},
    };
    const std::regex version(R"( [0-9]+\.[0-9]+$)");
    for (const auto& c : cases)
    {
        const auto& banks = GetFactoryBankNames(c.id);
        ASSERT_EQ(banks.size(), c.length) << c.id;
        EXPECT_TRUE(std::equal(c.fixedHead.begin(), c.fixedHead.end(), banks.begin())) << c.id;
        EXPECT_EQ(std::set<std::string>(banks.begin(), banks.end()).size(), banks.size()) << c.id;
        for (size_t i = c.fixedHead.size(); i < banks.size(); ++i)
        {
            if (c.productOfVersionedNames == 0)
                continue;
            EXPECT_TRUE(std::regex_search(banks[i], version)) << banks[i];
            // The hybrid-instrument line names its banks after the line, the first word of its rows.
            const std::string product = GetInstrumentBaseName(c.productOfVersionedNames);
            const std::string stem = c.id == 22 || c.id == 66 ? product : product.substr(0, product.find(' '));
            EXPECT_EQ(banks[i].rfind(stem + " ", 0), 0u) << banks[i];
        }
    }
    // The companion: two versioned factory banks, then one of its own.
    const auto& companion = GetFactoryBankNames(48);
    EXPECT_TRUE(std::regex_match(companion[1], std::regex(R"(Factory [0-9]+\.[0-9]+)"))) << companion[1];
    EXPECT_TRUE(std::regex_match(companion[2], std::regex(R"(Factory [0-9]+\.[0-9]+)"))) << companion[2];
    EXPECT_EQ(companion[3].rfind(GetInstrumentBaseName(48), 0), 0u) << companion[3];
    EXPECT_EQ(GetFactoryBankNames(77), GetFactoryBankNames(78));
}

TEST(InstrumentVariations, HostBankListGathersTheOthers)
{
    const auto& software = GetFactoryBankNames(22);
    const auto& hybrid = GetFactoryBankNames(66);
    const auto& line = GetFactoryBankNames(77);
    std::vector<std::string> expected = {"Factory", "Vintage Factory"};
    expected.insert(expected.end(), software.begin() + 2, software.end());
    expected.insert(expected.end(), hybrid.begin() + 1, hybrid.begin() + 3);
    expected.push_back(line[1]);
    EXPECT_EQ(GetFactoryBankNames(60), expected);
    EXPECT_EQ(expected.size(), 11u);
}

} // namespace
