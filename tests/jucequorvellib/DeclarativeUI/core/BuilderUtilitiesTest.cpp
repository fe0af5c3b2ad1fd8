// What the built editor asks of its builder without a component: the GUI size chosen for a
// screen, stepping through the sizes, mode marker files, path extensions and the copy list.
#include "jucequorvellib/src/DeclarativeUI/core/BuilderUtilities.h"

#include "basictools/PathUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {
namespace {

namespace fs = std::filesystem;

const std::vector<ResolutionRecord> kThree{{"small", "", 1000, 700}, {"medium", "", 1400, 900}, {"large", "", 1800, 1100}};

struct FittingCase
{
    const char* name;
    int width;
    int height;
    std::optional<int> sizeIndex;
    const char* expected;
};

class ResolutionFitting : public ::testing::TestWithParam<FittingCase>
{
};

TEST_P(ResolutionFitting, ChoosesTheLargestEntryInsideTheUserArea)
{
    const FittingCase& c = GetParam();
    EXPECT_EQ(SelectResolutionForScreen(kThree, c.width, c.height, c.sizeIndex), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolutionFitting,
    ::testing::Values(
        // 1400 is below 1440 but 900 is not below 877.
        FittingCase{"WidthFitsHeightDoesNot", 1440, 877, std::nullopt, "small"},
        // A scale-2 screen of 1440 x 1000 logical pixels: 1800 must not pass as below 2880.
        FittingCase{"ScaledScreenComparesLogicalWidth", 1440, 1000, std::nullopt, "medium"},
        FittingCase{"EverythingFits", 2560, 1440, std::nullopt, "large"},
        FittingCase{"NothingFitsTakesTheFirst", 800, 600, std::nullopt, "small"},
        FittingCase{"EqualSizeDoesNotFit", 1400, 900, std::nullopt, "small"},
        // The stored size stays when it fits strictly, even when a larger one would fit.
        FittingCase{"FittingSizeParameterStays", 2560, 1440, 0, "small"},
        FittingCase{"SizeParameterTooLargeFallsBack", 1440, 1000, 2, "medium"},
        FittingCase{"SizeParameterOutsideTheListIsIgnored", 1440, 1000, 7, "medium"}),
    [](const ::testing::TestParamInfo<FittingCase>& info) { return std::string(info.param.name); });

TEST(ResolutionFitting, NoResolutionsChooseNothing)
{
    EXPECT_FALSE(SelectResolutionForScreen({}, 1920, 1080, std::nullopt));
}

struct StepCase
{
    const char* name;
    const char* current;
    std::optional<std::string> next;
    std::optional<std::string> previous;
};

class ResolutionSteps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(ResolutionSteps, MoveOneEntryAndStopAtTheEnds)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(NextResolution(kThree, c.current), c.next);
    EXPECT_EQ(PreviousResolution(kThree, c.current), c.previous);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionSteps,
                         ::testing::Values(StepCase{"First", "small", "medium", std::nullopt},
                                           StepCase{"Middle", "medium", "large", "small"},
                                           StepCase{"Last", "large", std::nullopt, "medium"},
                                           // Unknown counts as one past the end.
                                           StepCase{"Unknown", "huge", std::nullopt, "large"}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct ExtensionCase
{
    const char* name;
    const char* path;
    const char* expected;
};

class LowerCaseExtension : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(LowerCaseExtension, IsTheLastElementsExtensionLowerCased)
{
    EXPECT_EQ(GetLowerCaseExtension(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LowerCaseExtension,
                         ::testing::Values(ExtensionCase{"CapitalXml", "skins/Dark.XML", ".xml"},
                                           ExtensionCase{"NoDot", "folder/readme", ""},
                                           ExtensionCase{"DotInFolderOnly", "a.b/readme", ""},
                                           ExtensionCase{"TwoDots", "sample.tar.GZ", ".gz"},
                                           ExtensionCase{"Dot", "folder/.", ""},
                                           ExtensionCase{"DotDot", "folder/..", ""}),
                         [](const ::testing::TestParamInfo<ExtensionCase>& info) {
                             return std::string(info.param.name);
                         });

// Points the program-data folder at a temporary folder for one test.
class ModeMarkerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv(kProgramDataEnvironmentVariable))
            mOld = old;
        ::setenv(kProgramDataEnvironmentVariable, mFolder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (mOld)
            ::setenv(kProgramDataEnvironmentVariable, mOld->c_str(), 1);
        else
            ::unsetenv(kProgramDataEnvironmentVariable);
    }

    test::TempFolder mFolder;
    std::optional<std::string> mOld;
};

TEST_F(ModeMarkerFiles, AreReadableFilesNamedAfterTheModeInTheQuorvelFolder)
{
    EXPECT_EQ(ModeMarkerFilePath("debug"), (mFolder.Path() / "Quorvel" / "debugmode.txt").string());
    EXPECT_FALSE(IsModeMarkerFilePresent("debug"));
    mFolder.WriteText("Quorvel/debugmode.txt", "");
    EXPECT_TRUE(IsModeMarkerFilePresent("debug"));
    EXPECT_FALSE(IsModeMarkerFilePresent("nks2"));
    // A folder of that name is no marker.
    fs::create_directories(mFolder.Path() / "Quorvel" / "tutoeditormode.txt");
    EXPECT_FALSE(IsModeMarkerFilePresent("tutoeditor"));
}

TEST_F(ModeMarkerFiles, AnUnreadableMarkerCountsAsAbsent)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const fs::path marker = mFolder.WriteText("Quorvel/debugmode.txt", "");
    fs::permissions(marker, fs::perms::none);
    EXPECT_FALSE(IsModeMarkerFilePresent("debug"));
}

TEST(CopyList, ReadsSourceAndDestinationSplitAtTheFirstSemicolon)
{
    std::istringstream in("a.xml;b.xml\n"
                          "no separator line\n"
                          "c.xml;d;e.xml\r\n"
                          "a.xml;b.xml\n"
                          "a.xml;f.xml\n"
                          "\n");
    std::string error;
    const CopyList list = ReadCopyList(in, error);
    EXPECT_TRUE(error.empty());
    const CopyList expected{{"a.xml", {"b.xml", "f.xml"}}, {"c.xml", {"d;e.xml"}}};
    EXPECT_EQ(list, expected);
}

class CopyListFiles : public ::testing::Test
{
protected:
    std::string Res() const { return (mFolder.Path() / "res").string() + "/"; }
    std::string In(const std::string& relative) const { return Res() + relative; }

    test::TempFolder mFolder;
};

TEST_F(CopyListFiles, AnAbsentListIsEmpty)
{
    EXPECT_TRUE(ReadCopyListFile(Res()).empty());
}

TEST_F(CopyListFiles, CopyEveryPairInsideTheResourcesFolderInDebugMode)
{
    mFolder.WriteText("res/gui_xml/new.xml", "<new/>");
    mFolder.WriteText("res/gui_xml/old.xml", "<old/>");
    fs::create_directories(In("gui_xml/emptydir"));
    mFolder.WriteText("res/tmp/xml_files.txt", In("gui_xml/new.xml") + ";" + In("gui_xml/old.xml") + "\n" +
                                                   In("gui_xml/new.xml") + ";" + In("gui_xml/emptydir") + "\n" +
                                                   In("gui_xml/new.xml") + ";" + In("gui_xml/d;e.xml") + "\n");
    const CopyList list = ReadCopyListFile(Res());
    ASSERT_EQ(list.size(), 1u);
    const std::vector<CopyFailure> failures = CopyListedFiles(list, Res(), true);
    EXPECT_TRUE(failures.empty()) << failures.front().reason;
    for (const char* destination : {"gui_xml/old.xml", "gui_xml/emptydir", "gui_xml/d;e.xml"})
    {
        std::ifstream in(In(destination));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "<new/>") << destination;
    }
}

TEST_F(CopyListFiles, RefuseEveryPairOutsideDebugMode)
{
    mFolder.WriteText("res/a.xml", "new");
    mFolder.WriteText("res/b.xml", "old");
    const CopyList list{{In("a.xml"), {In("b.xml")}}};
    const std::vector<CopyFailure> failures = CopyListedFiles(list, Res(), false);
    ASSERT_EQ(failures.size(), 1u);
    std::ifstream in(In("b.xml"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(CopyListFiles, RefusePathsOutsideTheResourcesFolderAndGoOn)
{
    mFolder.WriteText("res/a.xml", "new");
    const fs::path outside = mFolder.WriteText("outside.txt", "keep");
    const CopyList list{{In("a.xml"), {outside.string(), In("../outside.txt"), In("copy.xml")}},
                        {outside.string(), {In("stolen.txt")}},
                        {In("missing.xml"), {In("never.xml")}}};
    const std::vector<CopyFailure> failures = CopyListedFiles(list, Res(), true);
    EXPECT_EQ(failures.size(), 4u);
    std::ifstream keep(outside);
    std::string text;
    keep >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(fs::exists(In("stolen.txt")));
    // The pair that was allowed is still copied.
    EXPECT_TRUE(fs::exists(In("copy.xml")));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
