#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

namespace {

const std::string kHw = "__HW_Mapped__3";

// --- Wrapping a single preset into a part and taking it out again ------------------------------

struct WrapCase
{
    const char* label;
    unsigned slot;
    std::string singleValue; // the hardware entry of the single preset
    bool kept;               // whether the multi still has it
    std::string multiValue;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.label; }

class PresetSlotWrap : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(PresetSlotWrap, PrefixesEveryEntryAndShiftsHardwareMappingsOfPartTwo)
{
    const WrapCase& c = GetParam();
    PresetData preset = SinglePreset(92);
    preset.mData[kHw] = c.singleValue;
    preset.mSlotIds = {PresetDataId("Sub", "Inner", "Keys", "Ann", 0)};
    PresetLogCapture log;

    ASSERT_TRUE(ConvertPresetToPlexaroSlot(preset, c.slot, PresetDataId::eMode_Single));

    const std::string prefix = "_Slot" + std::to_string(c.slot) + "_";
    EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{prefix + "Gain", 0.25f}}));
    EXPECT_EQ(preset.mData.at(prefix + "Label"), "Bright");
    ASSERT_EQ(preset.mData.count(prefix + kHw), c.kept ? 1u : 0u);
    if (c.kept)
        EXPECT_EQ(preset.mData.at(prefix + kHw), c.multiValue);

    EXPECT_EQ(preset.mId.mInstrumentId, 60u);
    EXPECT_EQ(preset.mId.mVersion, "5");
    EXPECT_EQ(preset.mId.mMode, PresetDataId::eMode_Single);
    ASSERT_EQ(preset.mSlotIds.size(), 2u);
    ASSERT_EQ(preset.mNestedSlotIds.size(), 2u);
    EXPECT_EQ(preset.mSlotIds[c.slot - 1].mName, "Warm");
    EXPECT_EQ(preset.mSlotIds[2 - c.slot], PresetDataId()) << "the other part is a default record";
    EXPECT_EQ(preset.mNestedSlotIds[c.slot - 1].size(), 1u) << "the single preset's own parts move along";
    const uint32_t part1 = c.slot == 1 ? 92u : 0u;
    const uint32_t part2 = c.slot == 2 ? 92u : 0u;
    EXPECT_EQ(preset.mId.mInstrumentPart1, part1);
    EXPECT_EQ(preset.mId.mInstrumentPart2, part2);
    EXPECT_EQ(c.slot == 1 ? preset.mId.mInstVersionPart1 : preset.mId.mInstVersionPart2, "1.0.5");
    EXPECT_TRUE(log.Has("error", "[ConvertPresetToPlexaroSlot] VERSION_STRING not defined !"));
}

const WrapCase kWrapCases[] = {
    {"Part1Unchanged", 1, Int32Entry(5), true, Int32Entry(5)},
    {"Part2PlusTwenty", 2, Int32Entry(5), true, Int32Entry(25)},
    {"Part2UnmappedShiftedToo", 2, Int32Entry(-1), true, Int32Entry(19)},
    {"Part2LongValueCutToFourBytes", 2, Int32Entry(7) + "xyz", true, Int32Entry(27)},
    {"Part2ShortValueDropped", 2, "ab", false, ""},
    {"Part1ShortValueKept", 1, "ab", true, "ab"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetSlotWrap, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct ExtractCase
{
    const char* label;
    unsigned slot;
    std::string multiValue;
    std::string singleValue;
};

void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.label; }

class PresetSlotExtract : public ::testing::TestWithParam<ExtractCase>
{
};

TEST_P(PresetSlotExtract, KeepsOnlyThePartsEntriesWithoutPrefix)
{
    const ExtractCase& c = GetParam();
    PresetData multi = HostMulti();
    const std::string prefix = "_Slot" + std::to_string(c.slot) + "_";
    multi.mData[prefix + kHw] = c.multiValue;
    multi.mNestedSlotIds[c.slot - 1] = {PresetDataId("Sub", "Inner", "Keys", "Ann", 0)};

    ASSERT_TRUE(ConvertPlexaroSlotToPluginSingle(multi, c.slot, false));

    EXPECT_EQ(multi.mId.mName, c.slot == 1 ? "Left" : "Right");
    EXPECT_EQ(multi.mParameters, (std::map<std::string, float>{{"Gain", c.slot == 1 ? 0.25f : 0.75f}}));
    EXPECT_EQ(multi.mData, (std::map<std::string, std::string>{{"Label", c.slot == 1 ? "L" : "R"}, {kHw, c.singleValue}}))
        << "host entries and the other part's entries are dropped";
    ASSERT_EQ(multi.mSlotIds.size(), 1u) << "the part's own parts come back";
    EXPECT_EQ(multi.mNestedSlotIds.size(), 1u);
}

const ExtractCase kExtractCases[] = {
    {"Part2MinusTwenty", 2, Int32Entry(25), Int32Entry(5)},
    {"Part2UnmappedKept", 2, Int32Entry(-1), Int32Entry(-1)},
    {"Part2ShortKept", 2, "ab", "ab"},
    {"Part1Unchanged", 1, Int32Entry(25), Int32Entry(25)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetSlotExtract, ::testing::ValuesIn(kExtractCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PresetSlots, WrapThenExtractGivesTheSinglePresetBack)
{
    for (unsigned slot : {1u, 2u})
    {
        PresetData preset = SinglePreset(92);
        const PresetData original = preset;
        ASSERT_TRUE(ConvertPresetToPlexaroSlot(preset, slot, PresetDataId::eMode_Multi));
        ASSERT_TRUE(ConvertPlexaroSlotToPluginSingle(preset, slot, false));
        EXPECT_EQ(preset.mId, original.mId) << slot;
        EXPECT_EQ(preset.mParameters, original.mParameters) << slot;
        EXPECT_EQ(preset.mData, original.mData) << slot;
        EXPECT_TRUE(preset.mSlotIds.empty()) << slot;
    }
}

TEST(PresetSlots, ExtractionKeepsTheHostNameOnlyOutsideCompleteMultis)
{
    PresetData multi = HostMulti();
    ASSERT_TRUE(ConvertPlexaroSlotToPluginSingle(multi, 1, true));
    EXPECT_EQ(multi.mId.mName, "Left") << "a complete multi gives the part's own name";
    EXPECT_EQ(multi.mId.mPackName, "Keys");

    PresetData host = HostMulti();
    host.mId.mMode = PresetDataId::eMode_Single;
    host.mId.mInstrumentPart2 = 0;
    ASSERT_TRUE(ConvertPlexaroSlotToPluginSingle(host, 1, true));
    EXPECT_EQ(host.mId.mName, "Split");
    EXPECT_EQ(host.mId.mPackName, "Duos");
    EXPECT_EQ(host.mId.mInstrumentId, 92u);
}

TEST(PresetSlots, PartsWithoutTheirListAreExtractedAsHavingNoParts)
{
    PresetData multi = HostMulti();
    multi.mNestedSlotIds.clear(); // as read from a file that stores no part lists
    EXPECT_NO_THROW(EXPECT_TRUE(ConvertPlexaroSlotToPluginSingle(multi, 2, false)));
    EXPECT_EQ(multi.mId.mName, "Right");
    EXPECT_TRUE(multi.mSlotIds.empty());
    EXPECT_TRUE(multi.mNestedSlotIds.empty());
}

TEST(PresetSlots, RemoveSlotDropsOnlyThatPartsEntries)
{
    PresetData multi = HostMulti();
    multi.mNestedSlotIds[0] = {PresetDataId()};
    ASSERT_TRUE(RemoveSlot(multi, 1));
    EXPECT_EQ(multi.mParameters, (std::map<std::string, float>{{"_Slot2_Gain", 0.75f}, {"FX1_SELECTOR", 0.5f}}));
    EXPECT_EQ(multi.mData, (std::map<std::string, std::string>{{"_Slot2_Label", "R"}, {"FX1_NAME", "Hall"}}));
    EXPECT_EQ(multi.mId.mInstrumentPart1, 0u);
    EXPECT_EQ(multi.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(multi.mId.mInstVersionPart1, "");
    EXPECT_EQ(multi.mId.mInstrumentPart2, 79u);
    EXPECT_EQ(multi.mSlotIds[0], PresetDataId());
    EXPECT_TRUE(multi.mNestedSlotIds[0].empty());
    EXPECT_EQ(multi.mId.mMode, PresetDataId::eMode_Multi);
}

TEST(PresetSlots, ChildPartMovesUnderTheOtherPartsPrefix)
{
    PresetData preset = SinglePreset(7);
    preset.mParameters = {{"PROG1_Cutoff", 0.5f}, {"PROG2_Cutoff", 0.9f}, {"Master", 1.0f}};
    preset.mData = {{"PROG1_Name", "Upper"}};
    ConvertPresetChildXToChildY(preset, 0, 1);
    EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{"PROG2_Cutoff", 0.5f}}));
    EXPECT_EQ(preset.mData, (std::map<std::string, std::string>{{"PROG2_Name", "Upper"}}));
}

TEST(PresetSlots, ReplacingAPartKeepsTheOtherPartAndTheHost)
{
    PresetData multi = HostMulti();
    multi.mSlotIds.resize(1);
    multi.mNestedSlotIds.resize(1);
    multi.mParameters["_Slot2_Old"] = 1.0f;
    PresetData single = SinglePreset(79, "Echo");
    single.mSlotIds = {PresetDataId("Sub", "Inner", "Keys", "Ann", 0)};
    PresetLogCapture log;

    ASSERT_TRUE(ReplacePlexaroSlotWithPluginSingle(multi, single, 2));

    ASSERT_EQ(multi.mSlotIds.size(), 2u);
    ASSERT_EQ(multi.mNestedSlotIds.size(), 2u);
    EXPECT_EQ(multi.mSlotIds[1].mName, "Echo");
    EXPECT_EQ(multi.mNestedSlotIds[1].size(), 1u);
    EXPECT_EQ(multi.mId.mInstrumentPart2, 79u);
    EXPECT_EQ(multi.mId.mInstVersionPart2, "1.0.5");
    EXPECT_EQ(multi.mId.mName, "Split");
    EXPECT_EQ(multi.mId.mMode, PresetDataId::eMode_Multi);
    EXPECT_EQ(multi.mParameters, (std::map<std::string, float>{
                                     {"_Slot1_Gain", 0.25f}, {"_Slot2_Gain", 0.25f}, {"FX1_SELECTOR", 0.5f}}));
    EXPECT_EQ(multi.mData.at("_Slot2_" + kHw), Int32Entry(5)) << "no hardware shift when replacing";
    EXPECT_EQ(multi.mData.at("_Slot1_Label"), "L");
    EXPECT_TRUE(log.Has("error", "[ReplacePlexaroSlotWithPluginSingle] VERSION_STRING not defined !"));
}

// --- Refusals: each logs its message and leaves the record exactly as it was ------------------

struct RefusalCase
{
    const char* label;
    std::function<PresetData()> make;
    std::function<bool(PresetData&)> call;
    const char* level;
    std::function<std::string(const PresetData&)> message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class PresetSlotRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(PresetSlotRefusals, LogAndChangeNothing)
{
    const RefusalCase& c = GetParam();
    PresetData preset = c.make();
    const std::string before = ArchiveOf(preset);
    const std::string expected = c.message(preset);
    PresetLogCapture log;
    EXPECT_FALSE(c.call(preset));
    EXPECT_EQ(ArchiveOf(preset), before);
    EXPECT_TRUE(log.Has(c.level, expected)) << expected;
}

std::string Describe(const PresetData& p) { return PresetDataToString(p.mId); }

const RefusalCase kRefusalCases[] = {
    {"WrapIntoSlot0", [] { return SinglePreset(); }, [](PresetData& p) { return ConvertPresetToPlexaroSlot(p, 0, 0); },
     "info", [](const PresetData& p) { return "Cannot load a preset on slot 0 " + Describe(p); }},
    {"WrapIntoSlot3", [] { return SinglePreset(); }, [](PresetData& p) { return ConvertPresetToPlexaroSlot(p, 3, 0); },
     "error",
     [](const PresetData& p) {
         return "[ConvertPresetToPlexaroSlot] Cannot convert on slot bigger than 2 (plexaro slots nb)" + Describe(p);
     }},
    {"RemoveSlot0", [] { return HostMulti(); }, [](PresetData& p) { return RemoveSlot(p, 0); }, "error",
     [](const PresetData& p) { return "[RemoveSlot] This preset is a Single - cannot remove slot - " + Describe(p); }},
    {"RemoveFromSingle", [] { return SinglePreset(); }, [](PresetData& p) { return RemoveSlot(p, 1); }, "error",
     [](const PresetData& p) { return "[RemoveSlot] Can remove slot ONLY on plexaro - " + Describe(p); }},
    {"RemoveMissingSlot", [] { return HostMulti(); }, [](PresetData& p) { return RemoveSlot(p, 3); }, "error",
     [](const PresetData& p) {
         return "[RemoveSlot] Trying to remove slot 3 when preset only has 2 children - " + Describe(p);
     }},
    {"ExtractSlot0", [] { return HostMulti(); }, [](PresetData& p) { return ConvertPlexaroSlotToPluginSingle(p, 0, false); },
     "info", [](const PresetData& p) { return "Cannot convert slot 0 (Not supported) - " + Describe(p); }},
    {"ExtractFromSingle", [] { return SinglePreset(); },
     [](PresetData& p) { return ConvertPlexaroSlotToPluginSingle(p, 1, false); }, "error",
     [](const PresetData& p) { return "[ConvertPlexaroSlotToPluginSingle] Can convert ONLY plexaro - " + Describe(p); }},
    {"ExtractPart2OfHostSingle",
     [] {
         PresetData p = HostMulti();
         p.mId.mMode = PresetDataId::eMode_Single;
         return p;
     },
     [](PresetData& p) { return ConvertPlexaroSlotToPluginSingle(p, 2, false); }, "error",
     [](const PresetData& p) {
         return "[ConvertPlexaroSlotToPluginSingle] Cannot convert slot 2 as the current slot is a Single - " + Describe(p);
     }},
    {"ExtractMissingSlot",
     [] {
         PresetData p = HostMulti();
         p.mSlotIds.resize(1);
         return p;
     },
     [](PresetData& p) { return ConvertPlexaroSlotToPluginSingle(p, 2, false); }, "error",
     [](const PresetData& p) {
         return "[ConvertPlexaroSlotToPluginSingle] Trying to extract slot 2 to single when preset only has 1 children - "
              + Describe(p);
     }},
    {"ReplaceInSingle", [] { return SinglePreset(); },
     [](PresetData& p) { return ReplacePlexaroSlotWithPluginSingle(p, SinglePreset(79), 1); }, "error",
     [](const PresetData& p) {
         return "[ReplacePlexaroSlotWithPluginSingle] Cannot replace a slot in a preset that is not an plexaro preset."
              + Describe(p);
     }},
    {"ReplaceWithHost", [] { return HostMulti(); },
     [](PresetData& p) { return ReplacePlexaroSlotWithPluginSingle(p, HostMulti(), 1); }, "error",
     [](const PresetData& p) {
         return "[ReplacePlexaroSlotWithPluginSingle] Must replace an plexaro slot with a single instrument preset data "
                "source."
              + Describe(p);
     }},
    {"ReplaceInHostSingle",
     [] {
         PresetData p = HostMulti();
         p.mId.mMode = PresetDataId::eMode_Single;
         return p;
     },
     [](PresetData& p) { return ReplacePlexaroSlotWithPluginSingle(p, SinglePreset(79), 1); }, "error",
     [](const PresetData& p) {
         return "[ReplacePlexaroSlotWithPluginSingle] Plexaro presets must have eMode_Multi." + Describe(p);
     }},
    {"ReplaceSlot0", [] { return HostMulti(); },
     [](PresetData& p) { return ReplacePlexaroSlotWithPluginSingle(p, SinglePreset(79), 0); }, "info",
     [](const PresetData& p) { return "Cannot load a preset on slot 0 " + Describe(p); }},
    {"ChildOfSameParts", [] { return SinglePreset(7); },
     [](PresetData& p) {
         ConvertPresetChildXToChildY(p, 1, 1);
         return false;
     },
     "info", [](const PresetData&) { return std::string("Do not convert when src and dest are identical"); }},
    {"ChildOfHost", [] { return HostMulti(); },
     [](PresetData& p) {
         ConvertPresetChildXToChildY(p, 0, 1);
         return false;
     },
     "error",
     [](const PresetData& p) {
         return "[ConvertPresetChildXToChildY] Cannot convert slot when no instrument specified - " + Describe(p);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetSlotRefusals, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Part queries -----------------------------------------------------------------------------

TEST(PresetSlotQueries, InstrumentsAndVersionsOfParts)
{
    PresetData multi = HostMulti();
    multi.mSlotIds[1].mVersion = "5.4.3.2";
    PresetLogCapture log;
    EXPECT_EQ(GetSlotInstrumentId(multi, 0), 60u);
    EXPECT_EQ(GetSlotInstrumentId(multi, 2), 79u);
    EXPECT_EQ(GetPresetInstrumentIds(multi), (std::vector<unsigned>{60, 92, 79}));
    EXPECT_EQ(GetSlotInstrumentVersion(multi, 1), "1.0.5");
    EXPECT_EQ(GetSlotInstrumentVersionNumber(multi, 2), (Quorvel::VersionNumber{5, 4, 3}));
    EXPECT_EQ(GetSlotInstrumentVersionNumber(SinglePreset(), 3), (Quorvel::VersionNumber{}));
    EXPECT_TRUE(log.Messages("common").empty()) << "a four-number version is cut before parsing";

    EXPECT_EQ(GetSlotInstrumentId(multi, 3), 0u);
    EXPECT_EQ(GetSlotInstrumentVersion(multi, 3), "");
    EXPECT_EQ(log.CountStartingWith("Cannot get instrument on slot 3 - only 2 slots availables"), 2u);
}

TEST(PresetSlotQueries, FillSlotInstrumentInfoCopiesThePartRecords)
{
    PresetData multi = HostMulti();
    multi.mId.mInstrumentPart1 = multi.mId.mInstrumentPart2 = 0;
    multi.mId.mInstVersionPart1 = multi.mId.mInstVersionPart2 = "";
    multi.mSlotIds[0].mVariationIdx = -1;
    multi.mSlotIds[1].mVariationIdx = 2;
    FillSlotInstrumentInfo(multi);
    EXPECT_EQ(multi.mId.mInstrumentPart1, 92u);
    EXPECT_EQ(multi.mId.mInstrumentPart2, 79u);
    EXPECT_EQ(multi.mId.mInstrumentPart1VariationIdx, 0) << "raised to at least 0";
    EXPECT_EQ(multi.mId.mInstrumentPart2VariationIdx, 2);
    EXPECT_EQ(multi.mId.mInstVersionPart2, "2.0.0");

    multi.mSlotIds.resize(1);
    FillSlotInstrumentInfo(multi);
    EXPECT_EQ(multi.mId.mInstrumentPart2, 0u);
    EXPECT_EQ(multi.mId.mInstrumentPart2VariationIdx, -1);
    EXPECT_EQ(multi.mId.mInstVersionPart2, "");

    PresetData single = SinglePreset();
    const std::string before = ArchiveOf(single);
    FillSlotInstrumentInfo(single);
    EXPECT_EQ(ArchiveOf(single), before) << "only host presets are filled";
}

TEST(PresetSlotQueries, DefaultEffectSelectorsFollowPartOne)
{
    PresetData multi = HostMulti(9, 0);
    ASSERT_TRUE(SetPlexaroDefaultFxSelectors(multi));
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_SELECTOR"), 0.5f);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX2_SELECTOR"), 1.0f / 3.0f);

    PresetData single = SinglePreset();
    EXPECT_FALSE(SetPlexaroDefaultFxSelectors(single));
    EXPECT_EQ(single.mParameters.count("FX1_SELECTOR"), 0u);
}

struct VariationCase
{
    const char* label;
    int slot;
    float value;
    int index;
};

void PrintTo(const VariationCase& c, std::ostream* os) { *os << c.label; }

class PresetSlotVariations : public ::testing::TestWithParam<VariationCase>
{
};

TEST_P(PresetSlotVariations, IndexFollowsTheVariationParameter)
{
    const VariationCase& c = GetParam();
    PresetData multi = HostMulti(79, 79); // three variations
    const std::string name = c.slot == 0 ? "Variations" : "_Slot" + std::to_string(c.slot) + "_Variations";
    multi.mParameters[name] = c.value;
    if (c.slot == 0)
        multi.mId.mInstrumentId = 79;

    ASSERT_TRUE(UpdateVariationIndexFromParameter(multi, c.slot));
    EXPECT_TRUE(IsVariationIndexConsistent(multi, c.slot));
    if (c.slot == 0)
        EXPECT_EQ(multi.mId.mVariationIdx, c.index);
    else
    {
        const auto& slotIndex = c.slot == 1 ? multi.mId.mInstrumentPart1VariationIdx : multi.mId.mInstrumentPart2VariationIdx;
        EXPECT_EQ(slotIndex, c.index);
        EXPECT_EQ(multi.mSlotIds[static_cast<size_t>(c.slot - 1)].mVariationIdx, c.index);
    }
}

const VariationCase kVariationCases[] = {
    {"Part2Full", 2, 1.0f, 2},
    {"Part2Half", 2, 0.5f, 1},
    {"Part1Low", 1, 0.2f, 0},
    {"MainHigh", 0, 0.9f, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetSlotVariations, ::testing::ValuesIn(kVariationCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PresetSlotQueries, VariationRulesWithoutTheParameter)
{
    PresetData multi = HostMulti(79, 79);
    EXPECT_FALSE(UpdateVariationIndexFromParameter(multi, 2));
    EXPECT_FALSE(IsVariationIndexConsistent(multi, 2));
    EXPECT_TRUE(UpdateVariationIndexFromParameter(multi, 3)) << "other slots use the main instrument, id 60: no entry";

    PresetData sampler = HostMulti(26, 0);
    EXPECT_TRUE(IsVariationIndexConsistent(sampler, 1)) << "instrument 26 outside a complete multi";
    sampler.mId.mInstrumentPart2 = 92;
    EXPECT_FALSE(IsVariationIndexConsistent(sampler, 1));

    PresetData partless = HostMulti(79, 79);
    partless.mSlotIds.clear();
    partless.mParameters["_Slot2_Variations"] = 1.0f;
    EXPECT_TRUE(UpdateVariationIndexFromParameter(partless, 2)) << "no part record to write: no crash";
    EXPECT_EQ(partless.mId.mInstrumentPart2VariationIdx, 2);
    EXPECT_FALSE(IsVariationIndexConsistent(partless, 2)) << "a complete multi needs its part record";
}

// --- Paths and the info record ----------------------------------------------------------------

TEST(PresetPaths, BuildPresetPathJoinsRootKindPackAndName)
{
    PresetDataId record("Pads", "Lead 1.5", "Lead", "Ann", 0);
    EXPECT_EQ(PresetData::BuildPresetPath(record, "/presets/Harlowe", true), "/presets/Harlowe/Factory/Pads/Lead 1.5");
    EXPECT_EQ(PresetData::BuildPresetPath(record, "/presets/Harlowe", false), "/presets/Harlowe/User/Pads/Lead 1.5");
    record.mName = "/etc/passwd";
    EXPECT_EQ(PresetData::BuildPresetPath(record, "/presets", false), "/presets/User/Pads/etc/passwd")
        << "an absolute name stays below the root";
}

TEST(PresetPaths, ToJsonDescribesFactoryAndUserPresets)
{
    PresetDataId record("Keys", "Warm", "Keys", "Ann", 0);
    record.mInstrumentId = 92;
    record.mIsFactory = true;
    const auto factory = nlohmann::json::parse(PresetData::ToJson(record, false).dump());
    EXPECT_EQ(factory, (nlohmann::json{{"path", "Harlowe/Factory/Keys/Warm"}}));

    record.mIsFactory = false;
    const auto user = nlohmann::json::parse(PresetData::ToJson(record, true).dump());
    EXPECT_EQ(user, (nlohmann::json{{"path", "Harlowe/User/Keys/Warm"},
                                    {"preset_name", "Warm"},
                                    {"type_name", "Keys"},
                                    {"instrument_name", "Harlowe"},
                                    {"preset_modified", "1"}}));

    record.mInstrumentId = 200;
    const auto unknown = PresetData::ToJson(record, false);
    EXPECT_EQ(unknown.at("instrument_name"), "");
    EXPECT_EQ(unknown.at("path"), "User/Keys/Warm");
    EXPECT_FALSE(unknown.contains("preset_modified"));
}

} // namespace
