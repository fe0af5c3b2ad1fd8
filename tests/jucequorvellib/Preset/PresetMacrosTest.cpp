#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include "jucequorvellib/src/Preset/PresetMacros.h"

#include <gtest/gtest.h>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

namespace {

// A preset carrying, for the given prefix, the macro values and names, macro 2 destination 5
// (amount, envelope point 3, mapping holding `mapping`), macro 1 destination 1 mapped to 7 and
// the two kinds of mapping entries; plus an entry that is no macro entry at all.
PresetData MacroPreset(const std::string& prefix = "", int32_t mapping = -1)
{
    PresetData preset = SinglePreset();
    preset.mData.clear();
    preset.mParameters = {{"Gain", 0.5f}};
    for (int m = 1; m <= 4; ++m)
    {
        preset.mParameters[prefix + "__Macro" + std::to_string(m)] = 0.5f;
        preset.mData[prefix + "__Macro" + std::to_string(m) + "_Name"] = "M";
    }
    preset.mParameters[prefix + "Macro2_Amount5"] = 0.3f;
    preset.mParameters[prefix + "Macro2_Env5_PointX3"] = 0.1f;
    preset.mData[prefix + "Macro2_Mapped5"] = Int32Entry(mapping);
    preset.mParameters[prefix + "Macro1_MaxValue1"] = 0.9f;
    preset.mData[prefix + "Macro1_Mapped1"] = Int32Entry(7);
    preset.mData[prefix + "__HW_Mapped__19"] = Int32Entry(3);
    preset.mData[prefix + "__Mapped__0"] = Int32Entry(4);
    preset.mData[prefix + "Macro5_Mapped1"] = Int32Entry(1);
    return preset;
}

struct RemovalCase
{
    const char* label;
    int part;
    bool keepAssigned;
    unsigned macroIndex;
    bool onlyThisMacro;
    std::vector<std::string> keptParameters; // besides "Gain"
    std::vector<std::string> keptData;       // besides "Macro5_Mapped1"
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.label; }

class MacroRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(MacroRemoval, RemovesExactlyTheNamedEntries)
{
    const RemovalCase& c = GetParam();
    PresetData preset = MacroPreset();
    EXPECT_TRUE(RemoveMacrosParameters(preset, c.part, c.keepAssigned, c.macroIndex, c.onlyThisMacro));

    std::map<std::string, float> expectedParameters{{"Gain", 0.5f}};
    for (const auto& name : c.keptParameters)
        expectedParameters[name] = MacroPreset().mParameters.at(name);
    std::map<std::string, std::string> expectedData{{"Macro5_Mapped1", Int32Entry(1)}};
    for (const auto& name : c.keptData)
        expectedData[name] = MacroPreset().mData.at(name);
    EXPECT_EQ(preset.mParameters, expectedParameters);
    EXPECT_EQ(preset.mData, expectedData);
}

const RemovalCase kRemovalCases[] = {
    {"Everything", 0, false, 0, false, {}, {}},
    {"OnlyMacro2", 0, false, 1, true,
     {"__Macro1", "__Macro3", "__Macro4", "Macro1_MaxValue1"},
     {"__Macro1_Name", "__Macro3_Name", "__Macro4_Name", "Macro1_Mapped1", "__HW_Mapped__19", "__Mapped__0"}},
    {"OnlyMacro4KeepsMappingEntries", 0, false, 3, true,
     {"__Macro1", "__Macro2", "__Macro3", "Macro2_Amount5", "Macro2_Env5_PointX3", "Macro1_MaxValue1"},
     {"__Macro1_Name", "__Macro2_Name", "__Macro3_Name", "Macro2_Mapped5", "Macro1_Mapped1", "__HW_Mapped__19",
      "__Mapped__0"}},
    {"KeepAssigned", 0, true, 0, false,
     {"__Macro1", "__Macro2", "__Macro3", "__Macro4", "Macro1_MaxValue1"},
     {"__Macro1_Name", "__Macro2_Name", "__Macro3_Name", "__Macro4_Name", "Macro1_Mapped1", "__HW_Mapped__19",
      "__Mapped__0"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MacroRemoval, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MacroCleanUp, NothingToRemoveGivesFalse)
{
    PresetData preset = SinglePreset();
    const std::string before = ArchiveOf(preset);
    preset.mData.erase("__HW_Mapped__3");
    const std::string withoutMapping = ArchiveOf(preset);
    EXPECT_FALSE(RemoveMacrosParameters(preset, 0, false, 0, false));
    EXPECT_EQ(ArchiveOf(preset), withoutMapping);
    EXPECT_NE(before, withoutMapping);
}

TEST(MacroCleanUp, MacroIndexOutOfRangeIsRefused)
{
    PresetData preset = MacroPreset();
    const std::string before = ArchiveOf(preset);
    PresetLogCapture log;
    EXPECT_FALSE(RemoveMacrosParameters(preset, 0, false, 4, true));
    EXPECT_EQ(ArchiveOf(preset), before);
    EXPECT_TRUE(log.Has("error", "[RemoveMacrosParameters] Cannot remove macro at index 4"));
}

TEST(MacroCleanUp, KeepAssignedRemovesDestinationsMappedToMinusOne)
{
    PresetData preset = MacroPreset("", 7);
    EXPECT_FALSE(RemoveMacrosParameters(preset, 0, true, 0, false)) << "every destination present is assigned";
    EXPECT_EQ(preset.mParameters.count("Macro2_Amount5"), 1u) << "a destination mapped to 7 stays whole";
    EXPECT_EQ(preset.mData.count("Macro2_Mapped5"), 1u);
}

TEST(MacroCleanUp, PartOfAHostPresetUsesThePartPrefix)
{
    PresetData preset = HostMulti();
    preset.mParameters = {{"_Slot1___Macro1", 1.0f}, {"_Slot2___Macro1", 1.0f}, {"__Macro1", 1.0f}};
    preset.mData = {{"_Slot2___HW_Mapped__0", Int32Entry(1)}, {"_Slot1___HW_Mapped__0", Int32Entry(1)}};
    EXPECT_TRUE(RemoveMacrosParameters(preset, 2, false, 0, false));
    EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{"_Slot1___Macro1", 1.0f}, {"__Macro1", 1.0f}}));
    EXPECT_EQ(preset.mData, (std::map<std::string, std::string>{{"_Slot1___HW_Mapped__0", Int32Entry(1)}}));
}

TEST(MacroNames, ResetWritesDefaultsUnderThePartHoldingTheInstrument)
{
    PresetData hostSingle = HostMulti(0, 79);
    hostSingle.mId.mMode = PresetDataId::eMode_Single;
    hostSingle.mData.clear();
    EXPECT_TRUE(ResetMacroNames(hostSingle, 0, false));
    EXPECT_EQ(hostSingle.mData, (std::map<std::string, std::string>{{"_Slot2___Macro1_Name", "Brightness"},
                                                                    {"_Slot2___Macro2_Name", "Timbre"},
                                                                    {"_Slot2___Macro3_Name", "Time"},
                                                                    {"_Slot2___Macro4_Name", "Movement"}}));

    PresetData multi = HostMulti();
    multi.mData = {{"__Macro3_Name", "Old"}};
    EXPECT_TRUE(ResetMacroNames(multi, 2, true));
    EXPECT_EQ(multi.mData, (std::map<std::string, std::string>{{"__Macro3_Name", "Time"}}))
        << "a complete multi has its macros unprefixed";
    EXPECT_TRUE(ResetMacroNames(multi, 4, true));
    EXPECT_EQ(multi.mData.size(), 1u);

    PresetData emptyHost = HostMulti(0, 0);
    emptyHost.mSlotIds[1].mInstrumentId = 79;
    emptyHost.mData.clear();
    EXPECT_EQ(GetMacroNamePart(emptyHost), 2) << "falls back to the part records";
}

TEST(MacroNames, ReformatCapitalisesAndKeepsFx)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"__Macro1_Name", "BRIGHTNESS"}, {"__Macro2_Name", "fx"}, {"__Macro3_Name", "Fx"}, {"__Macro4_Name", ""}};
    EXPECT_TRUE(ReformatMacroNames(preset));
    EXPECT_EQ(preset.mData, (std::map<std::string, std::string>{
                                {"__Macro1_Name", "Brightness"}, {"__Macro2_Name", "FX"}, {"__Macro3_Name", "FX"},
                                {"__Macro4_Name", ""}}));
    PresetData empty = SinglePreset();
    empty.mData.clear();
    EXPECT_TRUE(ReformatMacroNames(empty));
    EXPECT_TRUE(empty.mData.empty()) << "absent names are not created";
}

TEST(MacroCleanUp, ReservedStateEntriesGoWherevertheyAre)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"__STATE__RESERVED__MODIFIED", "1"}, {"_Slot1___STATE__RESERVED__X", "2"}, {"Other", "3"}};
    EXPECT_TRUE(RemoveReservedStateEntries(preset));
    EXPECT_EQ(preset.mData, (std::map<std::string, std::string>{{"Other", "3"}}));
    EXPECT_FALSE(RemoveReservedStateEntries(preset));
}

TEST(PresetTaxonomyCleanUp, PruneKeepsKnownValuesAndUnknownKinds)
{
    PresetDataId record;
    record.mInstrumentId = 92;
    record.mCharacteristics = {{"Genres", {"Jazz/Blues", "Polka", "Funk"}}, {"Mood", {"Odd"}}, {"Styles", {"Nope"}}};
    EXPECT_TRUE(PruneCharacteristics(record));
    EXPECT_EQ(record.mCharacteristics, (std::map<std::string, std::vector<std::string>>{
                                           {"Genres", {"Jazz/Blues", "Funk"}}, {"Mood", {"Odd"}}, {"Styles", {}}}));

    PresetDataId effect;
    effect.mInstrumentId = 20;
    effect.mCharacteristics = {{"Genres", {"Jazz/Blues", "Jazz / Blues"}}};
    PruneCharacteristics(effect);
    EXPECT_EQ(effect.mCharacteristics.at("Genres"), (std::vector<std::string>{"Jazz / Blues"})) << "effect table";
}

TEST(PresetTaxonomyCleanUp, TypeFollowsSubtype)
{
    PresetDataId effect;
    effect.mInstrumentId = 20;
    effect.mType = "Pitch";
    effect.mSubtype = "Doubler";
    EXPECT_TRUE(SetTypeFromSubtype(effect));
    EXPECT_EQ(effect.mType, "Delay");

    effect.mType = "Delay";
    EXPECT_TRUE(SetTypeFromSubtype(effect)) << "the next type listing it differs";
    EXPECT_EQ(effect.mType, "Pitch");

    effect.mSubtype = "Nothing Lists This";
    EXPECT_FALSE(SetTypeFromSubtype(effect));
    EXPECT_EQ(effect.mType, "Pitch");
}

} // namespace
