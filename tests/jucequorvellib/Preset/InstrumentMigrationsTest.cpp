#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include "jucequorvellib/src/Preset/InstrumentMigrations.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

namespace {

constexpr uint32_t kBit31 = 0x80000000u;

int32_t Mapped(uint32_t index) { return static_cast<int32_t>(index | kBit31); }

TEST(InstrumentMigrations, OwnInstrumentIsNeverMigrated)
{
    for (const char* version : {"", "0.1.0", "4.0.0", "9.9.9"})
    {
        PresetData preset = SinglePreset(92);
        preset.mId.mVersion = version;
        preset.mParameters = {{"Macro1", 0.3f}, {"FX1_SELECTOR", 9.0f / 13.0f}, {"FX1_Dry_Wet", 0.3f}};
        preset.mData = {{"Macro1_Name", "Cutoff"}, {"Macro1_Mapped1", Int32Entry(3)}};
        const std::string before = ArchiveOf(preset);
        PresetLogCapture log;
        ApplyInstrumentMigrations(preset, 0);
        EXPECT_EQ(ArchiveOf(preset), before) << version;
        EXPECT_TRUE(log.Lines().empty()) << version;
    }
}

struct RenameCase
{
    const char* label;
    uint32_t instrument;
    const char* version;
    bool moves;
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.label; }

class HostMacroRenaming : public ::testing::TestWithParam<RenameCase>
{
};

TEST_P(HostMacroRenaming, MovesMacrosUnderDoubleUnderscoreBefore4_90)
{
    const RenameCase& c = GetParam();
    PresetData preset = SinglePreset(c.instrument);
    preset.mId.mVersion = c.version;
    preset.mParameters = {{"Macro2", 0.3f}, {"Macro5", 0.1f}, {"Macro1", 0.6f}, {"__Macro1", 0.9f}};
    preset.mData = {{"Macro2_Name", "Cutoff"}, {"Macro2_Mapped1", Int32Entry(4)}};

    ApplyInstrumentMigrations(preset, 0);

    if (c.moves)
    {
        EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{"__Macro2", 0.3f}, {"Macro5", 0.1f}, {"__Macro1", 0.6f}}))
            << "an existing __Macro1 is overwritten";
        EXPECT_EQ(preset.mData, (std::map<std::string, std::string>{{"__Macro2_Name", "Cutoff"},
                                                                    {"Macro2_Mapped1", Int32Entry(4)}}));
    }
    else
    {
        EXPECT_EQ(preset.mParameters.count("Macro2"), 1u);
        EXPECT_EQ(preset.mData.count("Macro2_Name"), 1u);
    }
}

const RenameCase kRenameCases[] = {
    {"Id1Old", 1, "4.89.9", true},
    {"Id60Old", 60, "4.89.9", true},
    {"EmptyVersion", 60, "", true},
    {"Exact", 60, "4.90.0", false},
    {"TwoNumbers", 60, "4.90", false},
    {"LetterSuffix", 1, "4.90.0.B", false},
    {"Newer", 60, "5.0.0", false},
    {"OtherInstrument", 50, "1.0.0", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostMacroRenaming, ::testing::ValuesIn(kRenameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InstrumentMigrations, HostMultiWithAnEmptyPartLosesItsOwnMacroMappings)
{
    PresetData multi = HostMulti(92, 0);
    for (int m = 1; m <= 4; ++m)
        for (int n = 1; n <= 37; ++n)
            multi.mData["Macro" + std::to_string(m) + "_Mapped" + std::to_string(n)] = Int32Entry(n);
    multi.mParameters["Macro1_Amount1"] = 0.5f;
    const auto parameters = multi.mParameters;
    PresetLogCapture log;

    ApplyInstrumentMigrations(multi, 0);
    ApplyInstrumentMigrations(multi, 1);

    for (int m = 1; m <= 4; ++m)
    {
        EXPECT_EQ(multi.mData.count("Macro" + std::to_string(m) + "_Mapped1"), 0u);
        EXPECT_EQ(multi.mData.count("Macro" + std::to_string(m) + "_Mapped36"), 0u);
        EXPECT_EQ(multi.mData.count("Macro" + std::to_string(m) + "_Mapped37"), 1u);
    }
    EXPECT_EQ(multi.mParameters, parameters);
    EXPECT_EQ(log.Messages("common", "notice"),
              (std::vector<std::string>{"Remove macros on slot 0 on plexaro single preset"}))
        << "logged in call 0 only";

    PresetData full = HostMulti(92, 79);
    full.mData["Macro1_Mapped1"] = Int32Entry(1);
    ApplyInstrumentMigrations(full, 0);
    EXPECT_EQ(full.mData.count("Macro1_Mapped1"), 1u);
}

struct DryWetCase
{
    const char* label;
    const char* version;
    float selector;
    float dryWet; // negative: no dry/wet entry
    float expected;
};

void PrintTo(const DryWetCase& c, std::ostream* os) { *os << c.label; }

class HostDryWetFix : public ::testing::TestWithParam<DryWetCase>
{
};

TEST_P(HostDryWetFix, DoublesTheWetLevelOfEffectType9)
{
    const DryWetCase& c = GetParam();
    PresetData multi = HostMulti();
    multi.mId.mVersion = c.version;
    multi.mParameters = {{"FX2_SELECTOR", c.selector}};
    if (c.dryWet >= 0.0f)
        multi.mParameters["FX2_Dry_Wet"] = c.dryWet;
    ApplyInstrumentMigrations(multi, 0);
    if (c.dryWet >= 0.0f)
        EXPECT_FLOAT_EQ(multi.mParameters.at("FX2_Dry_Wet"), c.expected);
    else
        EXPECT_EQ(multi.mParameters.size(), 1u);
}

const DryWetCase kDryWetCases[] = {
    {"From541", "5.4.1", 9.0f / 13.0f, 0.3f, 0.6f},
    {"In542", "5.4.2", 9.0f / 13.0f, 0.3f, 0.6f},
    {"UpTo543B", "5.4.3.B", 9.0f / 13.0f, 0.3f, 0.6f},
    {"ClampedToOne", "5.4.2", 9.0f / 13.0f, 0.7f, 1.0f},
    {"Before540", "5.4.0", 9.0f / 13.0f, 0.3f, 0.3f},
    {"After544", "5.4.4", 9.0f / 13.0f, 0.3f, 0.3f},
    {"SelectorClampedTo12", "5.4.2", 1.0f, 0.3f, 0.3f},
    {"OtherType", "5.4.2", 8.0f / 13.0f, 0.3f, 0.3f},
    {"NoDryWet", "5.4.2", 9.0f / 13.0f, -1.0f, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostDryWetFix, ::testing::ValuesIn(kDryWetCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InstrumentMigrations, PartCallsUseThePartsVersionAndSkipEmptyParts)
{
    PresetData multi = HostMulti();
    multi.mId.mVersion = "5.0.0";
    multi.mSlotIds[1].mVersion = "5.4.2";
    multi.mParameters = {{"FX1_SELECTOR", 9.0f / 13.0f}, {"FX1_Dry_Wet", 0.25f}};
    ApplyInstrumentMigrations(multi, 1);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.25f);
    ApplyInstrumentMigrations(multi, 2);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.5f);

    multi.mSlotIds[1].mInstrumentId = 0;
    ApplyInstrumentMigrations(multi, 2);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.5f) << "an empty part is skipped";

    EXPECT_THROW(ApplyInstrumentMigrations(multi, 3), std::out_of_range);
}

// --- Step kinds on macro mappings --------------------------------------------------------------

struct MappingCase
{
    const char* label;
    int32_t before;
    int32_t after;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.label; }

class ListRemap : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(ListRemap, MapsListPositionsOntoTheBase)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"_Slot1_Macro3_Mapped7", Int32Entry(GetParam().before)}, {"Macro3_Mapped7", Int32Entry(Mapped(41))}};
    MigrationContext context{preset, "_Slot1_"};
    RemapMacroMappingsByList(context, "Macro3", {40, 41, 42}, 100);
    EXPECT_EQ(Int32Of(preset.mData.at("_Slot1_Macro3_Mapped7")), GetParam().after);
    EXPECT_EQ(Int32Of(preset.mData.at("Macro3_Mapped7")), Mapped(41)) << "other prefixes are left alone";
}

const MappingCase kListCases[] = {
    {"Last", Mapped(42), Mapped(102)},
    {"First", Mapped(40), Mapped(100)},
    {"WithoutBit31", 42, 42},
    {"Unmapped", -1, -1},
    {"NotListed", Mapped(43), Mapped(43)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListRemap, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.label); });

class ThresholdShift : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(ThresholdShift, ShiftsAccumulateOverThresholds)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"Macro1_Mapped36", Int32Entry(GetParam().before)}};
    MigrationContext context{preset, ""};
    ShiftMacroMappings(context, "Macro1", {50, 80}, {2, 1});
    EXPECT_EQ(Int32Of(preset.mData.at("Macro1_Mapped36")), GetParam().after);
}

const MappingCase kShiftCases[] = {
    {"BothThresholds", 79, 82},
    {"FirstThreshold", 60, 62},
    {"Below", 10, 10},
    {"Bit31PassesEveryThreshold", Mapped(5), Mapped(8)},
    {"Unmapped", -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThresholdShift, ::testing::ValuesIn(kShiftCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InstrumentMigrationSteps, ShiftWithUnequalListsDoesNothing)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"Macro1_Mapped1", Int32Entry(60)}};
    MigrationContext context{preset, ""};
    ShiftMacroMappings(context, "Macro1", {50, 80}, {2});
    ShiftMacroMappings(context, "Macro1", {}, {});
    EXPECT_EQ(Int32Of(preset.mData.at("Macro1_Mapped1")), 60);
}

class MappingRebase : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(MappingRebase, AbsoluteIndicesInRangeBecomeOffsets)
{
    PresetData preset = SinglePreset();
    preset.mData = {{"__Mapped__4", Int32Entry(GetParam().before)}, {"Macro1_Mapped1", Int32Entry(105)}};
    MigrationContext context{preset, ""};
    RebaseMappings(context, 100, 120);
    EXPECT_EQ(Int32Of(preset.mData.at("__Mapped__4")), GetParam().after);
    EXPECT_EQ(Int32Of(preset.mData.at("Macro1_Mapped1")), 105) << "only non-macro mapping entries";
}

const MappingCase kRebaseCases[] = {
    {"Inside", 105, Mapped(5)},
    {"UpperBound", 120, Mapped(20)},
    {"LowerBound", 100, Mapped(0)},
    {"Below", 99, 99},
    {"Above", 121, 121},
    {"Unmapped", -1, -1},
    {"AlreadyOffset", Mapped(5), Mapped(5)},
};

INSTANTIATE_TEST_SUITE_P(Cases, MappingRebase, ::testing::ValuesIn(kRebaseCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct VersionCase
{
    const char* version;
    const char* bound;
    bool older;
    bool atMost;
};

TEST(InstrumentMigrationSteps, VersionComparisons)
{
    const VersionCase cases[] = {
        {"4.89.9", "4.90.0", true, true},  {"4.90.0", "4.90.0", false, true}, {"4.90", "4.90.0", false, true},
        {"4.90.0.B", "4.90.0", false, true}, {"", "0.0.1", true, true},       {"5", "4.90.0", false, false},
        {"4.100.0", "4.90.0", false, false}, {"abc", "0.0.0", false, true},   {"1.2.3.4", "1.2.4", true, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsVersionOlderThan(c.version, c.bound), c.older) << c.version << " vs " << c.bound;
        EXPECT_EQ(IsVersionAtMost(c.version, c.bound), c.atMost) << c.version << " vs " << c.bound;
    }
}

} // namespace
