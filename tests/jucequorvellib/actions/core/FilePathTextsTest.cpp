#include "jucequorvellib/src/actions/core/FilePathTexts.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

namespace fs = std::filesystem;

struct PathCase
{
    const char* name;
    std::string relative; // below the temporary folder; empty: the text itself
    bool checkExists;
    // Expected texts; "<root>" stands for the temporary folder's resolved path.
    FilePathTexts expected;
};

class FilePathFormatting : public testing::TestWithParam<PathCase>
{
protected:
    void SetUp() override
    {
        mRoot = fs::canonical(mFolder.Path()).string();
        fs::create_directories(mRoot + "/data/notes");
        std::ofstream(mRoot + "/data/notes/song.txt") << "la";
        std::ofstream(mRoot + "/data/notes/archive.tar.gz") << "z";
        std::ofstream(mRoot + "/data/notes/.profile") << "p";
        fs::create_symlink(mRoot + "/data/notes", mRoot + "/link");
        fs::create_symlink(mRoot + "/loop", mRoot + "/loop"); // resolving it fails (ELOOP)
    }

    std::string Expand(const std::string& text) const
    {
        std::string out = text;
        const std::string marker = "<root>";
        for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker))
            out.replace(at, marker.size(), mRoot);
        return out;
    }

    test::TempFolder mFolder;
    std::string mRoot;
};

TEST_P(FilePathFormatting, SplitsTheResolvedPath)
{
    const auto& c = GetParam();
    FilePathTexts expected = c.expected;
    expected.filePath = Expand(expected.filePath);
    const std::string text = Expand(c.relative);
    EXPECT_EQ(FormatFilePathTexts(text, c.checkExists, "NoFile", "NoFolder"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    FilePathFormatter, FilePathFormatting,
    testing::Values(
        PathCase{"ExistingFile", "<root>/data/notes/song.txt", true, {"<root>/data/notes/song.txt", "song.txt", "song", "notes"}},
        PathCase{"LastExtensionOnly", "<root>/data/notes/archive.tar.gz", true, {"<root>/data/notes/archive.tar.gz", "archive.tar.gz", "archive.tar", "notes"}},
        PathCase{"DotFileHasAnEmptyName", "<root>/data/notes/.profile", true, {"<root>/data/notes/.profile", ".profile", "", "notes"}},
        PathCase{"ExistingFolder", "<root>/data/notes", true, {"<root>/data/notes", "notes", "notes", "data"}},
        PathCase{"LinksAndDotsResolved", "<root>/link/../notes/./song.txt", true, {"<root>/data/notes/song.txt", "song.txt", "song", "notes"}},
        PathCase{"MissingWithCheck", "<root>/data/none.txt", true, {"", "NoFile", "NoFile", "NoFolder"}},
        PathCase{"MissingWithoutCheck", "<root>/link/none.txt", false, {"<root>/data/notes/none.txt", "none.txt", "none", "notes"}},
        PathCase{"EmptyTextWithCheck", "", true, {"", "NoFile", "NoFile", "NoFolder"}},
        PathCase{"EmptyTextWithoutCheck", "", false, {"", "NoFile", "NoFile", "NoFolder"}},
        PathCase{"ZeroByteInTheText", std::string("<root>/data/notes/song.txt") + std::string(1, '\0') + "x", false, {"", "NoFile", "NoFile", "NoFolder"}},
        PathCase{"LinkLoopIsAFileSystemError", "<root>/loop/song.txt", false, {"", "NoFile", "NoFile", "NoFolder"}},
        PathCase{"RootAlone", "/", true, {"/", "/", "/", "NoFolder"}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(FilePathFormatter, AFileUnderTheRootHasTheRootAsItsFolder)
{
    EXPECT_EQ(LastPathElement("/"), "/");
    EXPECT_EQ(FormatFilePathTexts("/song-that-is-not-there.txt", false, "", "").parentFolderName, "/");
}

TEST(FilePathFormatter, ElementsInTheClassicRules)
{
    EXPECT_EQ(LastPathElement("/a/b/"), ".");
    EXPECT_EQ(LastPathElement(""), "");
    EXPECT_EQ(StemOf(".."), "..");
    EXPECT_EQ(StemOf("plain"), "plain");
}

TEST(FilePathFormatter, AnUnreadableFolderGivesTheEmptyOutputs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    test::TempFolder folder;
    const std::string root = fs::canonical(folder.Path()).string();
    fs::create_directories(root + "/locked/inner");
    std::ofstream(root + "/locked/inner/file.txt") << "x";
    fs::permissions(root + "/locked", fs::perms::none);
    const auto texts = FormatFilePathTexts(root + "/locked/inner/file.txt", true, "NoFile", "NoFolder");
    fs::permissions(root + "/locked", fs::perms::owner_all);
    EXPECT_EQ(texts, (FilePathTexts{"", "NoFile", "NoFile", "NoFolder"}));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
