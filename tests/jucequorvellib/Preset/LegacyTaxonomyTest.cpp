#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"
#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/StringListMap.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

using namespace Quorvel::JuceQuorvelLib;

namespace {

using Kinds = std::map<std::string, std::vector<std::string>>;
using Names = std::vector<std::string>;

struct MigrationCase
{
    const char* label;
    // input
    unsigned instrument;
    const char* name;
    const char* legacyType;
    const char* type;
    const char* subtype;
    Names legacy;
    bool factory;
    // expected
    const char* expectedType;
    const char* expectedSubtype;
    Names expectedLegacy;
    Kinds expectedKinds;
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.label; }

class LegacyTaxonomyMigration : public ::testing::TestWithParam<MigrationCase>
{
};

PresetDataId RecordOf(const MigrationCase& c)
{
    PresetDataId r;
    r.mInstrumentId = c.instrument;
    r.mName = c.name;
    r.mLegacyType = c.legacyType;
    r.mType = c.type;
    r.mSubtype = c.subtype;
    r.mLegacyCharacteristics = c.legacy;
    r.mIsFactory = c.factory;
    return r;
}

TEST_P(LegacyTaxonomyMigration, ReclassifiesAndIsStable)
{
    const MigrationCase& c = GetParam();
    PresetDataId r = RecordOf(c);
    ConvertLegacyTaxonomy(r);
    EXPECT_EQ(r.mType, c.expectedType);
    EXPECT_EQ(r.mSubtype, c.expectedSubtype);
    EXPECT_EQ(r.mLegacyCharacteristics, c.expectedLegacy);
    EXPECT_EQ(r.mCharacteristics, c.expectedKinds);

    PresetDataId again = r;
    ConvertLegacyTaxonomy(again);
    EXPECT_EQ(again.mType, r.mType);
    EXPECT_EQ(again.mSubtype, r.mSubtype);
    EXPECT_EQ(again.mLegacyCharacteristics, r.mLegacyCharacteristics);
    EXPECT_EQ(again.mCharacteristics, r.mCharacteristics);
}

const Names kFactoryList = {"Soft", "Acid", "Dark", "Soft", "Pop/Rock", "Kick", "Phase", "Hip Hop / Trap",
                            "Soundscapes", "Sequence"};

const MigrationCase kCases[] = {
    {"bass first known name", 92, "B", "Bass", "", "", {"Aggressive", "Dark"}, false,
     "Bass", "Hard Bass", {"Aggressive", "Dark"}, {{"Characteristics", {"Aggressive"}}, {"Styles", {"Dark"}}}},
    {"bass order decides", 92, "B", "Bass", "", "", {"Quiet", "Hard"}, false,
     "Bass", "Sub Bass", {"Quiet", "Hard"}, {{"Characteristics", {"Quiet"}}, {"Styles", {"Hard"}}}},
    {"bass unknown name", 92, "B", "Bass", "", "", {"Bright"}, false,
     "Bass", "", {"Bright"}, {{"Styles", {"Bright"}}}},
    {"bass no names", 92, "B", "Bass", "", "", {}, false, "Bass", "", {}, {}},
    {"brass user", 92, "B", "Brass", "", "", {"Hard"}, false,
     "Brass & Winds", "Synth Brass", {"Hard"}, {{"Styles", {"Hard"}}}},
    {"brass factory of new product", 92, "B", "Brass", "", "", {"Hard"}, true,
     "Brass & Winds", "Brass Synth", {"Hard"}, {{"Styles", {"Hard"}}}},
    {"woodwind factory id 92", 92, "W", "Unknown", "Brass & Winds", "Woodwind", {}, true,
     "Brass & Winds", "Winds Acoustic", {}, {}},
    {"woodwind factory id 6", 6, "W", "Unknown", "Brass & Winds", "Woodwind", {}, true,
     "Brass & Winds", "Winds Synth", {}, {}},
    {"orchestral brass factory id 6", 6, "W", "Unknown", "Brass & Winds", "Orchestral Brass", {}, true,
     "Brass & Winds", "Brass Synth", {}, {}},
    {"factory piano rename", 92, "P", "Unknown", "Piano", "Grand Piano", {}, true, "Piano", "Acoustic Grand", {}, {}},
    {"keys funky", 92, "K", "Keys", "", "", {"Funky"}, false,
     "Keys", "Plucked Keys", {"Funky"}, {{"Styles", {"Funky"}}}},
    {"keys plain", 92, "K", "Keys", "", "", {"Warm"}, false,
     "Keys", "Classic Synth Keys", {"Warm"}, {{"Styles", {"Warm"}}}},
    {"organ", 92, "O", "Organ", "", "", {"Warm"}, false,
     "Organ", "Synth Organ", {"Warm"}, {{"Styles", {"Warm"}}}},
    {"sequence arp in any case", 92, "My Arp 1", "Sequence", "", "", {"Bright"}, false,
     "Sequence", "Arpeggio", {"Bright"}, {{"Styles", {"Bright"}}}},
    {"sequence noise", 92, "Seq 1", "Sequence", "", "", {"Noise"}, false,
     "Sequence", "Noise Sequence", {"Noise"}, {{"Characteristics", {"Noise"}}}},
    {"sequence nothing", 92, "Seq 1", "Sequence", "", "", {"Bright"}, false,
     "Sequence", "", {"Bright"}, {{"Styles", {"Bright"}}}},
    {"sfx ambient", 92, "S", "SFX", "", "", {"Ambient"}, false,
     "Sound Effects", "Ambient SFX", {"Ambient"}, {{"Genres", {"Ambient"}}}},
    {"percussion renamed", 92, "D", "Percussion", "", "", {}, false, "Drums", "", {}, {}},
    {"default name blocks derivation", 92, "Default", "Guitar", "", "", {}, false, "Keys", "", {}, {}},
    {"existing subtype kept", 92, "X", "Bass", "Lead", "Solo Lead", {"Dark"}, false,
     "Lead", "Solo Lead", {"Dark"}, {{"Styles", {"Dark"}}}},
    {"type kept, subtype from legacy type", 92, "X", "Bass", "Keys", "", {"Dark"}, false,
     "Keys", "Sub Bass", {"Dark"}, {{"Styles", {"Dark"}}}},
    {"retired type renamed", 92, "X", "Unknown", "Guitar", "", {}, false, "Keys", "", {}, {}},
    {"unknown type moves to subtype", 92, "X", "Bass", "Foo", "", {}, false, "Custom", "Foo", {}, {}},
    {"unknown legacy type kept", 92, "X", "Zither", "Zither", "", {}, false, "Zither", "", {}, {}},
    {"classic EP rule over legacy", 9, "E", "Keys", "", "", {"Funky"}, false,
     "Electric Piano", "Classic EP", {"Funky"}, {{"Styles", {"Funky"}}}},
    {"classic EP rule id 17", 17, "E", "Unknown", "", "", {}, false, "Electric Piano", "Classic EP", {}, {}},
    {"clavinet rule", 23, "E", "Keys", "", "", {}, false, "Electric Piano", "Clavinet", {}, {}},
    {"tonewheel rule", 38, "E", "Keys", "", "", {}, false, "Organ", "Tonewheel Organ", {}, {}},
    {"piano without variations", 16, "P", "Keys", "", "", {}, false, "Piano", "", {}, {}},
    {"effect rule whatever legacy", 44, "D", "Bass", "", "", {"Dark"}, false,
     "Delay", "Tape Delay", {"Dark"}, {{"Styles", {"Dark"}}}},
    {"effect without rule", 62, "D", "Bass", "", "", {"Dark"}, false,
     "Bass", "", {"Dark"}, {{"Styles", {"Dark"}}}},
    {"factory ambient pad with soundtrack", 92, "P", "Pad", "Pad", "Ambient Pad", {"Quiet", "Soundtrack"}, true,
     "Pad", "Atmosphere", {"Soundtrack"}, {{"Genres", {"Soundtrack"}}}},
    {"factory ambient pad quiet", 92, "P", "Pad", "", "", {"Quiet"}, true, "Pad", "Classic Synth Pad", {}, {}},
    {"user ambient pad", 92, "P", "Pad", "", "", {"Quiet"}, false,
     "Pad", "Ambient Pad", {"Quiet"}, {{"Characteristics", {"Quiet"}}}},
    {"factory characteristic renames", 92, "F", "Unknown", "Keys", "Bells", kFactoryList, true,
     "Keys", "Bells", {"Acid", "Dark", "Hip Hop/Trap", "Pop", "Sequence/Loop", "Soft", "Soundscape"},
     {{"Characteristics", {"Sequence/Loop"}},
      {"Genres", {"Hip Hop/Trap", "Pop"}},
      {"Styles", {"Acid", "Dark", "Soft", "Soundscape"}}}},
    {"user keeps old names and duplicates", 92, "F", "Unknown", "Keys", "Bells", kFactoryList, false,
     "Keys", "Bells", kFactoryList,
     {{"Characteristics", {"Pop/Rock", "Kick", "Phase", "Hip Hop / Trap", "Soundscapes", "Sequence"}},
      {"Styles", {"Soft", "Acid", "Dark", "Soft"}}}},
    {"factory instrument vintage and long release", 92, "V", "Unknown", "Keys", "Bells",
     {"Vintage Factory", "Long Release"}, true,
     "Keys", "Bells", {"Long Release", "Vintage Factory"}, {{"Characteristics", {"Long"}}}},
    {"factory effect keeps both", 44, "V", "Unknown", "Delay", "Doubler", {"Vintage Factory", "Long Release"}, true,
     "Delay", "Doubler", {"Long Release", "Vintage Factory"},
     {{"Characteristics", {"Long Release", "Vintage Factory"}}}},
};

INSTANTIATE_TEST_SUITE_P(Examples, LegacyTaxonomyMigration, ::testing::ValuesIn(kCases),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.label); });

// Every renamed factory characteristic, alone in a factory record: its current name, or nothing.
// A user record keeps the old name.
TEST(LegacyTaxonomy, EveryFactoryCharacteristicRename)
{
    const std::pair<const char*, const char*> renames[] = {
        {"Aggressive", ""},      {"Arpeggio", ""},   {"Hip Hop / Trap", "Hip Hop/Trap"},
        {"Initial", ""},         {"Kick", ""},       {"Long", ""},
        {"Overdrive", "Distorted"}, {"Phase", ""},   {"Pop/Rock", "Pop"},
        {"Quiet", ""},           {"Sequence", "Sequence/Loop"}, {"Soundscapes", "Soundscape"},
        {"Synth Choir", ""},     {"Woodwind", ""},
    };
    EXPECT_EQ(std::size(renames), kFactoryCharacteristicRenames.size());
    for (const auto& [old, current] : renames)
    {
        for (bool factory : {true, false})
        {
            PresetDataId r;
            r.mInstrumentId = 92;
            r.mName = "P";
            r.mType = "Keys";
            r.mSubtype = "Bells";
            r.mLegacyCharacteristics = {old};
            r.mIsFactory = factory;
            ConvertLegacyTaxonomy(r);
            const Names expected = !factory ? Names{old} : *current == '\0' ? Names{} : Names{current};
            EXPECT_EQ(r.mLegacyCharacteristics, expected) << old << (factory ? " (factory)" : " (user)");
        }
    }
}

TEST(LegacyTaxonomy, EveryRetiredTypeName)
{
    const std::pair<const char*, const char*> renames[] = {
        {"Brass", "Brass & Winds"}, {"Guitar", "Keys"},          {"Percussion", "Drums"},
        {"Percussive", "Drums"},    {"SFX", "Sound Effects"},    {"Synth Lead", "Lead"},
    };
    EXPECT_EQ(std::size(renames), kLegacyTypeRenames.size());
    for (const auto& [old, current] : renames)
    {
        PresetDataId r;
        r.mInstrumentId = 92;
        r.mName = "P";
        r.mType = old;
        r.mSubtype = "Kept";
        ConvertLegacyTaxonomy(r);
        EXPECT_EQ(r.mType, current) << old;
        EXPECT_EQ(r.mSubtype, "Kept") << old;
    }
}

// Every renamed factory subtype. Under "Brass & Winds" only the maker's own instruments (here id
// 92, above 85) take the mapped name; an emulation (id 6) gets the synth subtype of its family.
TEST(LegacyTaxonomy, EveryFactorySubtypeRename)
{
    struct Case
    {
        const char* type;
        const char* old;
        const char* forOwnInstrument;
        const char* forEmulation;
    };
    const Case cases[] = {
        {"Brass & Winds", "Creative Brass", "Brass Hybrid", "Brass Synth"},
        {"Brass & Winds", "Orchestral Brass", "Brass Acoustic", "Brass Synth"},
        {"Brass & Winds", "Synth Brass", "Brass Synth", "Brass Synth"},
        {"Brass & Winds", "Wind Ensemble", "Winds Hybrid", "Winds Synth"},
        {"Brass & Winds", "Woodwind", "Winds Acoustic", "Winds Synth"},
        {"Piano", "Cinematic Piano", "Hybrid", "Hybrid"},
        {"Piano", "Creative Piano", "Hybrid", "Hybrid"},
        {"Piano", "Grand Piano", "Acoustic Grand", "Acoustic Grand"},
        {"Piano", "Upright Piano", "Acoustic Upright", "Acoustic Upright"},
    };
    size_t renames = 0;
    for (const auto& [type, table] : kFactorySubtypeRenames)
        renames += table.size();
    EXPECT_EQ(renames, std::size(cases));
    for (const auto& c : cases)
    {
        for (unsigned id : {92u, 6u})
        {
            PresetDataId r;
            r.mInstrumentId = id;
            r.mName = "P";
            r.mType = c.type;
            r.mSubtype = c.old;
            r.mIsFactory = true;
            ConvertLegacyTaxonomy(r);
            EXPECT_EQ(r.mSubtype, id == 92 ? c.forOwnInstrument : c.forEmulation) << c.old << " for " << id;
            EXPECT_EQ(r.mType, c.type);
        }
    }
}

TEST(LegacyTaxonomy, ExistingCharacteristicsAreNotResorted)
{
    PresetDataId r;
    r.mLegacyType = "Bass";
    r.mLegacyCharacteristics = {"Dark"};
    r.mCharacteristics = {{"Genres", {"Jazz/Blues"}}};
    ConvertLegacyTaxonomy(r);
    EXPECT_EQ(r.mCharacteristics, (Kinds{{"Genres", {"Jazz/Blues"}}}));
    EXPECT_EQ(r.mFallbackType, "Custom");
}

TEST(LegacyTaxonomy, FallbackTypeIsTheRecordsOwn)
{
    PresetDataId r;
    r.mName = "X";
    r.mLegacyType = "Bass";
    r.mType = "Foo";
    r.mFallbackType = "Template";
    ConvertLegacyTaxonomy(r);
    EXPECT_EQ(r.mType, "Template");
    EXPECT_EQ(r.mSubtype, "Foo");
}

TEST(AppendToStringListMap, CreatesThenAppendsKeepingDuplicates)
{
    Kinds map;
    AppendToStringListMap("a", "k", map);
    AppendToStringListMap("b", "k", map);
    AppendToStringListMap("a", "k", map);
    AppendToStringListMap("c", "j", map);
    EXPECT_EQ(map, (Kinds{{"j", {"c"}}, {"k", {"a", "b", "a"}}}));
}

} // namespace
