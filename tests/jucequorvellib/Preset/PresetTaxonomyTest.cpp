#include "jucequorvellib/src/Preset/InstrumentSuccessors.h"
#include "jucequorvellib/src/Preset/PresetTaxonomy.h"

#include <gtest/gtest.h>

#include <set>

using namespace Quorvel::JuceQuorvelLib;

namespace {

constexpr unsigned kEffectId = 44;
constexpr unsigned kHarlowe = 92;

TEST(PresetTaxonomy, TablesHaveTheirShape)
{
    EXPECT_EQ(kInstrumentTypes.size(), 15u);
    EXPECT_EQ(kFxTypes.size(), 18u);
    EXPECT_EQ(std::set<std::string>(kInstrumentTypesOrder.begin(), kInstrumentTypesOrder.end()).size(), 15u);
    for (const auto& type : kInstrumentTypesOrder)
        EXPECT_EQ(kInstrumentTypes.count(type), 1u) << type;
    EXPECT_EQ(kInstrumentTypesOrder.front(), "Bass");
    EXPECT_EQ(kInstrumentTypesOrder.back(), "Template");

    const std::pair<const TaxonomyTable*, std::array<size_t, 3>> sizes[] = {
        {&kInstrumentCharacteristics, {46, 51, 25}}, {&kFxCharacteristics, {39, 51, 27}}};
    for (const auto& [table, counts] : sizes)
    {
        EXPECT_EQ(table->at("Characteristics").size(), counts[0]);
        EXPECT_EQ(table->at("Genres").size(), counts[1]);
        EXPECT_EQ(table->at("Styles").size(), counts[2]);
    }
    EXPECT_EQ(kFactoryBankName, "Factory");
    EXPECT_EQ(kVintageFactoryBankName, "Vintage Factory");
}

TEST(PresetTaxonomy, TypeOfSubtypeFollowsTheInstrumentsTree)
{
    struct Case
    {
        const char* subtype;
        unsigned instrument;
        const char* type; // nullptr: no type
    };
    const Case cases[] = {
        {"Doubler", kEffectId, "Delay"},       {"Enhancer", kEffectId, "Other"},
        {"Template", kEffectId, "Other"},      {"Sub Bass", kEffectId, "Other"},
        {"Sub Bass", kHarlowe, "Bass"},        {"Sweeps", kHarlowe, "Sound Effects"},
        {"Sweeps", kEffectId, "Transition"},   {"Vocoder", kHarlowe, "Vocal"},
        {"Vocoder", kEffectId, "Pitch"},       {"Doubler", kHarlowe, nullptr},
        {"Classic EP", 105, "Electric Piano"}, {"Classic EP", 5000, "Electric Piano"},
        {"classic ep", kHarlowe, nullptr},     {"", kHarlowe, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto type = FindTypeOfSubtype(c.subtype, c.instrument);
        if (c.type == nullptr)
            EXPECT_FALSE(type.has_value()) << c.subtype << " for " << c.instrument;
        else
            EXPECT_EQ(type.value_or("<none>"), c.type) << c.subtype << " for " << c.instrument;
    }
}

TEST(PresetTaxonomy, SubtypesAndTables)
{
    for (unsigned id : {kHarlowe, kEffectId})
    {
        EXPECT_TRUE(GetSubtypes("Custom", id).empty());
        EXPECT_TRUE(GetSubtypes("Template", id).empty());
        EXPECT_TRUE(GetSubtypes("Nonsense", id).empty());
    }
    EXPECT_EQ(GetSubtypes("Piano", kHarlowe).front(), "Acoustic Grand");
    EXPECT_TRUE(GetSubtypes("Piano", kEffectId).empty());
    EXPECT_EQ(&GetCharacteristicsTable(kEffectId), &kFxCharacteristics);
    EXPECT_EQ(&GetCharacteristicsTable(kHarlowe), &kInstrumentCharacteristics);
    EXPECT_EQ(&GetTypeTree(200), &kInstrumentTypes);

    const auto& characteristics = kInstrumentCharacteristics.at("Characteristics");
    EXPECT_NE(std::find(characteristics.begin(), characteristics.end(), " Ad Libs"), characteristics.end());
    EXPECT_EQ(std::find(characteristics.begin(), characteristics.end(), "Ad Libs"), characteristics.end());

    const auto& instrumentGenres = kInstrumentCharacteristics.at("Genres");
    const auto& fxGenres = kFxCharacteristics.at("Genres");
    const auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(instrumentGenres, "Hip Hop/Trap"));
    EXPECT_FALSE(has(instrumentGenres, "Hip Hop / Trap"));
    EXPECT_TRUE(has(fxGenres, "Hip Hop / Trap"));
    EXPECT_FALSE(has(fxGenres, "Hip Hop/Trap"));
    EXPECT_TRUE(has(instrumentGenres, "Latin"));
    EXPECT_TRUE(has(fxGenres, "Neo-Classical"));
}

TEST(InstrumentSuccessors, OneStepOnly)
{
    EXPECT_EQ(kInstrumentSuccessors.size(), 11u);
    EXPECT_EQ(kInstrumentSuccessors.at(16), 28);
    EXPECT_EQ(kInstrumentSuccessors.at(28), 73);
    for (int id : {92, 0, 105, 200})
        EXPECT_EQ(kInstrumentSuccessors.count(id), 0u) << id;
    for (const auto& [from, to] : kInstrumentSuccessors)
        EXPECT_NE(to, 92) << from;
}

} // namespace
