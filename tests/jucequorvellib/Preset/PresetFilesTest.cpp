#include "ArchiveText.h"
#include "PresetFixtures.h"
#include "PresetLogCapture.h"

#include "support/TempFolder.h"

#include "jucequorvellib/src/Preset/FactoryPresetFavorites.h"
#include "jucequorvellib/src/Preset/PresetDataToString.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetFixUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/fsuid.h>
#include <unistd.h>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes file-system checks of this thread those of an ordinary user, so that permission tests
// mean something when the tests run as root.
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess()
    {
        if (::geteuid() != 0)
        {
            mUsable = true;
            return;
        }
        ::setfsuid(65534);
        mChanged = static_cast<int>(::setfsuid(static_cast<uid_t>(-1))) == 65534;
        mUsable = mChanged;
    }
    ~UnprivilegedFileAccess()
    {
        if (mChanged)
            ::setfsuid(0);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

    bool Usable() const { return mUsable; }

private:
    bool mChanged = false;
    bool mUsable = false;
};

class PresetFileTest : public ::testing::Test
{
protected:
    // Writes the preset's archive as it stands, bypassing every check of the file functions.
    fs::path Put(const std::string& relative, PresetData preset) const
    {
        return mFolder.WriteText(relative, ArchiveOf(std::move(preset)));
    }

    fs::path Root() const { return mFolder.Path(); }

    Quorvel::test::TempFolder mFolder;
};

// --- The file/folder self-check -----------------------------------------------------------------

struct CheckCase
{
    const char* label;
    const char* recordName;
    const char* recordPack;
    int32_t playlist;
    bool factory;
    bool readOnly;
    const char* expectedName;
    const char* expectedPack;
    bool rewritten;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

class PresetFileSelfCheck : public PresetFileTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(PresetFileSelfCheck, RecordFollowsItsPathAndOnlyWritableUserFilesAreRewritten)
{
    const CheckCase& c = GetParam();
    PresetData preset = SinglePreset(92, c.recordName);
    preset.mId.mPackName = c.recordPack;
    preset.mId.mPlaylistPreset = c.playlist;
    preset.mId.mIsFactory = c.factory;
    const fs::path file = Put(std::string("Harlowe/") + (c.factory ? "Factory" : "User") + "/Pads/Lead 1.5", preset);
    if (c.readOnly)
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = Bytes(file);
    const auto modified = fs::last_write_time(file);

    PresetData read;
    {
        PresetLogCapture log;
        ASSERT_TRUE(ReadPresetFile(file, read, kCheckAgainstFileSystem));
        const bool mismatched = std::string(c.recordName) != c.expectedName || std::string(c.recordPack) != c.expectedPack;
        EXPECT_EQ(log.CountStartingWith("[CheckPresetDataAgainstFileSystem] could not reopen preset for save"),
                  mismatched && !c.factory && !c.rewritten ? 1u : 0u)
            << "a user file left as it was is reported, a factory file never";
    }
    EXPECT_EQ(read.mId.mName, c.expectedName);
    EXPECT_EQ(read.mId.mPackName, c.expectedPack);

    PresetDataId head;
    ASSERT_TRUE(ReadPresetId(file, head, kCheckAgainstFileSystem));
    EXPECT_EQ(head.mName, c.expectedName);
    EXPECT_EQ(head.mPackName, c.expectedPack);

    EXPECT_EQ(Entries(file.parent_path()), (std::vector<std::string>{"Lead 1.5"})) << "no temporary file left";
    if (!c.rewritten)
    {
        EXPECT_EQ(Bytes(file), before);
        EXPECT_EQ(fs::last_write_time(file), modified);
        return;
    }
    PresetData stored;
    ASSERT_TRUE(ReadPresetFile(file, stored, 0));
    EXPECT_EQ(stored.mId.mName, c.expectedName);
    EXPECT_EQ(stored.mId.mPackName, c.expectedPack);
    EXPECT_EQ(stored.mParameters, preset.mParameters) << "only the name and the pack change";
}

const CheckCase kCheckCases[] = {
    {"DotBelongsToTheName", "Lead 1.5", "Pads", 0, false, false, "Lead 1.5", "Pads", false},
    {"NameFromFile", "Lead", "Pads", 0, false, false, "Lead 1.5", "Pads", true},
    {"PackFromFolder", "Lead 1.5", "Leads", 0, false, false, "Lead 1.5", "Pads", true},
    {"PlaylistKeepsItsPack", "Lead", "Mine", 1, false, false, "Lead 1.5", "Mine", true},
    {"PlaylistMatching", "Lead 1.5", "Mine", 1, false, false, "Lead 1.5", "Mine", false},
    {"ReadOnlyFactory", "Lead", "Leads", 0, true, true, "Lead 1.5", "Pads", false},
    {"WritableFactory", "Lead", "Pads", 0, true, false, "Lead 1.5", "Pads", false},
    {"ReadOnlyUserFile", "Lead", "Pads", 0, false, true, "Lead 1.5", "Pads", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetFileSelfCheck, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The user saves the preset while the database worker is correcting its name.
std::string gConcurrentSave;

void SaveConcurrently(const char* path)
{
    const std::string temporary = std::string(path) + ".saving";
    std::ofstream(temporary, std::ios::binary) << gConcurrentSave;
    std::rename(temporary.c_str(), path);
}

int FailingRename(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

struct UnpublishedCase
{
    const char* label;
    PresetFileTesting::RenameFunction rename;
    PresetFileTesting::PublishHook beforePublish;
    bool concurrentSave; // the file ends as the concurrent save, else as it was
    const char* level;
    const char* message; // followed by the quoted path
};

void PrintTo(const UnpublishedCase& c, std::ostream* os) { *os << c.label; }

class PresetFileUnpublishedCorrection : public PresetFileTest, public ::testing::WithParamInterface<UnpublishedCase>
{
};

TEST_P(PresetFileUnpublishedCorrection, ReadStillSucceedsAndTheFileIsNotReplaced)
{
    const UnpublishedCase& c = GetParam();
    const fs::path file = Put("Harlowe/User/Pads/Lead 1.5", SinglePreset(92, "Lead"));
    PresetData saved = SinglePreset(92, "Lead 1.5");
    saved.mId.mPackName = "Pads";
    saved.mParameters["Gain"] = 0.9f;
    gConcurrentSave = ArchiveOf(saved);
    const std::string expected = c.concurrentSave ? gConcurrentSave : Bytes(file);

    const auto previousRename = PresetFileTesting::SetRenameFunction(c.rename);
    const auto previousHook = PresetFileTesting::SetBeforePublishFunction(c.beforePublish);
    PresetData read;
    PresetLogCapture log;
    const bool ok = ReadPresetFile(file, read, kCheckAgainstFileSystem);
    PresetFileTesting::SetRenameFunction(previousRename);
    PresetFileTesting::SetBeforePublishFunction(previousHook);

    EXPECT_TRUE(ok);
    EXPECT_EQ(read.mId.mName, "Lead 1.5");
    EXPECT_EQ(Bytes(file), expected);
    EXPECT_EQ(Entries(file.parent_path()), (std::vector<std::string>{"Lead 1.5"}));
    EXPECT_TRUE(log.Has(c.level, std::string(c.message) + "\"" + file.string() + "\""));
}

const UnpublishedCase kUnpublishedCases[] = {
    {"FailingRename", &FailingRename, nullptr, false, "error",
     "[CheckPresetDataAgainstFileSystem] could not reopen preset for save for error checking permissions: "},
    {"SavedMeanwhile", nullptr, &SaveConcurrently, true, "notice",
     "preset file changed while it was being corrected, left as it is: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetFileUnpublishedCorrection, ::testing::ValuesIn(kUnpublishedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Reading flags, favourites and the variation index ------------------------------------------

TEST_F(PresetFileTest, FlagsChooseTheCheckAndTheFixUp)
{
    PresetData host = SinglePreset(60, "Old Name");
    host.mId.mVersion = "4.89.0";
    host.mId.mIsFactory = true;
    host.mId.mIsFavorite = false;
    host.mParameters = {{"Macro1", 0.5f}};
    const fs::path file = Put("Multi/Factory/Pads/Lead 1.5", host);
    PresetDataId favorite;
    favorite.mIsFavorite = true;
    ASSERT_TRUE(WriteFactoryPresetFavorite(file, favorite));

    PresetData plain;
    ASSERT_TRUE(ReadPresetFile(file, plain, 0));
    EXPECT_EQ(plain.mId.mName, "Old Name") << "flags 0: no check";
    EXPECT_EQ(plain.mParameters.count("Macro1"), 1u) << "flags 0: no fix-up";
    EXPECT_TRUE(plain.mId.mIsFavorite) << "the favourite is always restored";
    EXPECT_EQ(plain.mId.mVariationIdx, 0) << "a missing variation index is always filled";

    PresetData full;
    ASSERT_TRUE(ReadPresetFile(file, full, kCheckAgainstFileSystem | kPostLoadFixUp));
    EXPECT_EQ(full.mId.mName, "Lead 1.5");
    EXPECT_EQ(full.mParameters, (std::map<std::string, float>{{"__Macro1", 0.5f}}));
    EXPECT_TRUE(full.mId.mIsFavorite);

    PresetDataId head;
    ASSERT_TRUE(ReadPresetId(file, head, 0));
    EXPECT_EQ(head.mName, "Old Name");
    EXPECT_TRUE(head.mIsFavorite);
}

struct VariationReadCase
{
    const char* label;
    uint32_t instrument;
    float value; // negative: no variation parameter
    int32_t storedIndex;
    int32_t storedMode;
    int32_t index;
    int32_t mode;
};

void PrintTo(const VariationReadCase& c, std::ostream* os) { *os << c.label; }

class PresetFileVariation : public PresetFileTest, public ::testing::WithParamInterface<VariationReadCase>
{
};

TEST_P(PresetFileVariation, MissingIndexComesFromTheVariationParameter)
{
    const VariationReadCase& c = GetParam();
    PresetData preset = SinglePreset(c.instrument);
    preset.mId.mVariationIdx = c.storedIndex;
    preset.mId.mMode = c.storedMode;
    if (c.value >= 0.0f)
        preset.mParameters["Variations"] = c.value;
    const fs::path file = Put("x/User/Keys/Warm", preset);
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(file, read, 0));
    EXPECT_EQ(read.mId.mVariationIdx, c.index);
    EXPECT_EQ(read.mId.mMode, c.mode);
}

const VariationReadCase kVariationReadCases[] = {
    {"Low", 79, 0.2f, -1, 0, 0, 0},
    {"Middle", 79, 0.6f, -1, 0, 1, 0},
    {"TopLimited", 79, 1.0f, -1, 0, 2, 0},
    {"NoParameter", 79, -1.0f, -1, 0, 0, 0},
    {"StoredIndexKept", 79, 0.2f, 2, 0, 2, 0},
    {"Instrument7WithoutEntry", 7, -1.0f, -1, 1, 0, 0},
    {"NoEntry", 92, 0.9f, -1, 1, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, PresetFileVariation, ::testing::ValuesIn(kVariationReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PresetFileTest, HostPresetWithoutPartFieldsGetsThemFromItsParts)
{
    PresetData multi = HostMulti();
    multi.mId.mInstVersionPart1.clear();
    multi.mId.mInstrumentPart2 = 0;
    const fs::path file = Put("Multi/User/Duos/Split", multi);
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(file, read, 0));
    EXPECT_EQ(read.mId.mInstrumentPart2, 79u);
    EXPECT_EQ(read.mId.mInstVersionPart1, "1.0.5");
}

// --- Failed reads leave the target as it was -----------------------------------------------------

TEST_F(PresetFileTest, MissingFileIsReported)
{
    PresetData target = SinglePreset();
    const std::string before = ArchiveOf(target);
    const fs::path missing = Root() / "No \"such\" & file";
    PresetLogCapture log;
    EXPECT_FALSE(ReadPresetFile(missing, target, 3));
    EXPECT_TRUE(log.Has("error", "[ReadPresetFile] Could not read preset. File not found: \"" + Root().string()
                                     + "/No &\"such&\" && file\""));
    PresetDataId head = target.mId;
    EXPECT_FALSE(ReadPresetId(missing, head, 3));
    EXPECT_EQ(log.CountStartingWith("[ReadPresetId] Invalid preset : could not read data \"" + missing.string()
                                    + "\" with error : "),
              1u);
    EXPECT_EQ(ArchiveOf(target), before);
    EXPECT_EQ(head, target.mId);
}

TEST_F(PresetFileTest, NewerClassVersionIsRefusedWithTargetUntouched)
{
    const fs::path file = mFolder.WriteText("Harlowe/User/Keys/Future", ArchiveText().ClassInfo(12).Str());
    PresetData target = SinglePreset();
    const std::string before = ArchiveOf(target);
    PresetLogCapture log;
    EXPECT_FALSE(ReadPresetFile(file, target, 3));
    EXPECT_EQ(ArchiveOf(target), before);
    EXPECT_TRUE(log.Has("error", "[ReadPresetFile] Invalid preset : could not read data \"" + file.string()
                                     + "\" with error : PresetData version 12 is too high. Can't read preset."));
}

TEST_F(PresetFileTest, TruncatedFileLeavesTheTargetUntouched)
{
    PresetData big = SinglePreset();
    for (int i = 0; i < 50; ++i)
        big.mParameters["P" + std::to_string(i)] = 0.5f;
    const std::string text = ArchiveOf(big);
    const fs::path file = mFolder.WriteText("Harlowe/User/Keys/Cut", text.substr(0, text.size() / 2));
    PresetData target = SinglePreset(79, "Kept");
    const std::string before = ArchiveOf(target);
    EXPECT_FALSE(ReadPresetFile(file, target, 0));
    EXPECT_EQ(ArchiveOf(target), before) << "the codec had filled the record's head already";
}

TEST_F(PresetFileTest, SuccessfulReadIsLogged)
{
    const fs::path file = Put("Harlowe/User/Keys/Warm", SinglePreset());
    PresetData read;
    PresetLogCapture log;
    ASSERT_TRUE(ReadPresetFile(file, read, 3));
    EXPECT_TRUE(log.Has("info", "+ preset Warm in bank Keys from file \"" + file.string() + "\""));
}

// Class version 2 stored part records but no part lists.
std::string ClassVersion2HostMulti()
{
    ArchiveText a;
    a.ClassInfo(2).ClassInfo(2);
    a.Text("Duo").Text("Duos").Num(60).Text("Ann").Text("Keys").ClassInfo(0).Num(0).Num(0);
    a.Num(0).Num(0).Text("").Num(0).Text("5.0.0").Num(0).Num(0).Num(0).Num(1);
    a.ClassInfo(0).Num(2).Num(2);
    for (const auto& [name, id] : {std::pair{"Left", 92}, std::pair{"Right", 79}})
        a.Text(name).Text("Keys").Num(id).Text("Ann").Text("Keys").Num(0).Num(0)
            .Num(0).Num(0).Text("").Num(0).Text("1.0.0").Num(0).Num(0).Num(0).Num(0);
    a.ClassInfo(0).Num(2).Num(0).ClassInfo(0).Text("_Slot1_Gain").Raw("0.25").Text("_Slot2_Variations").Raw("1");
    a.ClassInfo(0).Num(1).Num(0).ClassInfo(0).Text("_Slot2___HW_Mapped__1").Text(Int32Entry(25));
    return a.Str();
}

TEST_F(PresetFileTest, OldFileWithPartsButNoPartListsIsSafeToUse)
{
    const fs::path file = mFolder.WriteText("Multi/User/Duos/Duo", ClassVersion2HostMulti());
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(file, read, kPostLoadFixUp));
    ASSERT_EQ(read.mSlotIds.size(), 2u);
    EXPECT_EQ(read.mNestedSlotIds.size(), 2u) << "every part gets its list";
    EXPECT_EQ(read.mId.mInstrumentPart2, 79u);

    EXPECT_NO_THROW(PresetData::FixUpAfterLoad(read));
    ASSERT_NO_THROW(EXPECT_TRUE(ConvertPlexaroSlotToPluginSingle(read, 2, false)));
    EXPECT_EQ(read.mId.mName, "Right");
    EXPECT_EQ(read.mParameters, (std::map<std::string, float>{{"Variations", 1.0f}}));
    EXPECT_EQ(Int32Of(read.mData.at("__HW_Mapped__1")), 5);
}

// --- Writing ----------------------------------------------------------------------------------------

TEST_F(PresetFileTest, WriteCreatesFoldersAndReadsBackEqual)
{
    const fs::path file = Root() / "Harlowe" / "User" / "New Pack" / "Warm";
    PresetData preset = SinglePreset();
    preset.mParameters["Broken"] = std::numeric_limits<float>::infinity();
    PresetLogCapture log;
    ASSERT_TRUE(WritePresetFile(file, preset));
    EXPECT_EQ(preset.mParameters.at("Broken"), 0.0f) << "non-finite values are stored as 0";
    EXPECT_TRUE(log.Has("notice", "save preset to file : " + file.string()));
    EXPECT_EQ(Entries(file.parent_path()), (std::vector<std::string>{"Warm"}));

    PresetData read;
    ASSERT_TRUE(ReadPresetFile(file, read, 0));
    EXPECT_TRUE(ArePresetsEqual(read, preset));

    preset.mParameters["Gain"] = 0.75f;
    ASSERT_TRUE(WritePresetFile(file, preset));
    EXPECT_TRUE(log.Has("info", "[WritePresetFile] Writing preset to a file that already exists.\"" + file.string() + "\""));
    ASSERT_TRUE(ReadPresetFile(file, read, 0));
    EXPECT_EQ(read.mParameters.at("Gain"), 0.75f);
}

TEST_F(PresetFileTest, PartRecordsWithoutListsAreWrittenWithEmptyLists)
{
    PresetData preset(PresetDataId("Keys", "Stack", "Keys", "Ann", PresetDataId::eMode_Multi), SinglePreset(), 0, 13);
    ASSERT_EQ(preset.mSlotIds.size(), 12u);
    ASSERT_TRUE(preset.mNestedSlotIds.empty());
    const fs::path file = Root() / "Stack";
    ASSERT_TRUE(WritePresetFile(file, preset));
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(file, read, 0));
    EXPECT_EQ(read.mNestedSlotIds.size(), 12u);
}

TEST_F(PresetFileTest, WriteRefusesAnEmptyPath)
{
    PresetData preset = SinglePreset();
    PresetLogCapture log;
    EXPECT_FALSE(WritePresetFile("", preset));
    EXPECT_TRUE(log.Has("error", "[WritePresetFile] Couldn't write preset file, empty path"));
}

// Every failing write returns false without throwing, keeps the old bytes and leaves no
// temporary file in the folder.
class PresetFileFailedWrite : public PresetFileTest
{
protected:
    void SetUp() override
    {
        mFile = Put("Harlowe/User/Keys/Warm", SinglePreset());
        mBefore = Bytes(mFile);
    }

    void ExpectUntouched() const
    {
        EXPECT_EQ(Bytes(mFile), mBefore);
        EXPECT_EQ(Entries(mFile.parent_path()), (std::vector<std::string>{"Warm"}));
    }

    fs::path mFile;
    std::string mBefore;
};

TEST_F(PresetFileFailedWrite, ReadOnlyFolder)
{
    PresetData preset = SinglePreset(92, "Changed");
    fs::permissions(mFile.parent_path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    bool written = true;
    bool usable = false;
    PresetLogCapture log;
    {
        UnprivilegedFileAccess unprivileged;
        usable = unprivileged.Usable();
        if (usable)
            EXPECT_NO_THROW(written = WritePresetFile(mFile, preset));
    }
    fs::permissions(mFile.parent_path(), fs::perms::owner_write, fs::perm_options::add);
    if (!usable)
        GTEST_SKIP() << "cannot drop file-system privileges";
    EXPECT_FALSE(written);
    ExpectUntouched();
    EXPECT_TRUE(log.Has("error", "[WritePresetFile] could not reopen preset for save for error checking permissions: \""
                                     + mFile.string() + "\""));
    EXPECT_EQ(log.CountStartingWith("[WritePresetFile] Failed to write data to \"" + mFile.string() + "\" with error : "),
              1u);
}

TEST_F(PresetFileFailedWrite, FailingRename)
{
    PresetData preset = SinglePreset(92, "Changed");
    const auto previous = PresetFileTesting::SetRenameFunction([](const char*, const char*) {
        errno = EIO;
        return -1;
    });
    bool written = true;
    EXPECT_NO_THROW(written = WritePresetFile(mFile, preset));
    PresetFileTesting::SetRenameFunction(previous);
    EXPECT_FALSE(written);
    ExpectUntouched();
}

TEST_F(PresetFileFailedWrite, ReadBackDiffers)
{
    // Eight significant digits cannot tell the float just above 1000 from its neighbour.
    PresetData preset = SinglePreset();
    preset.mParameters["Gain"] = std::nextafter(1000.0f, 2000.0f);
    PresetLogCapture log;
    EXPECT_FALSE(WritePresetFile(mFile, preset));
    ExpectUntouched();
    EXPECT_TRUE(log.Has("error", "[WritePresetFile] error while writing preset " + PresetDataToString(preset.mId)));
    EXPECT_EQ(log.CountStartingWith("Preset are different Gain : 1000 =/= Gain : 1000"), 1u);
}

TEST_F(PresetFileFailedWrite, FolderCannotBeCreated)
{
    PresetData preset = SinglePreset();
    bool written = true;
    EXPECT_NO_THROW(written = WritePresetFile(mFile / "Below A File", preset));
    EXPECT_FALSE(written);
    ExpectUntouched();
}

// --- Header check, version texts, bundle file lists --------------------------------------------------

TEST_F(PresetFileTest, HeaderCheckReadsTheClassVersionDigit)
{
    const std::string foreign = "XX serialization::archive 10 0 4 and more";
    struct HeaderCase
    {
        const char* label;
        std::string content; // empty: no file
        int version;
        std::vector<std::pair<int32_t, std::string>> issues; // text relative: "{}" is the path
    };
    const HeaderCase cases[] = {
        {"WrittenNow", ArchiveOf(SinglePreset()), 7, {}},
        {"Foreign", foreign, 4, {{38, "{} : XX serialization::archive 10 0 4"}}},
        {"Short", "22 serialization::archive 10\n0 7", -1, {{38, "{} : 22 serialization::archive 10"}}},
        {"NoDigit", "22 serialization::archive 10 0 x", -1, {}},
        {"Missing", "", -1, {{34, "{}"}, {38, "{} : "}}},
    };
    for (const auto& c : cases)
    {
        const fs::path file = Root() / c.label;
        if (!c.content.empty())
            mFolder.WriteText(c.label, c.content);
        ValidationIssueList issues;
        EXPECT_EQ(CheckPresetArchiveHeader(issues, file), c.version) << c.label;
        std::vector<std::pair<int32_t, std::string>> found;
        for (const auto& [code, list] : issues.issues)
            for (const auto& issue : list)
                found.emplace_back(code, issue.text);
        std::vector<std::pair<int32_t, std::string>> expected;
        for (auto [code, text] : c.issues)
            expected.emplace_back(code, text.replace(0, 2, file.string()));
        EXPECT_EQ(found, expected) << c.label;
    }
}

TEST(PresetVersionTexts, ParseVersionMajorMinor)
{
    struct Case
    {
        const char* text;
        std::pair<int, int> expected;
        bool warns;
    };
    const Case cases[] = {
        {"1.0", {1, 0}, false},   {"5.4.3", {5, 4}, false},     {"0.0", {0, 0}, true}, {"abc.def", {0, 0}, true},
        {"10", {0, 0}, false},    {"", {0, 0}, false},          {"-1.2", {-1, 2}, false},
        {"99999999999.1", {2147483647, 1}, false},
    };
    for (const auto& c : cases)
    {
        PresetLogCapture log;
        EXPECT_EQ(ParseVersionMajorMinor(c.text), c.expected) << c.text;
        EXPECT_EQ(log.Has("warning", std::string("[operator()] Invalid version string : ") + c.text), c.warns) << c.text;
    }
}

TEST(PresetVersionTexts, HostVersionStamps)
{
    PresetDataId factory;
    factory.mIsFactory = true;
    StampPlexaroVersion(92, factory, true);
    EXPECT_EQ(factory.mPlexaroVersionFirst, "");
    StampPlexaroVersion(60, factory, false);
    EXPECT_EQ(factory.mPlexaroVersionFirst, "1.0.5.6366");
    EXPECT_EQ(factory.mPlexaroVersionLast, "");
    factory.mPlexaroVersionFirst = "0.9";
    StampPlexaroVersion(60, factory, true);
    EXPECT_EQ(factory.mPlexaroVersionFirst, "0.9");
    EXPECT_EQ(factory.mPlexaroVersionLast, "1.0.5.6366");

    PresetDataId user;
    StampPlexaroVersion(60, user, false);
    EXPECT_EQ(user.mPlexaroVersionFirst, "");
}

TEST(PresetBundleFiles, ReadFilesToImportKeepsTheListOnFailure)
{
    const std::vector<FileToImport> files = {{"Images/bank.png", std::string("\x89PNG\0", 5)}};
    std::stringstream good;
    SavePresetArchive(good, files);
    std::vector<FileToImport> read;
    ASSERT_TRUE(ReadFilesToImport(good, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].mContent, files[0].mContent);

    std::istringstream damaged(good.str().substr(0, good.str().size() - 4));
    PresetLogCapture log;
    EXPECT_FALSE(ReadFilesToImport(damaged, read));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(log.CountStartingWith("[operator()] Failed to read bank image in imported archive. With error : "), 1u);
}

} // namespace
