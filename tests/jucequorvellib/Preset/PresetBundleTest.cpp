// Preset bundles: export and import round trip, and what a failed export or a hostile bundle
// must never do (lose the previous bundle, write outside the user tree, replace a user's file).
#include "jucequorvellib/src/Preset/PresetBundle.h"

#include "PresetFixtures.h"
#include "PresetLogCapture.h"
#include "support/TempFolder.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "ziptool/src/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::ArchiveOf;
using PresetTestSupport::PresetLogCapture;
using PresetTestSupport::SinglePreset;
using Quorvel::ZipFile;
using Quorvel::test::TempFolder;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Every regular file below a folder, relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Two library trees side by side: the one that exports and the one that imports, each with its
// pack image folder and user preset folder, inside one temporary root.
class PresetBundle : public ::testing::Test
{
protected:
    BundleFolders Side(const std::string& name) const
    {
        BundleFolders folders{mRoot.Path() / name / "packs", mRoot.Path() / name / "User"};
        fs::create_directories(folders.mPackImages);
        fs::create_directories(folders.mUserPresets);
        return folders;
    }

    PresetData Keys(const std::string& name) const
    {
        PresetData preset = SinglePreset(92, name);
        preset.mId.mPackName = "Keys";
        return preset;
    }

    void SetUp() override { fs::create_directories(Bundle().parent_path()); }

    fs::path Bundle() const { return mRoot.Path() / "out" / "Keys.bundle"; }

    TempFolder mRoot{"harlowe_bundle_"};
    BundleFolders mFrom = Side("from");
    BundleFolders mTo = Side("to");
    PresetLogCapture mLog;
};

TEST_F(PresetBundle, RoundTripCarriesPresetsAndTheBankImage)
{
    fs::create_directories(Bundle().parent_path());
    WriteBytes(mFrom.mPackImages / "Keys.png", "\x89PNG image bytes");
    const std::vector<PresetData> presets{Keys("A"), Keys("B")};
    const ExportResult result = Export(Bundle(), presets, {}, mFrom.mPackImages);
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    EXPECT_EQ(result.mMessage, "");

    // Any zip reader sees the entries under their user-tree names.
    const std::string listing = RunCommand("unzip -l '" + Bundle().string() + "'");
    for (const char* entry : {"Harlowe/User/Keys/A", "Harlowe/User/Keys/B", "Keys.png"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << " missing from\n" << listing;

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(imported.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(imported[k].mId, presets[k].mId);
        EXPECT_EQ(imported[k].mParameters, presets[k].mParameters);
        EXPECT_EQ(imported[k].mData, presets[k].mData);
    }
    EXPECT_EQ(ReadBytes(mTo.mPackImages / kBankImageKey), "\x89PNG image bytes");
}

TEST_F(PresetBundle, APlaylistPresetArrivesAsAPlainBankPreset)
{
    PresetData preset = Keys("A");
    preset.mId.mPlaylistPreset = 1;
    ASSERT_TRUE(Export(Bundle(), {preset}, {}, mFrom.mPackImages).mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mPlaylistPreset, 0) << "it would be saved over this side's playlist entry";
}

TEST_F(PresetBundle, ABankNameNeverReachesAnImageOutsideThePackFolder)
{
    WriteBytes(mFrom.mPackImages.parent_path() / "private.png", "not a bank image");
    PresetData preset = Keys("A");
    preset.mId.mPackName = "../private";
    ASSERT_TRUE(Export(Bundle(), {preset}, {}, mFrom.mPackImages).mSuccess);
    EXPECT_EQ(ReadBytes(Bundle()).find("not a bank image"), std::string::npos);
}

TEST_F(PresetBundle, FactoryPresetsLeaveAsUserPresetsThatRememberTheirOrigin)
{
    PresetData factory = Keys("Warm");
    factory.mId.mIsFactory = true;
    factory.mId.mPackName = "Factory";
    ASSERT_TRUE(Export(Bundle(), {factory}, {}, mFrom.mPackImages).mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_FALSE(imported[0].mId.mIsFactory);
    EXPECT_TRUE(imported[0].mId.mIsOriginalFactory);
    EXPECT_EQ(imported[0].mId.mOriginalPackName, "Factory");
    EXPECT_EQ(imported[0].mId.mOriginalPresetName, "Warm");
}

TEST_F(PresetBundle, AdditionalFilesTravelAndLandInsideTheUserTree)
{
    WriteBytes(mFrom.mUserPresets / "Samples/hit.wav", "RIFF sample");
    const ExportHook hook = [&](PresetData&, std::vector<FileToExport>& files) {
        files.push_back({mFrom.mUserPresets / "Samples/hit.wav", "Samples/hit.wav", {}});
    };
    ASSERT_TRUE(Export(Bundle(), {Keys("A")}, hook, mFrom.mPackImages).mSuccess);

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    EXPECT_EQ(imported.size(), 1u);
    EXPECT_EQ(ReadBytes(mTo.mUserPresets / "Samples/hit.wav"), "RIFF sample");

    // The same file again is fine; a different file of that name is never replaced.
    imported.clear();
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    EXPECT_EQ(imported.size(), 1u);
    WriteBytes(mTo.mUserPresets / "Samples/hit.wav", "the user's own sample");
    imported.clear();
    Import(Bundle(), imported, failed, {}, mTo);
    EXPECT_TRUE(imported.empty());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].mName, "A");
    EXPECT_EQ(ReadBytes(mTo.mUserPresets / "Samples/hit.wav"), "the user's own sample");
}

TEST_F(PresetBundle, DuplicatePresetIsLeftOutAndTheExportSucceeds)
{
    PresetData second = Keys("A");
    second.mParameters["Gain"] = 0.75f;
    ASSERT_TRUE(Export(Bundle(), {Keys("A"), second}, {}, mFrom.mPackImages).mSuccess);
    ZipFile zip;
    std::istringstream bytes(ReadBytes(Bundle()));
    zip.Read(bytes);
    EXPECT_EQ(zip.GetContents().size(), 1u);
}

// ---- export faults -------------------------------------------------------------------------------

struct ExportFault
{
    const char* mLabel;
    bool mEmptyList;
    bool mUnreadableFile;
    bool mDestinationInMissingFolder;
    const char* mMessage;
};

void PrintTo(const ExportFault& c, std::ostream* out) { *out << c.mLabel; }


class PresetBundleExportFault : public PresetBundle, public ::testing::WithParamInterface<ExportFault>
{
};

TEST_P(PresetBundleExportFault, ReportsFailureAndKeepsTheEarlierBundle)
{
    const ExportFault& c = GetParam();
    const fs::path destination =
        c.mDestinationInMissingFolder ? mRoot.Path() / "missing" / "x.bundle" : Bundle();
    fs::create_directories(Bundle().parent_path());
    WriteBytes(Bundle(), "earlier bundle");
    std::vector<PresetData> presets;
    if (!c.mEmptyList)
        presets.push_back(Keys("A"));
    ExportHook hook;
    if (c.mUnreadableFile) // a folder opens but cannot be read
        hook = [&](PresetData&, std::vector<FileToExport>& files) { files.push_back({mRoot.Path(), "x", {}}); };

    const ExportResult result = Export(destination, presets, hook, mFrom.mPackImages);
    EXPECT_FALSE(result.mSuccess);
    EXPECT_EQ(result.mMessage.rfind(c.mMessage, 0), 0u) << result.mMessage;
    EXPECT_EQ(ReadBytes(Bundle()), "earlier bundle");
    EXPECT_EQ(FilesBelow(Bundle().parent_path()), std::vector<std::string>{"Keys.bundle"}) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PresetBundleExportFault,
    ::testing::Values(ExportFault{"EmptyList", true, false, false, "Cannot export an empty preset list"},
                      ExportFault{"UnreadableFile", false, true, false, "Failed to read file."},
                      ExportFault{"UnwritableDestination", false, false, true, "Cannot write "}),
    [](const ::testing::TestParamInfo<ExportFault>& info) { return std::string(info.param.mLabel); });

// ---- import faults -------------------------------------------------------------------------------

TEST_F(PresetBundle, NoZipOrADamagedZipImportsNothingAndSaysSo)
{
    ASSERT_TRUE(Export(Bundle(), {Keys("A"), Keys("B")}, {}, mFrom.mPackImages).mSuccess);
    const std::string good = ReadBytes(Bundle());
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""}, {"preset file", ArchiveOf(Keys("A"))}, {"truncated", good.substr(0, good.size() / 2)}};
    for (const auto& [label, bytes] : cases)
    {
        SCOPED_TRACE(label);
        WriteBytes(mRoot.Path() / "bad", bytes);
        std::vector<PresetData> imported{Keys("Kept")};
        std::vector<PresetDataId> failed;
        EXPECT_FALSE(Import(mRoot.Path() / "bad", imported, failed, {}, mTo));
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported[0].mId.mName, "Kept");
    }
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    EXPECT_FALSE(Import(mRoot.Path(), imported, failed, {}, mTo)) << "a folder";
}

TEST_F(PresetBundle, HostileEntriesAreRefusedAndTheRestImports)
{
    auto archive = [](PresetData preset, const std::vector<FileToImport>& files = {}) {
        std::stringstream stream;
        SavePresetArchive(stream, preset);
        if (!files.empty())
            SavePresetArchive(stream, files);
        return stream.str();
    };
    PresetData evilBank = Keys("A");
    evilBank.mId.mPackName = "../evil";
    PresetData evilName = Keys("..");
    PresetData slashName = Keys("a\\b");
    const fs::path outside = mRoot.Path() / "outside.txt";
    const std::vector<std::pair<std::string, std::string>> entries{
        {"../../x", archive(Keys("Dots"))},
        {"/abs/x", archive(Keys("Absolute"))},
        {"C:/x", archive(Keys("Drive"))},
        {"Harlowe/User/Keys/EvilBank", archive(evilBank)},
        {"Harlowe/User/Keys/EvilName", archive(evilName)},
        {"Harlowe/User/Keys/SlashName", archive(slashName)},
        {"Harlowe/User/Keys/Escape", archive(Keys("Escape"), {{"../../../escape.txt", "x"}})},
        {"Harlowe/User/Keys/Absolute", archive(Keys("AbsoluteFile"), {{outside, "x"}})},
        {"Harlowe/User/Keys/Good", archive(Keys("Good"), {{"Samples/good.wav", "ok"}})},
    };
    ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream stream(content);
        ASSERT_TRUE(zip.AddFile(name, stream)) << name;
    }
    std::ostringstream bytes;
    zip.Write(bytes);
    WriteBytes(Bundle(), bytes.str());

    const auto before = FilesBelow(mRoot.Path());
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    Import(Bundle(), imported, failed, {}, mTo);
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "Good");
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].mName, "AbsoluteFile");
    EXPECT_EQ(failed[1].mName, "Escape");
    auto after = FilesBelow(mRoot.Path());
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, std::vector<std::string>{"to/User/Samples/good.wav"});
    EXPECT_FALSE(fs::exists(mRoot.Path().parent_path() / "escape.txt"));
}

TEST_F(PresetBundle, BankNamesAreCutToTwentyFourBytesOnACharacterBoundary)
{
    struct Case
    {
        std::string mIn, mOut;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    std::string twelve;
    for (int k = 0; k < 12; ++k)
        twelve += e;
    for (const Case& c : {Case{std::string(30, 'k'), std::string(24, 'k')}, Case{twelve, twelve},
                          Case{"a" + twelve, "a" + twelve.substr(0, 22)}, Case{"  Keys  ", "Keys"}})
    {
        PresetData preset = Keys("A");
        preset.mId.mPackName = c.mIn;
        ASSERT_TRUE(Export(Bundle(), {preset}, {}, mFrom.mPackImages).mSuccess);
        std::vector<PresetData> imported;
        std::vector<PresetDataId> failed;
        ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported[0].mId.mPackName, c.mOut) << c.mIn;
    }
}

TEST_F(PresetBundle, ABankImageLeftByAnEarlierImportIsDropped)
{
    WriteBytes(mTo.mPackImages / kBankImageKey, "someone else's image");
    ASSERT_TRUE(Export(Bundle(), {Keys("A")}, {}, mFrom.mPackImages).mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(Bundle(), imported, failed, {}, mTo));
    EXPECT_FALSE(fs::exists(mTo.mPackImages / kBankImageKey));
}

// Damaged bundles in many places: never an exception, never a file outside the tree.
TEST_F(PresetBundle, BoundedFuzzOfDamagedBundles)
{
    WriteBytes(mFrom.mPackImages / "Keys.png", "image");
    ASSERT_TRUE(Export(Bundle(), {Keys("A"), Keys("B")}, {}, mFrom.mPackImages).mSuccess);
    const std::string good = ReadBytes(Bundle());
    std::mt19937 random(22);
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < flips; ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        WriteBytes(mRoot.Path() / "fuzz", bytes);
        std::vector<PresetData> imported;
        std::vector<PresetDataId> failed;
        EXPECT_NO_THROW(Import(mRoot.Path() / "fuzz", imported, failed, {}, mTo)) << "round " << round;
    }
    // Only the bundle, the fuzzed copy, the source image and what landed in the importing tree.
    for (const std::string& file : FilesBelow(mRoot.Path()))
        EXPECT_TRUE(file == "fuzz" || file == "out/Keys.bundle" || file == "from/packs/Keys.png" ||
                    file.rfind("to/packs/", 0) == 0 || file.rfind("to/User/", 0) == 0)
            << file;
}

} // namespace
