#include "jucequorvellib/src/Preset/PresetData.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quorvel::JuceQuorvelLib;

namespace {

TEST(PresetDataId, DefaultsMarkAbsentValues)
{
    const PresetDataId id;
    EXPECT_EQ(id.mLegacyType, "Unknown");
    EXPECT_EQ(id.mFallbackType, "Custom");
    EXPECT_EQ(id.mVariationIdx, -1);
    EXPECT_EQ(id.mHardwareVersion, -1);
    EXPECT_EQ(id.mIsInitPreset, -1);
    EXPECT_EQ(id.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(id.mInstrumentPart2VariationIdx, -1);
    EXPECT_EQ(id.mInstrumentId, 0u);
    EXPECT_EQ(id.mMode, 0);
    EXPECT_EQ(id.mPlaylistPreset, 0);
    EXPECT_EQ(id.mReservedNumber, 0u);
    EXPECT_FALSE(id.mIsFactory);

    const PresetDataId built("Pads", "Lead 1", "Lead", "Ann", PresetDataId::eMode_Multi);
    EXPECT_EQ(built.mPackName, "Pads");
    EXPECT_EQ(built.mName, "Lead 1");
    EXPECT_EQ(built.mType, "Lead");
    EXPECT_EQ(built.mSoundDesigner, "Ann");
    EXPECT_EQ(built.mMode, 1);
    EXPECT_EQ(built.mLegacyType, "Unknown");
}

struct EqualityCase
{
    const char* member;
    std::function<void(PresetDataId&)> change;
    bool stillEqual;
};

void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.member; }

class PresetDataIdEquality : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P(PresetDataIdEquality, ComparesIdentityMembersOnly)
{
    PresetDataId a("Pads", "Lead", "Lead", "Ann", 0);
    a.mCharacteristics = {{"Genres", {"Jazz"}}};
    PresetDataId b = a;
    GetParam().change(b);
    EXPECT_EQ(a == b, GetParam().stillEqual);
    EXPECT_EQ(b == a, GetParam().stillEqual);
}

const EqualityCase kEqualityCases[] = {
    {"mName", [](PresetDataId& r) { r.mName += "x"; }, false},
    {"mSoundDesigner", [](PresetDataId& r) { r.mSoundDesigner = "Bo"; }, false},
    {"mPackName", [](PresetDataId& r) { r.mPackName = "Keys"; }, false},
    {"mArtist", [](PresetDataId& r) { r.mArtist = "X"; }, false},
    {"mType", [](PresetDataId& r) { r.mType = "Pad"; }, false},
    {"mSubtype", [](PresetDataId& r) { r.mSubtype = "Soft Lead"; }, false},
    {"mInstrumentId", [](PresetDataId& r) { r.mInstrumentId = 92; }, false},
    {"mIsFavorite", [](PresetDataId& r) { r.mIsFavorite = true; }, false},
    {"mCharacteristics order", [](PresetDataId& r) { r.mCharacteristics["Genres"].push_back("Soul"); }, false},
    {"mCharacteristics kind", [](PresetDataId& r) { r.mCharacteristics["Styles"]; }, false},
    {"mComment", [](PresetDataId& r) { r.mComment = "c"; }, false},
    {"mIsFactory", [](PresetDataId& r) { r.mIsFactory = true; }, false},
    {"mReservedNumber", [](PresetDataId& r) { r.mReservedNumber = 1; }, false},
    {"mVersion", [](PresetDataId& r) { r.mVersion = "1.0"; }, false},
    {"mFlagA", [](PresetDataId& r) { r.mFlagA = 1; }, false},
    {"mFlagB", [](PresetDataId& r) { r.mFlagB = 1; }, false},
    {"mFlagC", [](PresetDataId& r) { r.mFlagC = 1; }, false},
    {"mMode", [](PresetDataId& r) { r.mMode = 2; }, false},
    {"mVariationIdx", [](PresetDataId& r) { r.mVariationIdx = 3; }, true},
    {"mLegacyType", [](PresetDataId& r) { r.mLegacyType = "Bass"; }, true},
    {"mLegacyCharacteristics", [](PresetDataId& r) { r.mLegacyCharacteristics = {"Dark"}; }, true},
    {"mProductIds", [](PresetDataId& r) { r.mProductIds = {4}; }, true},
    {"mMetadata", [](PresetDataId& r) { r.mMetadata["k"] = "v"; }, true},
    {"mInstrumentPart1", [](PresetDataId& r) { r.mInstrumentPart1 = 9; }, true},
    {"mPlaylistPreset", [](PresetDataId& r) { r.mPlaylistPreset = 1; }, true},
    {"mIsFromHostState", [](PresetDataId& r) { r.mIsFromHostState = true; }, true},
};

INSTANTIATE_TEST_SUITE_P(Members, PresetDataIdEquality, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.member); });

TEST(PresetData, CopiesCarryTransientMembers)
{
    PresetData a;
    a.mId.mIsFromHostState = true;
    a.mId.mHostVersion = "2.0";
    a.mId.mConvertedFromSingle = true;
    a.mData["blob"] = std::string("\0\1\2\3", 4);
    const PresetData b = a;
    EXPECT_TRUE(b.mId.mIsFromHostState);
    EXPECT_EQ(b.mId.mHostVersion, "2.0");
    EXPECT_TRUE(b.mId.mConvertedFromSingle);
    EXPECT_EQ(b.mData.at("blob").size(), 4u);
}

TEST(IsVariationIndexValid, FollowsTheVariationsMap)
{
    struct Case
    {
        int32_t instrument;
        int32_t index;
        bool valid;
    };
    const Case cases[] = {
        {44, -1, false}, {44, 0, true},  {44, 1, true},  {44, 2, false},  // "Stereo", "Mono"
        {79, 2, true},   {79, 3, false}, {44, -5, false},
        {92, -1, true},  {92, 0, true},  {92, 7, true},  {7, -1, true},   // no entry: anything goes
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVariationIndexValid(c.instrument, c.index), c.valid) << c.instrument << " " << c.index;
}

TEST(PresetDataToString, DescribesRecordOnOneLine)
{
    PresetDataId id("Pads", "Warm", "Keys", "Ann", 0);
    id.mInstrumentId = 92;
    id.mSubtype = "Lofi Keys";
    id.mVariationIdx = 0;
    id.mCharacteristics = {{"Genres", {"Jazz/Blues", "Soul/R&B"}}, {"Styles", {"Warm"}}};
    EXPECT_EQ(PresetDataToString(id),
              "p : Warm sd : Ann pk : Pads i : Harlowe 0 t : Keys st : Lofi Keys m : Single c : [Jazz/Blues, "
              "Soul/R&B, Warm] (User)");

    id.mMode = 2;
    id.mIsFactory = true;
    id.mCharacteristics.clear();
    EXPECT_EQ(PresetDataToString(id),
              "p : Warm sd : Ann pk : Pads i : Harlowe 0 t : Keys st : Lofi Keys m : Multi c : [] (Factory)");

    PresetData preset;
    preset.mId = PresetDataId("P", "Multi", "", "", 1);
    preset.mSlotIds = {PresetDataId("A", "One", "", "", 0), PresetDataId("B", "Two", "", "", 0)};
    const std::string text = DescribePresetData(preset);
    EXPECT_EQ(text.find("p : Multi"), 0u);
    EXPECT_NE(text.find("\n Single - p : One"), std::string::npos);
    EXPECT_NE(text.find("\n Single - p : Two"), std::string::npos);
}

} // namespace
