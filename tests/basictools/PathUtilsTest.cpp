#include "basictools/PathUtils.h"

#include "TestFolders.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace {

using Quorvel::test::ScopedEnvironment;
using Quorvel::test::TemporaryFolder;

struct PathCase
{
    const char* function;
    std::function<std::string(const std::string&)> apply;
    const char* input;
    const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.function << "(\"" << c.input << "\")";
}

class PathFunction : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathFunction, GivesExpectedText)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.apply(c.input), c.expected);
}

const auto kParent = [](const std::string& p) { return Quorvel::GetParentFolder(p); };
const auto kFileName = [](const std::string& p) { return Quorvel::GetFileName(p); };
const auto kRemoveExtension = [](const std::string& p) { return Quorvel::RemoveExtension(p); };
const auto kExtension = [](const std::string& p) { return Quorvel::GetExtension(p); };
const auto kRemoveLib = [](const std::string& p) { return Quorvel::RemoveLibPrefix(p); };

INSTANTIATE_TEST_SUITE_P(Paths, PathFunction,
    ::testing::Values(
        PathCase{"GetParentFolder", kParent, "/a/b/", "/a"},
        PathCase{"GetParentFolder", kParent, "/a/b//\\", "/a"},
        PathCase{"GetParentFolder", kParent, "/a", ""},
        PathCase{"GetParentFolder", kParent, "a", ""},
        PathCase{"GetParentFolder", kParent, "a\\b\\", ""},
        PathCase{"GetParentFolder", kParent, "", ""},
        PathCase{"GetParentFolder", kParent, "x/../y/z", "x/../y"},
        PathCase{"GetFileName", kFileName, "a/b/", ""},
        PathCase{"GetFileName", kFileName, "abc", "abc"},
        PathCase{"GetFileName", kFileName, "/x/Harlowe.so", "Harlowe.so"},
        PathCase{"RemoveExtension", kRemoveExtension, "dir.d/file", "dir.d/file"},
        PathCase{"RemoveExtension", kRemoveExtension, "a.b.c", "a.b"},
        PathCase{"RemoveExtension", kRemoveExtension, ".hidden", ""},
        PathCase{"RemoveExtension", kRemoveExtension, "Plexaro 3", "Plexaro 3"},
        PathCase{"GetExtension", kExtension, "a.b.c", ".c"},
        PathCase{"GetExtension", kExtension, "file", "file"},
        PathCase{"GetExtension", kExtension, "dir.d/file", "dir.d/file"},
        PathCase{"GetExtension", kExtension, "/p/preset.qstr", ".qstr"},
        PathCase{"RemoveLibPrefix", kRemoveLib, "lib", ""},
        PathCase{"RemoveLibPrefix", kRemoveLib, "xlib", "xlib"},
        PathCase{"RemoveLibPrefix", kRemoveLib, "libsndfile", "sndfile"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.function, p.input, info.index); });

// Paths below a folder "res" (with "res/sub/file.xml", a sibling "resources", a file "secret.txt"
// beside "res" and a link "res/link" to it); `inside` is the expected answer.
struct InsideCase
{
    const char* name;
    const char* path;
    const char* folder;
    bool inside;
};

class PathInsideFolder : public ::testing::TestWithParam<InsideCase>
{
protected:
    TemporaryFolder mRoot;
};

TEST_P(PathInsideFolder, FollowsLinksAndDotDot)
{
    mRoot.WriteFile("res/sub/file.xml");
    mRoot.WriteFile("resources/file.xml");
    const std::string secret = mRoot.WriteFile("secret.txt");
    std::filesystem::create_symlink(secret, mRoot.Path() + "/res/link");

    const auto& c = GetParam();
    EXPECT_EQ(Quorvel::IsPathInsideFolder(mRoot.Path() + "/" + c.path, mRoot.Path() + "/" + c.folder), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathInsideFolder,
    ::testing::Values(InsideCase{"FileBelow", "res/sub/file.xml", "res", true},
                      InsideCase{"FolderWithTrailingSlash", "res/sub/file.xml", "res/", true},
                      InsideCase{"NotYetThere", "res/new.xml", "res", true},
                      InsideCase{"FolderItself", "res", "res", false},
                      InsideCase{"FolderItselfWithSlash", "res/", "res", false},
                      InsideCase{"ClimbsOut", "res/sub/../../secret.txt", "res", false},
                      InsideCase{"ClimbsBackIn", "res/sub/../sub/file.xml", "res", true},
                      InsideCase{"LinkLeadingOut", "res/link", "res", false},
                      InsideCase{"SiblingSharingThePrefix", "resources/file.xml", "res", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every test starts from a known environment: no overrides, a home in a temporary folder.
class SpecialFolders : public ::testing::Test
{
protected:
    TemporaryFolder mHome;
    ScopedEnvironment mHomeVariable{"HOME", mHome.Path()};
    ScopedEnvironment mProgramData{Quorvel::kProgramDataEnvironmentVariable, std::nullopt};
    ScopedEnvironment mDataHome{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironment mConfigHome{"XDG_CONFIG_HOME", std::nullopt};

    std::string Folder(int index)
    {
        std::string path = "untouched";
        EXPECT_TRUE(Quorvel::GetSpecialFolderPath(index, path));
        return path;
    }
};

TEST_F(SpecialFolders, IndexOutsideTableLeavesPathUntouched)
{
    for (int index : {8, -1, 100}) {
        std::string path = "keep";
        EXPECT_FALSE(Quorvel::GetSpecialFolderPath(index, path)) << index;
        EXPECT_EQ(path, "keep");
    }
}

TEST_F(SpecialFolders, DefaultsFollowHome)
{
    const std::string home = mHome.Path();
    EXPECT_EQ(Folder(Quorvel::kProgramDataFolder), home + "/.local/share/");
    EXPECT_EQ(Folder(1), "");
    EXPECT_EQ(Folder(2), "");
    EXPECT_EQ(Folder(Quorvel::kDesktopFolder), home + "/");
    EXPECT_EQ(Folder(Quorvel::kDownloadsFolder), home + "/");
    EXPECT_EQ(Folder(Quorvel::kHomeFolder), home + "/");
    EXPECT_EQ(Folder(Quorvel::kRootFolder), "/");
    EXPECT_EQ(Folder(Quorvel::kDocumentsFolder), home + "/");
}

TEST_F(SpecialFolders, HomeUnsetKeepsTilde)
{
    ScopedEnvironment noHome("HOME", std::nullopt);
    EXPECT_EQ(Folder(Quorvel::kDesktopFolder), "~/");
    EXPECT_EQ(Folder(Quorvel::kProgramDataFolder), "~/.local/share/");
}

TEST_F(SpecialFolders, ProgramDataOverridesWinInOrder)
{
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(Folder(Quorvel::kProgramDataFolder), "/srv/data/");
        ScopedEnvironment programData(Quorvel::kProgramDataEnvironmentVariable, "/opt/pd/");
        EXPECT_EQ(Folder(Quorvel::kProgramDataFolder), "/opt/pd/");
    }
    // The XDG rules ignore a relative data home.
    ScopedEnvironment relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(Folder(Quorvel::kProgramDataFolder), mHome.Path() + "/.local/share/");
}

TEST_F(SpecialFolders, UserFoldersComeFromXdgUserDirs)
{
    mHome.WriteFile(".config/user-dirs.dirs",
                    "# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                    "XDG_DOWNLOAD_DIR=\"/mnt/downloads\"\n"
                    "XDG_DOCUMENTS_DIR=\"relative/ignored\"\n");
    EXPECT_EQ(Folder(Quorvel::kDesktopFolder), mHome.Path() + "/Bureau/");
    EXPECT_EQ(Folder(Quorvel::kDownloadsFolder), "/mnt/downloads/");
    EXPECT_EQ(Folder(Quorvel::kDocumentsFolder), mHome.Path() + "/");
    EXPECT_EQ(Folder(Quorvel::kHomeFolder), mHome.Path() + "/");
}

TEST_F(SpecialFolders, XdgConfigHomeLocatesUserDirs)
{
    TemporaryFolder config;
    config.WriteFile("user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.Path());
    EXPECT_EQ(Folder(Quorvel::kDesktopFolder), mHome.Path() + "/Desk/");
}

} // namespace
