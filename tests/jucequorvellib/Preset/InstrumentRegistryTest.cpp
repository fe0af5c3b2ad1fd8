#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/InstrumentVariations.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    const std::pair<unsigned, std::pair<int, int>> cases[] = {
        {0, {0, 0}}, {92, {5, 7}}, {9, {6, 4}}, {88, {6, 4}}, {38, {4, 7}}, {103, {4, 7}},
        {36, {5, 4}}, {59, {5, 6}}, {104, {5, 7}}, {500, {5, 7}},
    };
    for (const auto& [id, selectors] : cases)
        EXPECT_EQ(GetPlexaroDefaultFxSelectors(id), selectors) << id;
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
    EXPECT_EQ(InstrumentVariationsMap.size(), 24u);
    EXPECT_EQ(FindInstrumentVariations(92), nullptr);
    ASSERT_NE(FindInstrumentVariations(90), nullptr);
    EXPECT_EQ(FindInstrumentVariations(90)->variationNames,
              (std::vector<std::string>{"Stereo", "MonoToStereo", "Mono"}));
    EXPECT_EQ(FindInstrumentVariations(104)->variationNames, (std::vector<std::string>{"Stereo", "MonoToStereo"}));
    EXPECT_EQ(FindInstrumentVariations(0)->variationNames, (std::vector<std::string>{"Undefined"}));
    for (const auto& [id, entry] : InstrumentVariationsMap)
        EXPECT_FALSE(entry.listedAsInstruments) << id;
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
    EXPECT_EQ(kInstrumentFactoryBanks, (std::vector<std::string>{"Factory", "Vintage Factory"}));
    EXPECT_EQ(kEffectFactoryBanks, (std::vector<std::string>{"Factory", "Mono", "Stereo", "MonoToStereo"}));
    for (unsigned id : {22u, 48u, 60u, 66u, 77u, 78u})
        EXPECT_EQ(GetFactoryBankNames(id).front(), "Factory") << id;
}

} // namespace
