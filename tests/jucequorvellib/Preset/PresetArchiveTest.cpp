#include "jucequorvellib/src/Preset/PresetArchive.h"

#include "ArchiveText.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::ArchiveText;

namespace {

std::string Save(PresetData& preset)
{
    std::ostringstream os;
    SavePresetArchive(os, preset);
    return os.str();
}

PresetData Load(const std::string& text)
{
    std::istringstream is(text);
    PresetData preset;
    LoadPresetArchive(is, preset);
    return preset;
}

PresetData WarmPreset()
{
    PresetData preset;
    preset.mId.mName = "Warm";
    preset.mId.mPackName = "User";
    preset.mId.mInstrumentId = 92;
    preset.mId.mSoundDesigner = "Ann";
    preset.mId.mVersion = "1.0.0";
    preset.mId.mType = "Keys";
    preset.mParameters["Volume"] = 0.5f;
    return preset;
}

TEST(PresetArchiveWriting, WorkedLayoutByteForByte)
{
    PresetData preset = WarmPreset();
    const std::string expected =
        "22 serialization::archive 10 0 7 0 7 4 Warm 4 User 92 3 Ann 7 Unknown 0 0 0 0 0 0 0  0 5 1.0.0 "
        "0 0 0 0 -1 0 0 0  0 0 1 0 0 0 4 Type 4 Keys 0 0 0 7 0 0 0 0 0 0 1 0 0 0 6 Volume 0.5 0 0\n";
    EXPECT_EQ(Save(preset), expected);
}

TEST(PresetArchiveWriting, FloatsUseEightSignificantDigitsInClassicLocale)
{
    // A host may switch the global locale to one with a decimal comma and digit grouping.
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));

    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},          {1.0f / 3.0f, "0.33333334"}, {-2.5f, "-2.5"},
        {1234567.9f, "1234567.9"}, {1e-7f, "1e-07"},       {123456789.0f, "1.2345679e+08"},
        {0.0f, "0"},
    };
    for (const auto& c : cases)
    {
        PresetData preset;
        preset.mParameters["p"] = c.value;
        const std::string text = Save(preset);
        EXPECT_NE(text.find(std::string("1 p ") + c.text + " 0 0\n"), std::string::npos) << text;
    }
    std::locale::global(previous);
}

TEST(PresetArchiveWriting, NonFiniteValuesBecomeZeroInFileAndPreset)
{
    PresetData preset;
    preset.mParameters["a"] = std::numeric_limits<float>::infinity();
    preset.mParameters["b"] = -std::numeric_limits<float>::infinity();
    preset.mParameters["c"] = std::numeric_limits<float>::quiet_NaN();
    const std::string text = Save(preset);
    EXPECT_NE(text.find("1 a 0 1 b 0 1 c 0"), std::string::npos) << text;
    for (const auto& [name, value] : preset.mParameters)
        EXPECT_EQ(value, 0.0f) << name;
    EXPECT_EQ(Load(text).mParameters.size(), 3u);
}

TEST(PresetArchiveWriting, EveryArchiveStartsWithVersionTenHeader)
{
    PresetData preset;
    preset.mSlotIds.resize(2);
    preset.mNestedSlotIds.resize(2);
    EXPECT_EQ(Save(preset).substr(0, 32), "22 serialization::archive 10 0 7");
}

TEST(PresetArchiveWriting, MetadataIsRefreshedFromMembers)
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mMetadata = {{"Tags", "x"}, {"SampleDuration", "44100"}, {"Artist", "stale"}, {"Custom", "kept"}};
    id.mInstrumentPart1 = 17;
    id.mInstVersionPart1 = "";
    id.mInstrumentPart2 = 0;
    id.mInstVersionPart2 = "2.0"; // no instrument: the version is not stored
    id.mPlaylistPreset = -3;
    id.mIsOriginalFactory = true;
    id.mHardwareVersion = 2;
    id.mCharacteristics = {{"Genres", {"Jazz", "Soul"}}, {"Styles", {"Bright"}}, {"Empty", {}}};
    Save(preset);

    const std::map<std::string, std::string> expected = {
        {"SampleDuration", "44100"}, {"Custom", "kept"}, {"InstrumentPart1", "17"}, {"InstVersionPart1", ""},
        {"OriginalFactory", "1"},   {"HardwareVersion", "2"},
        {"Characteristics", "Empty,;Genres,Jazz|Soul;Styles,Bright;"},
    };
    EXPECT_EQ(id.mMetadata, expected);
}

// --- Reading of every class version, from fixtures written by hand ---------------------------

// The list of texts carries class information only in the first record of an archive.
ArchiveText& RecordV1Fields(ArchiveText& a, const char* name, bool firstRecord = true)
{
    a.Text(name).Text("Pads").Num(44).Text("Bob").Text("Bass");
    if (firstRecord)
        a.ClassInfo(0);
    return a.Num(2).Num(0).Text("Dark").Text("Soft")
        .Num(1).Num(1).Text("A comment").Num(123456789012345LL).Text("2.1.0");
}

struct VersionCase
{
    const char* label;
    std::function<std::string()> archive;
    std::function<void(const PresetData&)> check;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.label; }

class PresetArchiveVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(PresetArchiveVersions, ReadsAsStored)
{
    const PresetData preset = Load(GetParam().archive());
    GetParam().check(preset);
}

std::string Version0(int legacyMode)
{
    ArchiveText a;
    a.ClassInfo(0).Num(1).Num(0).Num(1).Num(legacyMode).Num(1);
    a.ClassInfo(0).Text("Old").Text("Bob").Text("Bass").Num(1);
    a.ClassInfo(0).Num(0).Num(0);                                  // slot records
    a.ClassInfo(0).Num(0).Num(0);                                  // floats
    a.ClassInfo(0).Num(3).Num(0).ClassInfo(0).Text("Gain").Text("0.75").Text("Level").Text(" 0.5dB")
        .Text("Name").Text("Piano");
    return a.Str();
}

const VersionCase kVersionCases[] = {
    {"v0", [] { return Version0(5); },
     [](const PresetData& p) {
         EXPECT_EQ(p.mId.mName, "Old");
         EXPECT_EQ(p.mId.mSoundDesigner, "Bob");
         EXPECT_EQ(p.mId.mLegacyType, "Bass");
         EXPECT_TRUE(p.mId.mIsFactory);
         EXPECT_EQ(p.mId.mPackName, "Factory");
         EXPECT_EQ(p.mId.mFlagB, 1);
         EXPECT_EQ(p.mId.mFlagA, 0);
         EXPECT_EQ(p.mId.mFlagC, 1);
         EXPECT_EQ(p.mId.mMode, 1);
         EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"Gain", 0.75f}, {"Level", 0.5f}}));
         EXPECT_EQ(p.mData, (std::map<std::string, std::string>{{"Name", "Piano"}}));
     }},
    {"v0 mode 0", [] { return Version0(0); }, [](const PresetData& p) { EXPECT_EQ(p.mId.mMode, 0); }},
    {"v0 mode -2", [] { return Version0(-2); }, [](const PresetData& p) { EXPECT_EQ(p.mId.mMode, -2); }},
    {"v0 user", [] {
         ArchiveText a;
         a.ClassInfo(0).Num(0).Num(0).Num(0).Num(0).Num(0);
         a.ClassInfo(0).Text("U").Text("").Text("Pad").Num(0);
         a.ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) { EXPECT_EQ(p.mId.mPackName, "User"); }},
    {"v2", [] {
         ArchiveText a;
         a.ClassInfo(2).ClassInfo(2);
         RecordV1Fields(a, "Two").Num(1).Num(0).Num(1).Num(1);
         a.ClassInfo(0).Num(1).Num(2);
         RecordV1Fields(a, "Slot", false).Num(0).Num(0).Num(0).Num(0);
         a.ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("Cutoff").Raw("0.25");
         a.ClassInfo(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) {
         EXPECT_EQ(p.mId.mName, "Two");
         EXPECT_EQ(p.mId.mPackName, "Pads");
         EXPECT_EQ(p.mId.mInstrumentId, 44u);
         EXPECT_EQ(p.mId.mLegacyCharacteristics, (std::vector<std::string>{"Dark", "Soft"}));
         EXPECT_TRUE(p.mId.mIsFactory);
         EXPECT_TRUE(p.mId.mIsFavorite);
         EXPECT_EQ(p.mId.mComment, "A comment");
         EXPECT_EQ(p.mId.mReservedNumber, 123456789012345ULL);
         EXPECT_EQ(p.mId.mVersion, "2.1.0");
         EXPECT_EQ(p.mId.mFlagA, 1);
         EXPECT_EQ(p.mId.mFlagC, 1);
         EXPECT_EQ(p.mId.mMode, 1);
         EXPECT_EQ(p.mId.mVariationIdx, -1);
         ASSERT_EQ(p.mSlotIds.size(), 1u);
         EXPECT_EQ(p.mSlotIds[0].mName, "Slot");
         EXPECT_TRUE(p.mNestedSlotIds.empty());
         EXPECT_EQ(p.mParameters.at("Cutoff"), 0.25f);
     }},
    {"v3", [] {
         ArchiveText a;
         a.ClassInfo(3).ClassInfo(3);
         RecordV1Fields(a, "Three").Num(0).Num(0).Num(0).Num(1);
         a.ClassInfo(0).Num(1).Num(3);
         RecordV1Fields(a, "Part", false).Num(0).Num(0).Num(0).Num(0);
         a.ClassInfo(0).Num(1).Num(0);           // list of lists, one list
         a.Num(1).Num(3);                        // inner list: no class information again
         RecordV1Fields(a, "Nested", false).Num(0).Num(0).Num(0).Num(0);
         a.ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) {
         ASSERT_EQ(p.mNestedSlotIds.size(), 1u);
         ASSERT_EQ(p.mNestedSlotIds[0].size(), 1u);
         EXPECT_EQ(p.mNestedSlotIds[0][0].mName, "Nested");
         EXPECT_EQ(p.mSlotIds.at(0).mName, "Part");
     }},
    {"v6 sample duration", [] {
         ArchiveText a;
         a.ClassInfo(6).ClassInfo(6);
         RecordV1Fields(a, "Six").Num(0).Num(0).Num(0).Num(0).Num(2).Num(2).Num(0).Num(7).Num(-9)
             .Text("reserved").Num(44100);
         a.ClassInfo(0).Num(0).Num(6).ClassInfo(0).Num(0).Num(0);
         a.ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) {
         EXPECT_EQ(p.mId.mVariationIdx, 2);
         EXPECT_EQ(p.mId.mProductIds, (std::vector<int32_t>{7, -9}));
         EXPECT_EQ(p.mId.mReservedText, "reserved");
         EXPECT_EQ(p.mId.mMetadata, (std::map<std::string, std::string>{{"SampleDuration", "44100"}}));
     }},
    {"v6 no sample duration", [] {
         ArchiveText a;
         a.ClassInfo(6).ClassInfo(6);
         RecordV1Fields(a, "Six").Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Text("").Num(0);
         a.ClassInfo(0).Num(0).Num(6).ClassInfo(0).Num(0).Num(0);
         a.ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) { EXPECT_TRUE(p.mId.mMetadata.empty()); }},
    {"v7 metadata mirrors", [] {
         ArchiveText a;
         a.ClassInfo(7).ClassInfo(7);
         RecordV1Fields(a, "Seven").Num(0).Num(0).Num(0).Num(1).Num(0).Num(0).Num(0).Text("");
         a.ClassInfo(0).Num(9).Num(0).ClassInfo(0)
             .Text("Characteristics").Text(";Genres,Jazz||Soul;;Styles,Bright,extra;Moods;")
             .Text("HardwareVersion").Text("3")
             .Text("InstVersionPart1").Text("1.2")
             .Text("InstrumentPart1").Text("16")
             .Text("InstrumentPart2VariationIdx").Text("1")
             .Text("OriginalFactory").Text("0")
             .Text("PlaylistPreset").Text("4")
             .Text("Subtype").Text("Hard Bass")
             .Text("Type").Text("Bass");
         a.ClassInfo(0).Num(0).Num(7).ClassInfo(0).Num(0).Num(0);
         a.ClassInfo(0).Num(0).Num(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) {
         const PresetDataId& id = p.mId;
         EXPECT_EQ(id.mType, "Bass");
         EXPECT_EQ(id.mSubtype, "Hard Bass");
         EXPECT_EQ(id.mHardwareVersion, 3);
         EXPECT_EQ(id.mIsInitPreset, -1);
         EXPECT_EQ(id.mInstrumentPart1, 16u);
         EXPECT_EQ(id.mInstVersionPart1, "1.2");
         EXPECT_EQ(id.mInstrumentPart2, 0u);
         EXPECT_EQ(id.mInstrumentPart1VariationIdx, -1);
         EXPECT_EQ(id.mInstrumentPart2VariationIdx, 1);
         EXPECT_FALSE(id.mIsOriginalFactory);
         EXPECT_EQ(id.mPlaylistPreset, 4);
         const std::map<std::string, std::vector<std::string>> characteristics = {
             {"Genres", {"Jazz", "Soul"}}, {"Styles", {"Bright"}}, {"Moods", {}}};
         EXPECT_EQ(id.mCharacteristics, characteristics);
         EXPECT_EQ(id.mMetadata.size(), 9u);
     }},
    {"v8 drops tags", [] {
         ArchiveText a;
         a.ClassInfo(8).ClassInfo(8);
         RecordV1Fields(a, "Eight").Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Text("");
         a.ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("OriginalFactory").Text("1");
         a.Num(2).Num(0).Text("tag one").Text("tag two"); // former tags: class already met
         a.ClassInfo(0).Num(0).Num(8).ClassInfo(0).Num(0).Num(0);
         a.ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("x").Raw("1");
         a.Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) {
         EXPECT_TRUE(p.mId.mIsOriginalFactory);
         EXPECT_EQ(p.mParameters.at("x"), 1.0f);
         EXPECT_EQ(p.mId.mLegacyCharacteristics.size(), 2u);
     }},
    {"v9 playlist field wins", [] {
         ArchiveText a;
         a.ClassInfo(9).ClassInfo(9);
         RecordV1Fields(a, "Nine").Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Text("");
         a.ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("PlaylistPreset").Text("4");
         a.Num(0).Num(0).Num(12);
         a.ClassInfo(0).Num(0).Num(9).ClassInfo(0).Num(0).Num(0);
         a.ClassInfo(0).Num(0).Num(0).Num(0).Num(0);
         return a.Str();
     },
     [](const PresetData& p) { EXPECT_EQ(p.mId.mPlaylistPreset, 12); }},
};

INSTANTIATE_TEST_SUITE_P(ClassVersions, PresetArchiveVersions, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.label); });

TEST(PresetArchiveReading, RefusesNewerClassVersionsWithTheirNumber)
{
    struct Case
    {
        std::string archive;
        const char* message;
    };
    const Case cases[] = {
        {ArchiveText().ClassInfo(10).ClassInfo(7).Str(), "PresetData version 10 is too high. Can't read preset."},
        {ArchiveText().ClassInfo(12).Str(), "PresetData version 12 is too high. Can't read preset."},
        {ArchiveText().ClassInfo(7).ClassInfo(10).Text("x").Str(),
         "PresetDataId version 10 is too high. Can't read preset."},
    };
    for (const auto& c : cases)
    {
        try
        {
            Load(c.archive);
            ADD_FAILURE() << "accepted " << c.archive;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PresetArchiveReading, AcceptsLibraryVersionsUpToEighteen)
{
    for (unsigned library : {4u, 10u, 11u, 17u, 18u})
    {
        ArchiveText a(library);
        a.ClassInfo(7).ClassInfo(7).Text("Lib").Text("P").Num(92).Text("").Text("Unknown").ClassInfo(0).Num(0).Num(0)
            .Num(0).Num(0).Text("").Num(0).Text("").Num(0).Num(0).Num(0).Num(0).Num(-1).Num(0).Num(0).Text("")
            .ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(7).ClassInfo(0).Num(0).Num(0)
            .ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("v").Raw("5.000000000e-01").Num(0).Num(0);
        const PresetData preset = Load(a.Str());
        EXPECT_EQ(preset.mId.mName, "Lib") << library;
        EXPECT_EQ(preset.mParameters.at("v"), 0.5f) << library;
    }
    for (unsigned library : {3u, 19u})
        EXPECT_THROW(Load(ArchiveText(library).ClassInfo(7).Str()), PresetArchiveError) << library;
}

TEST(PresetArchiveReading, RefusesBadFraming)
{
    PresetData warm = WarmPreset();
    const std::string good = Save(warm);
    const std::string cases[] = {
        "",
        "22 serialization::archivX 10 0 7",
        "21 serialization::archiv 10 0 7",
        good.substr(0, good.size() / 2),
        "22 serialization::archive 10 1 7",                    // tracked object
        "22 serialization::archive 10 0 7 0 7 99999999999999999999 x", // length beyond 64 bits
        "22 serialization::archive 10 0 7 0 7 4 Warm 4 User 92x",
    };
    for (const auto& text : cases)
        EXPECT_THROW(Load(text), PresetArchiveError) << text;
}

TEST(PresetArchiveReading, UnparsableMetadataNumbersRaiseConversionErrors)
{
    const auto archiveWith = [](const char* key, const char* value) {
        ArchiveText a;
        a.ClassInfo(7).ClassInfo(7).Text("M").Text("P").Num(1).Text("").Text("").ClassInfo(0).Num(0).Num(0)
            .Num(0).Num(0).Text("").Num(0).Text("").Num(0).Num(0).Num(0).Num(0).Num(-1).Num(0).Num(0).Text("")
            .ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text(key).Text(value)
            .ClassInfo(0).Num(0).Num(7).ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0).Num(0).Num(0);
        return a.Str();
    };
    EXPECT_THROW(Load(archiveWith("HardwareVersion", "x1")), std::invalid_argument);
    EXPECT_THROW(Load(archiveWith("IsInitPreset", "99999999999")), std::out_of_range);
    EXPECT_EQ(Load(archiveWith("InstrumentPart2", "4294967295")).mId.mInstrumentPart2, 4294967295u)
        << "ids are written unsigned and must read back";
}

TEST(PresetArchiveReading, ParseHelperReadsOnlyTheHead)
{
    PresetData preset = WarmPreset();
    std::string text = Save(preset);
    // Damage everything after the main record: a head read must not look at it.
    const size_t slots = text.find(" 0 0 0 7 ");
    ASSERT_NE(slots, std::string::npos);
    text = text.substr(0, slots) + " garbage";

    std::istringstream is(text);
    PresetDataParseHelper head;
    LoadPresetArchive(is, head);
    EXPECT_EQ(head.mId.mName, "Warm");
    EXPECT_EQ(head.mId.mType, "Keys");
    EXPECT_TRUE(head.mParameters.empty());
    EXPECT_THROW(Load(text), PresetArchiveError);
}

TEST(PresetArchiveReading, TransientMembersKeepDefaults)
{
    PresetData preset = WarmPreset();
    preset.mId.mIsFromHostState = true;
    preset.mId.mHostVersion = "9.9";
    preset.mId.mFallbackType = "Other";
    preset.mId.mConvertedFromSingle = true;
    preset.mId.mIsTwoPartMulti = true;
    const PresetDataId read = Load(Save(preset)).mId;
    EXPECT_FALSE(read.mIsFromHostState);
    EXPECT_EQ(read.mHostVersion, "");
    EXPECT_EQ(read.mFallbackType, "Custom");
    EXPECT_FALSE(read.mConvertedFromSingle);
    EXPECT_FALSE(read.mIsTwoPartMulti);
}

TEST(PresetArchiveSideArchives, FavouriteAndFilesRoundTrip)
{
    std::ostringstream favoriteOut;
    SavePresetArchive(favoriteOut, PresetDataFactoryModified{true});
    EXPECT_EQ(favoriteOut.str(), "22 serialization::archive 10 0 7 1\n");
    PresetDataFactoryModified favorite;
    std::istringstream favoriteIn(favoriteOut.str());
    LoadPresetArchive(favoriteIn, favorite);
    EXPECT_TRUE(favorite.mIsFavorite);

    // A bundle entry holds a preset archive followed by a file-list archive in one stream.
    const std::vector<FileToImport> files = {{"images/bank.png", std::string("\x89PNG\r\n\0 \n", 9)}, {"empty", ""}};
    PresetData preset = WarmPreset();
    std::ostringstream bundle;
    SavePresetArchive(bundle, preset);
    SavePresetArchive(bundle, files);
    EXPECT_NE(bundle.str().find("0 0 2 1 0 1 15 images/bank.png 9 "), std::string::npos) << bundle.str();

    std::istringstream in(bundle.str());
    PresetData readPreset;
    std::vector<FileToImport> readFiles;
    LoadPresetArchive(in, readPreset);
    LoadPresetArchive(in, readFiles);
    EXPECT_EQ(readPreset.mId.mName, "Warm");
    ASSERT_EQ(readFiles.size(), 2u);
    EXPECT_EQ(readFiles[0].mPath, "images/bank.png");
    EXPECT_EQ(readFiles[0].mContent, files[0].mContent);
    EXPECT_EQ(readFiles[1].mContent, "");
}

TEST(PresetArchiveWriting, FailedStreamRaisesOutputError)
{
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    PresetData preset;
    EXPECT_THROW(SavePresetArchive(os, preset), PresetArchiveError);
}

} // namespace
