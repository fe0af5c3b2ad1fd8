// The NKS metadata built from parameter descriptors and the "Pellix 3" configuration: the
// descriptive records, the waveform texts, the group tree and the performance page, then the
// whole document decoded back.
#include "wrapperlib/src/Nks/NksExport.h"
#include "wrapperlib/src/Nks/NksMetadataBuilder.h"

#include "support/NksMetadataDecoder.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using Attributes = nks::metadata::v1::parameter_descriptive_info::Attributes;

// Descriptors kept alive for the tests that point at them.
class DescriptorSet
{
public:
    ParamDescriptor& Add(const std::string& name, const std::string& display, float minimum = 0.0f, float maximum = 1.0f)
    {
        ParamDescriptor& d = mDescriptors.emplace_back();
        d.mName = name;
        d.mDisplayName = display;
        d.mMapping.SetRange(minimum, maximum);
        return d;
    }
    void SetItems(ParamDescriptor& d, std::vector<std::string> items)
    {
        ParamItemList& list = mLists.emplace_back();
        list.mItems = std::move(items);
        d.mIsList = true;
        d.mItemList = &list;
    }
    std::vector<std::pair<std::uint32_t, const ParamDescriptor*>> Parameters() const
    {
        std::vector<std::pair<std::uint32_t, const ParamDescriptor*>> out;
        std::uint32_t id = 0;
        for (const auto& d : mDescriptors)
            out.emplace_back(id++, &d);
        return out;
    }
    ParamDescriptorLookup Lookup() const
    {
        return [this](std::uint32_t id) { return id < mDescriptors.size() ? &mDescriptors[id] : nullptr; };
    }

private:
    std::deque<ParamDescriptor> mDescriptors;
    std::deque<ParamItemList> mLists;
};

// ---- Descriptive records --------------------------------------------------------------------------

struct RecordCase
{
    const char* mCase;
    const char* mName;
    const char* mDisplay;
    float mMinimum;
    float mMaximum;
    std::vector<std::string> mItems;
    std::optional<Attributes> mExpected;
};

class NksDescriptiveRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(NksDescriptiveRecord, FirstMatchingKindWins)
{
    const RecordCase& c = GetParam();
    DescriptorSet set;
    ParamDescriptor& d = set.Add(c.mName, c.mDisplay, c.mMinimum, c.mMaximum);
    if (!c.mItems.empty())
        set.SetItems(d, c.mItems);
    const auto record = DescribeNksParameter(d);
    ASSERT_EQ(record.has_value(), c.mExpected.has_value());
    if (record)
    {
        EXPECT_EQ(*record, *c.mExpected);
    }
}

const std::vector<std::string> kSixWaves = {"Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, NksDescriptiveRecord,
    ::testing::Values(
        RecordCase{"range -12 to 12 is bipolar", "Transpose", "Transpose", -12, 12, {}, Attributes{1, 0, 0, {}}},
        RecordCase{"range -1 to 2 is not", "Spread", "Spread", -1, 2, {}, std::nullopt},
        RecordCase{"bipolar with on/off in its name stays bipolar", "Pan", "Pan On/Off", -1, 1, {},
                   Attributes{1, 0, 0, {}}},
        RecordCase{"Chorus On/Off is a switch", "Chorus", "Chorus On/Off", 0, 1, {}, Attributes{2, 0, 2, {"Off", "On"}}},
        RecordCase{"a list named on/off is no switch", "Mode", "Mode On/Off", 0, 1, {"A", "B", "C"}, std::nullopt},
        RecordCase{"LFO_Wave with six items", "LFO_Wave", "Wave", 0, 1, kSixWaves,
                   Attributes{3, 6, 6, {"sine", "triangle", "saw", "saw2", "square", "S&H"}}},
        RecordCase{"LFO_Wave with two items", "LFO_Wave", "Wave", 0, 1, {"Sine", "Square"}, std::nullopt},
        RecordCase{"LFO_Wave with an Off item", "LFO_Wave", "Wave", 0, 1, {"Off", "Sine", "Square"}, std::nullopt},
        RecordCase{"Drive_Shape list", "Drive_Shape", "Curve", 0, 1, {"Soft", "Hard", "Noise"},
                   Attributes{3, 6, 3, {"default", "default", "noise"}}},
        RecordCase{"only the display name says wave", "Mode", "Wave", 0, 1, {"Sine", "Saw", "Square"}, std::nullopt}),
    [](const auto& info) { return ParamName(info.param.mCase); });

struct WaveCase
{
    const char* mItem;
    std::optional<std::string> mValue;
};

class NksWaveformItem : public ::testing::TestWithParam<WaveCase>
{
};

TEST_P(NksWaveformItem, MapsToItsDisplayValue)
{
    EXPECT_EQ(MapNksWaveformItem(GetParam().mItem), GetParam().mValue);
}

INSTANTIATE_TEST_SUITE_P(Items, NksWaveformItem,
                         ::testing::Values(WaveCase{"Random Saw", "Rand"}, WaveCase{"White Noise", "noise"},
                                           WaveCase{"Square", "square"}, WaveCase{"Saw Up", "saw"},
                                           WaveCase{"SAW DOWN", "saw2"}, WaveCase{"Sawtooth", "saw3"},
                                           WaveCase{"Sine", "sine"}, WaveCase{"Triangle", "triangle"},
                                           WaveCase{"S & H", "S&H"}, WaveCase{"SnH", "S&H"},
                                           WaveCase{"Pulse", "default"}, WaveCase{"On", std::nullopt},
                                           WaveCase{"OFF", std::nullopt}),
                         [](const auto& info) { return ParamName(info.param.mItem); });

// ---- Names and the group tree -------------------------------------------------------------------

struct StripCase
{
    const char* mText;
    const char* mPrefix;
    const char* mExpected;
};

class NksStripNamePrefix : public ::testing::TestWithParam<StripCase>
{
};

TEST_P(NksStripNamePrefix, RemovesAWholeLeadingPrefix)
{
    EXPECT_EQ(StripNamePrefix(GetParam().mText, GetParam().mPrefix), GetParam().mExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NksStripNamePrefix,
                         ::testing::Values(StripCase{"Tremolo Rate", "Tremolo", "Rate"},
                                           StripCase{"Tremolo \t Depth ", "Tremolo", "Depth"},
                                           StripCase{"Tremolo", "Tremolo", "Tremolo"},
                                           StripCase{"Pedal 12", "Pedal", "Pedal 12"},
                                           StripCase{"Reverb Mix", "Amp", "Reverb Mix"},
                                           StripCase{"Tremolos Rate", "Tremolo Rate", "Tremolos Rate"}),
                         [](const auto& info) { return ParamName(info.param.mText, "less", info.param.mPrefix); });

TEST(NksNavigationNameTest, CutsBeforeOnOffUnlessNothingIsLeft)
{
    EXPECT_EQ(NksNavigationName("Filter On/Off"), "Filter");
    EXPECT_EQ(NksNavigationName("Chorus ON/OFF"), "Chorus");
    EXPECT_EQ(NksNavigationName("On/Off"), "On/Off");
    EXPECT_EQ(NksNavigationName("Drive"), "Drive");
}

// A description in id order: grouped parameters before ungrouped ones, numbered sections, and
// two that NKS does not show.
class NksFixture : public ::testing::Test
{
protected:
    NksFixture()
    {
        Group(mSet.Add("Delay_Time", "FX Delay Time"), "FX", "Delay");
        Group(mSet.Add("Trem_Rate", "Tremolo Rate"), "", "Tremolo");
        mSet.Add("Volume", "Volume");
        Group(mSet.Add("Chorus", "Chorus On/Off"), "", "Tremolo");
        mSet.Add("CC1", "Mod Wheel").mHostFlags = HostParamFlags::kMidiCC;
        mSet.Add("Meter", "Meter").mFlags = ParamFlags::kMidiAssignable;
        Group(mSet.Add("P1_Drive", "Pedal 1 Drive Gain"), "Pedal 1", "Pedal 1 Drive");
        Group(mSet.Add("P2_Level", "Pedal Level"), "Pedal 2", "Out");
        ParamDescriptor& wave = mSet.Add("LFO_Wave", "Wave");
        mSet.SetItems(wave, kSixWaves);
        mSet.Add("Pitch", "Pitch", -12, 12).mShortDisplayName = "Pt";
    }
    static void Group(ParamDescriptor& d, const std::string& section, const std::string& group)
    {
        d.mParentGroupName = section;
        d.mGroupName = group;
    }

    DescriptorSet mSet;
};

TEST_F(NksFixture, GroupTreePutsMasterAndMainFirstAndStripsPrefixes)
{
    const ParamGroupTree tree = BuildParamGroupTree(mSet.Parameters());
    std::vector<std::string> lines;
    for (const ParamSection& section : tree)
        for (const ParamGroup& group : section.mGroups)
            for (const NksParamEntry& entry : group.mEntries)
                lines.push_back(section.mName + "/" + group.mName + "/" + std::to_string(entry.mId) + " " + entry.mName);
    const std::vector<std::string> expected = {
        "Master/Main/2 Volume",       "Master/Main/8 Wave",       "Master/Main/9 Pitch",
        "Master/Tremolo/1 Rate",      "Master/Tremolo/3 Chorus On/Off",
        "FX/Delay/0 Time",      "Pedal 1/Drive/6 Gain",     "Pedal 2/Out/7 Level"};
    EXPECT_EQ(lines, expected);
}

TEST_F(NksFixture, PerformancePageFollowsTheControllerOrderWhateverTheAssignmentOrder)
{
    JuceQuorvelLib::MidiAssignmentConfig config;
    const std::map<int, std::int32_t> assigned = {{16, 1}, {19, 3}, {18, 2}, {93, 6}, {77, 9}, {76, 4}, {71, 0}, {74, 8}};
    for (const auto& [number, id] : assigned)
        config.mCCs[JuceQuorvelLib::MidiAssignmentConfig::ControllerKey(number, 0)].mParamId = id;
    // Another channel's assignment of a page controller is not the page's.
    config.mCCs[JuceQuorvelLib::MidiAssignmentConfig::ControllerKey(20, 1)].mParamId = 2;

    const auto page = BuildNksPerformanceParams(config, mSet.Lookup());
    const std::vector<NksParamEntry> expected = {{8, "Wave"},       {0, "FX Delay Time"}, {4, "Mod Wheel"},
                                                 {9, "Pt"},         {6, "Pedal 1 Drive Gain"}, {2, "Volume"},
                                                 {3, "Chorus On/Off"}, {1, "Tremolo Rate"}};
    EXPECT_EQ(page, expected);
}

TEST_F(NksFixture, TheWholeDocumentDecodesToTheExpectedStructure)
{
    JuceQuorvelLib::MidiAssignmentConfig config;
    config.mCCs[JuceQuorvelLib::MidiAssignmentConfig::ControllerKey(16, 0)].mParamId = 5;
    config.mCCs[JuceQuorvelLib::MidiAssignmentConfig::ControllerKey(74, 0)].mParamId = 9;
    const auto parameters = mSet.Parameters();
    const auto metadata = BuildNksMetadata(BuildNksPerformanceParams(config, mSet.Lookup()),
                                           BuildParamGroupTree(parameters), parameters);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(nks::metadata::v1::write(metadata, bytes).status, 0);
    const DecodedNksMetadata decoded = DecodeNksMetadata(bytes.data(), bytes.size());

    // The page does not apply the group filter: the meter is on it.
    ASSERT_EQ(decoded.mPerformance.size(), 1u);
    EXPECT_EQ(decoded.mPerformance[0], (nks::metadata::v1::Page{"Main", {{9, "Pt"}, {5, "Meter"}}}));

    ASSERT_EQ(decoded.mGroups.size(), 4u);
    EXPECT_EQ(decoded.mGroups[0].name, "Master");
    ASSERT_EQ(decoded.mGroups[0].sections.size(), 2u);
    EXPECT_EQ(decoded.mGroups[0].sections[1],
              (nks::metadata::v1::Section{"Tremolo", {{1, "Rate"}, {3, "Chorus"}}}));
    EXPECT_EQ(decoded.mGroups[1].name, "FX");

    const std::map<std::uint32_t, Attributes> records = {
        {3, {2, 0, 2, {"Off", "On"}}},
        {8, {3, 6, 6, {"sine", "triangle", "saw", "saw2", "square", "S&H"}}},
        {9, {1, 0, 0, {}}}};
    EXPECT_EQ(decoded.mDescriptiveInfo, records);
}

TEST_F(NksFixture, WithoutAssignmentsThePageIsThereAndEmpty)
{
    const auto parameters = mSet.Parameters();
    const auto metadata = BuildNksMetadata(BuildNksPerformanceParams({}, mSet.Lookup()),
                                           BuildParamGroupTree(parameters), parameters);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(nks::metadata::v1::write(metadata, bytes).status, 0);
    const DecodedNksMetadata decoded = DecodeNksMetadata(bytes.data(), bytes.size());
    ASSERT_EQ(decoded.mPerformance.size(), 1u);
    EXPECT_EQ(decoded.mPerformance[0].name, "Main");
    EXPECT_TRUE(decoded.mPerformance[0].parameters.empty());
}

// ---- The text export ------------------------------------------------------------------------------

TEST(NksExportText, MatchesTheGoldenFileAndCountsMenuIdsFromOne)
{
    const std::vector<NksParamEntry> performance = {{0, "Bright"}, {20, "Volume"}};
    ParamGroupTree tree(2);
    tree[0].mName = "Master";
    tree[0].mGroups = {{"Main", {{0, "Bright"}, {20, "Volume"}}}, {"Tremolo", {{5, "Rate"}}}};
    tree[1].mName = "FX";
    tree[1].mGroups = {{"Delay", {{30, "Time"}}}};
    const NksExport result = BuildNksExport(performance, tree);

    EXPECT_EQ(result.mText, "# PERFORMANCE\n"
                            "--- 0 Bright\n"
                            "--- 20 Volume\n"
                            "# GROUPS\n"
                            "# Master\n"
                            "=== Main\n"
                            "----- 0 Bright\n"
                            "----- 20 Volume\n"
                            "=== Tremolo\n"
                            "----- 5 Rate\n"
                            "# FX\n"
                            "=== Delay\n"
                            "----- 30 Time\n");

    const NksMenuNode& menu = result.mMenu;
    ASSERT_EQ(menu.mSubmenus.size(), 3u);
    EXPECT_EQ(menu.mSubmenus[0].mName, "Performance");
    EXPECT_EQ(menu.mSubmenus[0].mItems[0].mId, 1);
    EXPECT_EQ(menu.mSubmenus[0].mItems[1].mId, 2);
    // Two sections: one submenu each.
    ASSERT_EQ(menu.mSubmenus[1].mSubmenus.size(), 2u);
    EXPECT_EQ(menu.mSubmenus[1].mSubmenus[1].mName, "Tremolo");
    EXPECT_EQ(menu.mSubmenus[1].mSubmenus[1].mItems[0].mId, 5);
    // One section: its parameters sit in the group's own menu.
    EXPECT_TRUE(menu.mSubmenus[2].mSubmenus.empty());
    ASSERT_EQ(menu.mSubmenus[2].mItems.size(), 1u);
    EXPECT_EQ(menu.mSubmenus[2].mItems[0].mId, 6);
    EXPECT_EQ(menu.mSubmenus[2].mItems[0].mText, "Time");
}

TEST(NksExportText, WithoutAPerformancePageTheGroupsFollowDirectly)
{
    EXPECT_EQ(BuildNksExport({}, {}).mText, "# PERFORMANCE\n# GROUPS\n");
}

} // namespace
} // namespace Quorvel::test
