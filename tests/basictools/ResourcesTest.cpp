#include "basictools/PathUtils.h"
#include "basictools/Resources.h"

#include "LogCapture.h"
#include "ProbeModule.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <list>
#include <stdexcept>

namespace {

using Quorvel::Resources;
using Quorvel::test::ProbeModule;
using Quorvel::test::ScopedEnvironment;
using Quorvel::test::TemporaryFolder;
using Entries = std::list<std::string>;

const std::string kBinaryFolder = Quorvel::kBundleBinaryFolder;

// A user install in a temporary folder: <tmp>/home/.vst3/Harlowe.vst3/Contents/<arch>/Harlowe.so
// with the program-data folder at <tmp>/share.
class InstallTree : public ::testing::Test
{
protected:
    TemporaryFolder mTree;
    const std::string mProgramData = mTree.MakeFolder("share");
    ScopedEnvironment mProgramDataVariable{Quorvel::kProgramDataEnvironmentVariable, mProgramData};
    const std::string mPlugins = mTree.Path() + "/home/.vst3";
    const std::string mBundle = mPlugins + "/Harlowe.vst3";
    const std::string mLibrary = mBundle + "/" + kBinaryFolder + "/Harlowe.so";
    const std::string mProduct = mProgramData + "/Quorvel/Harlowe/";

    Entries ExpectedSearchList() const
    {
        return {
            mBundle + "/" + kBinaryFolder + "/",
            mBundle + "/" + kBinaryFolder + "/resources/",
            mPlugins + "/",
            mPlugins + "/resources/",
            mBundle + "/Contents/Resources/",
            mBundle + "/Contents/Resources/resources/",
            mTree.Path() + "/data/resources/", // sixth ancestor of the library
            "",
            mBundle + "/data/resources/",
            mProduct,
            mProduct + "resources/",
        };
    }

    std::string Relative(const std::string& path) const { return path.substr(mTree.Path().size() + 1); }
};

TEST_F(InstallTree, SearchListDerivesFromLibraryLocation)
{
    Resources resources(mLibrary);
    EXPECT_EQ(resources.GetProductName(), "Harlowe");
    EXPECT_EQ(resources.GetProgramDataFolder(), mProgramData);
    EXPECT_EQ(resources.GetSearchPaths(), ExpectedSearchList());
}

TEST_F(InstallTree, LoadedPluginResolvesFromItsOwnFile)
{
    // The plug-in's code, loaded from inside its bundle, finds its folders from there, not
    // from the host program.
    ProbeModule plugin(mLibrary);
    EXPECT_EQ(plugin.Ask("library"), mLibrary);
    EXPECT_EQ(plugin.Ask("product"), "Harlowe");

    std::string expected;
    for (const auto& entry : ExpectedSearchList())
        expected += entry + "\n";
    EXPECT_EQ(plugin.Ask("search"), expected);
    EXPECT_EQ(plugin.Ask("root"), mTree.Path()) << "two levels above the folder that holds the bundle";

    const std::string gui = mTree.WriteFile(Relative(mProduct) + "resources/Harlowe_gui.xml");
    EXPECT_EQ(plugin.Ask("find", "Harlowe_gui.xml"), gui);
    const std::string shadow = mTree.WriteFile(Relative(mBundle) + "/Contents/Resources/Harlowe_gui.xml");
    EXPECT_EQ(plugin.Ask("find", "Harlowe_gui.xml"), shadow) << "the bundle's resources come first";

    const std::string sndfile = mTree.WriteFile("share/Quorvel/Shared/libsndfile.so");
    EXPECT_EQ(plugin.Ask("sharedlib", "libsndfile"), sndfile);
    EXPECT_EQ(plugin.Ask("sharedlib", "libnothing"), "!ERROR : unable to find libnothing folder");
}

TEST_F(InstallTree, RenamedProductUsesItsNewDataFolder)
{
    Resources resources(mTree.Path() + "/bin/Plexaro 3");
    EXPECT_EQ(resources.GetProductName(), "Plexaro 4");
    const Entries list = resources.GetSearchPaths();
    EXPECT_EQ(*std::next(list.begin(), 9), mProgramData + "/Quorvel/Plexaro 4/");
}

TEST_F(InstallTree, FindFileCases)
{
    Resources resources(mLibrary);
    const std::string absolute = mTree.WriteFile("elsewhere/log.conf");
    std::string result = "previous";

    EXPECT_TRUE(resources.FindFile(absolute, result));
    EXPECT_EQ(result, absolute);

    result = "previous";
    EXPECT_FALSE(resources.FindFile(mTree.Path() + "/missing.xml", result));
    EXPECT_EQ(result, "") << "a complete path that does not exist empties the result";

    result = "previous";
    EXPECT_FALSE(resources.FindFile("~/missing.xml", result)) << "~ is not expanded";
    EXPECT_EQ(result, "");

    result = "previous";
    EXPECT_FALSE(resources.FindFile("nowhere.xml", result, false, true));
    EXPECT_EQ(result, "previous") << "a relative miss keeps the previous content";

    const std::string inSearchList = mTree.WriteFile(Relative(mProduct) + "both.xml");
    EXPECT_TRUE(resources.FindFile("both.xml", result));
    EXPECT_EQ(result, inSearchList);

    const std::string own = mTree.WriteFile("own/both.xml");
    resources.SetResourcesFolder(mTree.Path() + "/own");
    EXPECT_TRUE(resources.FindFile("both.xml", result));
    EXPECT_EQ(result, own) << "the resources folder comes before the search list";

    mTree.MakeFolder(Relative(mProduct) + "images");
    EXPECT_TRUE(resources.FindFile("images", result)) << "a folder counts as found";
    EXPECT_EQ(result, mProduct + "images");
}

TEST_F(InstallTree, AddedFoldersGoToTheFrontOnce)
{
    Resources resources(mLibrary);
    const std::string a = mTree.MakeFolder("a");
    const std::string b = mTree.MakeFolder("b");

    resources.AddNewResourcesPath(a);
    resources.AddNewResourcesPath(b);
    resources.AddNewResourcesPath(a + "/");
    Entries expected = ExpectedSearchList();
    expected.push_front(b + "/");
    expected.push_front(a + "/");
    EXPECT_EQ(resources.GetSearchPaths(), expected);
    EXPECT_EQ(resources.GetResourcesFolder(), a + "/");

    resources.AddNewResourcesPath(b);
    std::swap(*expected.begin(), *std::next(expected.begin()));
    EXPECT_EQ(resources.GetSearchPaths(), expected) << "B moved in front of A";

    resources.AddNewResourcesPath("");
    EXPECT_EQ(resources.GetSearchPaths(), expected);
    EXPECT_EQ(resources.GetResourcesFolder(), b + "/");

    // Files of an added folder shadow those of the derived folders.
    mTree.WriteFile(Relative(mProduct) + "x.xml");
    const std::string added = mTree.WriteFile("a/x.xml");
    resources.SetResourcesFolder(mTree.MakeFolder("empty"));
    std::string result;
    EXPECT_TRUE(resources.FindFile("x.xml", result));
    EXPECT_EQ(result, added);
}

TEST_F(InstallTree, ResourcesFolderIsEmptyUntilSet)
{
    Resources resources(mLibrary);
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    resources.SetResourcesFolder("/x/y");
    EXPECT_EQ(resources.GetResourcesFolder(), "/x/y/");
    resources.SetResourcesFolder("/x/z/");
    EXPECT_EQ(resources.GetResourcesFolder(), "/x/z/");
    EXPECT_EQ(resources.GetSearchPaths(), ExpectedSearchList()) << "setting the folder leaves the list alone";
}

TEST_F(InstallTree, SharedFolderPrefersWorkingCopy)
{
    // A working copy: libraries two levels below the root, data/Shared at the root.
    Resources workingCopy(mTree.Path() + "/build/lib/libharloweProcessor.so");
    Resources installed(mLibrary);
    EXPECT_THROW(
        {
            try {
                installed.GetSharedFolder();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "ERROR : unable to find Shared folder");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(installed.GetPacksImagesFolder(), std::runtime_error);

    mTree.MakeFolder("share/Quorvel/Shared");
    EXPECT_EQ(installed.GetSharedFolder(), mProgramData + "/Quorvel/Shared/");
    EXPECT_EQ(workingCopy.GetSharedFolder(), mProgramData + "/Quorvel/Shared/");

    mTree.MakeFolder("data/Shared");
    EXPECT_EQ(workingCopy.GetSharedFolder(), mTree.Path() + "/data/Shared/");
    EXPECT_EQ(workingCopy.GetPacksImagesFolder(), mTree.Path() + "/data/Shared//images/zk8_images/packs");
}

TEST(ResourcesRoot, FollowsBundleAndDataLayouts)
{
    struct Case
    {
        std::string library;
        std::string root;
    };
    const Case cases[] = {
        {"/w/build/bin/tool", "/w"},
        {"/w/build/lib/libharloweProcessor.so", "/w"},
        {"/w/data/libx.so", "/w"},
        {"/u/h/.vst3/Harlowe.vst3/" + kBinaryFolder + "/Harlowe.so", "/u"},
        {"/w/data/Harlowe.vst3/" + kBinaryFolder + "/Harlowe.so", "/w"},
        {kBinaryFolder + "/Harlowe.so", ""}, // as short as the bundle folder itself: no bundle
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resources(c.library).GetRootFolder(), c.root) << c.library;
}

TEST_F(InstallTree, SharedLibraryCandidatesInOrder)
{
    Resources resources(mLibrary);
    const std::string root = mTree.Path();
    const std::string own = mTree.MakeFolder("inst/resources") + "/";

    // Not found anywhere.
    EXPECT_THROW(resources.GetSharedLibraryPath("libsndfile"), std::runtime_error);

    // Program data, the last candidate.
    mTree.WriteFile("share/Quorvel/Shared/libsndfile.so");
    EXPECT_EQ(resources.GetSharedLibraryPath("libsndfile"), mProgramData + "/Quorvel/Shared/libsndfile.so");

    // Beside the root.
    mTree.WriteFile("Shared/libsndfile.so");
    EXPECT_EQ(resources.GetSharedLibraryPath("libsndfile"), root + "/Shared/libsndfile.so");

    // Beside the resources folder: first once a resources folder is set.
    resources.SetResourcesFolder(own);
    mTree.WriteFile("inst/Shared/libsndfile.so");
    EXPECT_EQ(resources.GetSharedLibraryFolder("libsndfile"), own + "../Shared");
    EXPECT_EQ(resources.GetSharedLibraryPath("libsndfile"), own + "../Shared/libsndfile.so");
}

TEST(SharedLibraryCandidates, WorkingFolderOnlyInDevelopmentBuilds)
{
    const auto release = Resources::SharedLibraryCandidates("libx", "", "/r", "/pd", false);
    EXPECT_EQ(release, (std::vector<std::string>{"/r/data/Shared/libx.so", "/r/Shared/libx.so",
                                                 "/r/../../Shared/libx.so", "/pd/Quorvel/Shared/libx.so"}));

    const auto development = Resources::SharedLibraryCandidates("libx", "/res/", "/r", "/pd", true);
    EXPECT_EQ(development, (std::vector<std::string>{"/res/../Shared/libx.so", "./libx.so", "/r/Shared/libx.so",
                                                     "/r/../../Shared/libx.so", "/res/../../Shared/libx.so",
                                                     "/pd/Quorvel/Shared/libx.so"}));

    // With no resources folder, its candidate would be relative to the working folder too.
    const auto engine = Resources::SharedLibraryCandidates("libx", "", "/r", "/pd", true);
    EXPECT_EQ(engine.at(4), "../../Shared/libx.so");
}

TEST_F(InstallTree, LibraryInHostWorkingFolder)
{
    Resources resources(mLibrary);
    const std::string workingFolder = mTree.MakeFolder("host-cwd");
    mTree.WriteFile("host-cwd/libplanted.so");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(workingFolder.c_str()), 0);
    std::string found;
    bool threw = false;
    try {
        found = resources.GetSharedLibraryPath("libplanted");
    } catch (const std::runtime_error&) {
        threw = true;
    }
    ASSERT_EQ(chdir(previous), 0);

    if (Resources::SearchesWorkingFolder()) {
        EXPECT_EQ(found, ".//libplanted.so");
    } else {
        EXPECT_TRUE(threw) << "a release build must not load " << found;
    }
}

TEST(ResourcesHelpers, FolderAboveData)
{
    struct Case
    {
        const char* path;
        bool aboveData;
        const char* folder;
    };
    const Case cases[] = {
        {"/w/data/instrument.xml", true, "/w"},
        {"/w/other/instrument.xml", false, "/w/other"},
        {"/w/mydata/instrument.xml", false, "/w/mydata"},
        {"/data/x.xml", true, ""},
    };
    for (const auto& c : cases) {
        std::string folder = "previous";
        EXPECT_EQ(Resources::GetFolderAboveData(c.path, folder), c.aboveData) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

TEST(ResourcesHelpers, TestProgramsAreRecognisedByFileName)
{
    struct Case
    {
        const char* library;
        bool gui;
        bool wrapper;
    };
    const Case cases[] = {
        {"/b/jucequorvellibtests", true, false},
        {"/b/libjucequorvellibtests.so", true, false},
        {"/b/bin/jucequorvellib_tests", true, false},
        {"/b/wrapperlibtests", false, true},
        {"/b/libwrapperlibtests.so", false, true},
        {"/b/bin/wrapperlib_tests", false, true},
        {"/b/Harlowe.vst3/Contents/x86_64-linux/Harlowe.so", false, false},
    };
    for (const auto& c : cases) {
        const Resources resources(c.library);
        EXPECT_EQ(resources.IsGuiLibTestProgram(), c.gui) << c.library;
        EXPECT_EQ(resources.IsWrapperLibTestProgram(), c.wrapper) << c.library;
    }
}

TEST(ResourcesSingleton, TestProgramFindsWorkingCopyData)
{
    // The test program lies in build/bin of the working copy: its third ancestor is the root.
    auto* resources = Resources::Instance();
    EXPECT_EQ(resources, Resources::Instance());
    const Entries list = resources->GetSearchPaths();
    const std::string workingCopy = std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/";
    EXPECT_NE(std::find(list.begin(), list.end(), workingCopy), list.end());
}

} // namespace

namespace {

using Quorvel::test::LogCapture;

TEST_F(InstallTree, LookupMessages)
{
    Resources resources(mLibrary);
    LogCapture log;
    std::string result;

    const std::string absolute = mTree.WriteFile("abs.xml");
    EXPECT_TRUE(resources.FindFile(absolute, result));
    EXPECT_TRUE(log.Matching("[CONF] File").empty()) << "a complete path that exists logs nothing";

    EXPECT_FALSE(resources.FindFile(absolute + ".missing", result, true, false));
    const auto missing = log.Matching("[CONF] File not found: " + absolute + ".missing");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("| warning |"), std::string::npos) << missing[0];

    log.Clear();
    EXPECT_FALSE(resources.FindFile("nowhere.xml", result, false, true));
    EXPECT_EQ(log.Count(), 0u) << "quiet";

    EXPECT_FALSE(resources.FindFile("nowhere.xml", result, false, false));
    const auto notFound = log.Matching("[CONF] File not found on ");
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_NE(notFound[0].find("| info    |"), std::string::npos) << notFound[0];
    EXPECT_NE(notFound[0].find(mProduct + "resources/nowhere.xml\n"), std::string::npos) << "lists the tried paths";

    log.Clear();
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    EXPECT_EQ(log.Matching("| error   | Resources Folder not yet defined").size(), 2u) << "one error per call";
}

TEST_F(InstallTree, ConstructionReportsFolders)
{
    LogCapture log;
    Resources resources(mLibrary);
    EXPECT_EQ(log.Matching("[CONF] ProgramData Path : " + mProgramData).size(), 1u);
    EXPECT_EQ(log.Matching("[CONF] productname:Harlowe").size(), 1u);

    Resources nowhere("");
    EXPECT_EQ(log.Matching("[CONF] DyLibFullPath not found - Path : ").size(), 1u);
    EXPECT_EQ(nowhere.GetProductName(), "");
}

} // namespace
