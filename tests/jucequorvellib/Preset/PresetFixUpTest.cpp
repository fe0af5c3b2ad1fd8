#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include "support/TempFolder.h"

#include "jucequorvellib/src/Preset/FactoryPresetFavorites.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"
#include "jucequorvellib/src/Preset/PresetFixUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;
namespace fs = std::filesystem;

namespace {

// --- Post-load fix-up ---------------------------------------------------------------------------

TEST(PresetFixUp, OwnPresetGetsItsTaxonomyAndNothingElse)
{
    PresetData preset = SinglePreset(92);
    preset.mId.mType.clear();
    preset.mId.mLegacyType = "Keys";
    PresetData expected = preset;
    ConvertLegacyTaxonomy(expected.mId);
    ASSERT_NE(expected.mId.mType, "");
    EXPECT_TRUE(PresetData::FixUpAfterLoad(preset));
    EXPECT_EQ(ArchiveOf(preset), ArchiveOf(expected));
}

TEST(PresetFixUp, MigrationsRunForThePresetAndEachPart)
{
    // The dry/wet fix doubles once per call whose record's version is in its range.
    PresetData multi = HostMulti();
    multi.mId.mVersion = "5.4.1";
    multi.mSlotIds[0].mVersion = "5.4.2";
    multi.mSlotIds[1].mVersion = "5.4.3";
    multi.mParameters = {{"FX1_SELECTOR", 9.0f / 13.0f}, {"FX1_Dry_Wet", 0.1f}};
    EXPECT_TRUE(PresetData::FixUpAfterLoad(multi));
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.8f) << "calls 0, 1 and 2";
}

TEST(PresetFixUp, PartlessInstrumentLosesItsPartData)
{
    PresetData single = SinglePreset(58);
    single.mSlotIds = {PresetDataId(), PresetDataId()};
    single.mNestedSlotIds = {{PresetDataId()}, {PresetDataId()}};
    PresetData::FixUpAfterLoad(single);
    EXPECT_TRUE(single.mSlotIds.empty());
    EXPECT_TRUE(single.mNestedSlotIds.empty());

    PresetData multi = HostMulti(58, 92);
    multi.mNestedSlotIds = {{PresetDataId()}, {PresetDataId()}};
    PresetData::FixUpAfterLoad(multi);
    EXPECT_TRUE(multi.mNestedSlotIds[0].empty()) << "slot record 1 counts from 1";
    EXPECT_EQ(multi.mNestedSlotIds[1].size(), 1u);
}

TEST(PresetFixUp, PartRecordsWithoutListsAreNoProblem)
{
    PresetData multi = HostMulti(58, 92);
    multi.mNestedSlotIds.clear();
    EXPECT_NO_THROW(PresetData::FixUpAfterLoad(multi));
    EXPECT_EQ(multi.mSlotIds.size(), 2u);
}

// --- Save As ------------------------------------------------------------------------------------

PresetDataId NewRecord()
{
    PresetDataId record("Mine", "Saved", "Keys", "Me", PresetDataId::eMode_Single);
    record.mInstrumentId = 79;
    record.mVersion = "2.1.0";
    record.mPlexaroVersionLast = "5.1.0";
    record.mConvertedFromSingle = true;
    record.mIsTwoPartMulti = true;
    return record;
}

TEST(PresetSaveAs, WholePresetTakesTheNewRecordAndNoValues)
{
    const PresetData source = HostMulti();
    const PresetData saved(NewRecord(), source, 0, kHarloweInstrumentId);
    EXPECT_EQ(saved.mId.mName, "Saved");
    EXPECT_EQ(saved.mId.mInstrumentId, 92u);
    EXPECT_FALSE(saved.mId.mConvertedFromSingle);
    EXPECT_FALSE(saved.mId.mIsTwoPartMulti);
    EXPECT_EQ(saved.mSlotIds, source.mSlotIds);
    EXPECT_EQ(saved.mNestedSlotIds, source.mNestedSlotIds);
    EXPECT_TRUE(saved.mParameters.empty());
    EXPECT_TRUE(saved.mData.empty());
}

TEST(PresetSaveAs, MultiPartInstrumentsGetTheirPartCount)
{
    PresetDataId record = NewRecord();
    const PresetData sampler(record, SinglePreset(), 0, 26);
    EXPECT_EQ(sampler.mId.mMode, PresetDataId::eMode_Multi);
    ASSERT_EQ(sampler.mSlotIds.size(), 10u);
    for (const auto& part : sampler.mSlotIds)
    {
        EXPECT_EQ(part.mInstrumentId, 26u);
        EXPECT_EQ(part.mMode, PresetDataId::eMode_Single);
    }

    record.mMode = PresetDataId::eMode_Multi;
    const PresetData host(record, HostMulti(), 0, 60);
    ASSERT_EQ(host.mSlotIds.size(), 2u);
    EXPECT_EQ(host.mSlotIds[1].mInstrumentId, 79u) << "host parts keep their instruments";

    record.mMode = PresetDataId::eMode_Single;
    const PresetData single(record, HostMulti(), 0, 13);
    EXPECT_EQ(single.mSlotIds.size(), 2u) << "a single keeps the source's parts";
}

TEST(PresetSaveAs, SavingAPartOfASingleMakesAHostRecord)
{
    PresetData source = SinglePreset();
    source.mSlotIds = {PresetDataId(), PresetDataId()};
    const PresetData saved(NewRecord(), source, 1, kHarloweInstrumentId);
    EXPECT_EQ(saved.mId.mInstrumentId, 60u);
    EXPECT_EQ(saved.mId.mMode, PresetDataId::eMode_Single);
    EXPECT_EQ(saved.mId.mInstrumentPart1, 79u);
    EXPECT_EQ(saved.mId.mInstVersionPart1, "2.1.0");
    EXPECT_EQ(saved.mId.mVersion, "5.1.0");
    EXPECT_EQ(saved.mSlotIds[0].mName, "Saved");
    EXPECT_EQ(saved.mSlotIds[1], PresetDataId());

    const PresetData intoMulti(NewRecord(), HostMulti(), 2, kHarloweInstrumentId);
    EXPECT_EQ(intoMulti.mId.mName, "Split") << "a multi keeps its own record";
    EXPECT_EQ(intoMulti.mSlotIds[1].mName, "Saved");
}

TEST(PresetSaveAs, MissingPartIsAnOutOfRangeError)
{
    PresetData source = SinglePreset();
    source.mSlotIds = {PresetDataId(), PresetDataId()};
    EXPECT_THROW(PresetData(NewRecord(), source, 3, 92), std::out_of_range);
    EXPECT_THROW(PresetData(NewRecord(), SinglePreset(), 1, 92), std::out_of_range);
}

// --- Comparison ---------------------------------------------------------------------------------

struct EqualityCase
{
    const char* label;
    std::function<void(PresetData&)> changeB;
    bool equal;
    const char* logged; // the one line expected, or nothing
};

void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.label; }

class PresetComparison : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P(PresetComparison, ToleratesTinyValueChangesOnly)
{
    PresetData a = HostMulti();
    a.mParameters = {{"Gain", 0.5f}, {"Tone", 0.1f}};
    a.mNestedSlotIds = {{PresetDataId()}, {}};
    PresetData b = a;
    GetParam().changeB(b);
    PresetLogCapture log;
    EXPECT_EQ(ArePresetsEqual(a, b), GetParam().equal);
    const auto messages = log.Messages();
    if (GetParam().logged == nullptr)
        EXPECT_TRUE(messages.empty());
    else
        EXPECT_EQ(messages, (std::vector<std::string>{GetParam().logged}));
}

const EqualityCase kEqualityCases[] = {
    {"Same", [](PresetData&) {}, true, nullptr},
    {"WithinTolerance", [](PresetData& b) { b.mParameters["Gain"] = 0.500009f; }, true, nullptr},
    {"AtTolerance", [](PresetData& b) { b.mParameters["Gain"] = 0.50001f; }, false,
     "Preset are different Gain : 0.5 =/= Gain : 0.50001"},
    {"OtherKey", [](PresetData& b) { b.mParameters = {{"Gain", 0.5f}, {"Tonf", 0.1f}}; }, false,
     "Preset are different Tone : 0.1 =/= Tonf : 0.1"},
    {"NaN", [](PresetData& b) { b.mParameters["Gain"] = std::numeric_limits<float>::quiet_NaN(); }, false,
     "Preset are different Gain : 0.5 =/= Gain : nan"},
    {"OneMoreValue", [](PresetData& b) { b.mParameters["Extra"] = 0.0f; }, false, nullptr},
    {"DataText", [](PresetData& b) { b.mData["FX1_NAME"] = "Room"; }, false, nullptr},
    {"MainRecord", [](PresetData& b) { b.mId.mName = "Other"; }, false, nullptr},
    {"IgnoredRecordMember", [](PresetData& b) { b.mId.mVariationIdx = 3; }, true, nullptr},
    {"PartRecord", [](PresetData& b) { b.mSlotIds[1].mName = "Other"; }, false, nullptr},
    {"PartCount", [](PresetData& b) { b.mSlotIds.pop_back(); }, false, nullptr},
    {"PartList", [](PresetData& b) { b.mNestedSlotIds[1].push_back(PresetDataId()); }, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetComparison, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Favourites of factory presets ---------------------------------------------------------------

TEST(FactoryFavorites, SideFileLivesUnderFactoryEditAndIgnoresTheVintageBank)
{
    EXPECT_EQ(GetFactoryPresetFavoritePath("/r/Harlowe/Factory/Vintage Factory/Warm"),
              "/r/FactoryEdit/Harlowe/Factory/Factory/Warm.info");
    EXPECT_EQ(GetFactoryPresetFavoritePath("/r/Harlowe/Factory/Factory/Warm"),
              "/r/FactoryEdit/Harlowe/Factory/Factory/Warm.info");
    EXPECT_EQ(GetFactoryPresetFavoritePath("/r/Harlowe/Factory/Keys/Lead 1.5"),
              "/r/FactoryEdit/Harlowe/Factory/Keys/Lead 1.5.info");
    EXPECT_EQ(GetFactoryPresetFavoritePath("Keys/Warm"), "") << "too few folders";
}

TEST(FactoryFavorites, WrittenFlagIsReadBackUntilTheSideFileGoes)
{
    Quorvel::test::TempFolder folder;
    const fs::path vintage = folder.Path() / "Harlowe" / "Factory" / "Vintage Factory" / "Warm";
    const fs::path plain = folder.Path() / "Harlowe" / "Factory" / "Factory" / "Warm";
    PresetDataId record;
    record.mIsFavorite = true;
    ASSERT_TRUE(WriteFactoryPresetFavorite(vintage, record));
    const fs::path side = GetFactoryPresetFavoritePath(plain);
    EXPECT_TRUE(fs::is_regular_file(side));
    EXPECT_EQ(std::distance(fs::directory_iterator(side.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left";

    PresetDataId read;
    ReadFactoryPresetFavorite(plain, read);
    EXPECT_TRUE(read.mIsFavorite) << "both banks share the side file";

    fs::remove(side);
    PresetDataId fallback;
    fallback.mIsFavorite = false;
    ReadFactoryPresetFavorite(plain, fallback);
    EXPECT_FALSE(fallback.mIsFavorite);

    folder.WriteText("FactoryEdit/Harlowe/Factory/Factory/Warm.info", "22 serialization::archive 10 0 7");
    PresetDataId damaged;
    damaged.mIsFavorite = true;
    ReadFactoryPresetFavorite(plain, damaged);
    EXPECT_TRUE(damaged.mIsFavorite) << "a short side file leaves the flag";
}

TEST(FactoryFavorites, UnwritableSideFolderGivesFalse)
{
    Quorvel::test::TempFolder folder;
    folder.WriteText("FactoryEdit", "a file where the folder should be");
    PresetDataId record;
    EXPECT_FALSE(WriteFactoryPresetFavorite(folder.Path() / "Harlowe" / "Factory" / "Factory" / "Warm", record));
    EXPECT_FALSE(WriteFactoryPresetFavorite("Warm", record));
}

} // namespace
