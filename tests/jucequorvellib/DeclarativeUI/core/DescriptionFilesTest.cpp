#include "jucequorvellib/src/DeclarativeUI/core/DescriptionFiles.h"
#include "jucequorvellib/src/DeclarativeUI/core/GuiSizesAndSkins.h"
#include "jucequorvellib/src/DeclarativeUI/core/TagTables.h"

#include "LanguageFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;
namespace fs = std::filesystem;

// A resources folder with a main file of version 2 and includes around it; a
// second folder of the search list; a file outside both.
struct FilesFixture : ::testing::Test
{
    FilesFixture()
    {
        folder.WriteText("res/gui.xml", "<rootnode syntax_version=\"2\"/>");
        folder.WriteText("res/gui_xml/a.xml", "<r syntax_version=\"2\"><next file=\"gui_xml/b.xml\"/></r>");
        folder.WriteText("res/gui_xml/b.xml", "<r syntax_version=\"2\"><next file=\"gui_xml/a.xml\"/></r>");
        folder.WriteText("res/gui_xml/self.xml", "<r syntax_version=\"2\"><next file=\"gui_xml/self.xml\"/></r>");
        folder.WriteText("res/gui_xml/leaf.xml", "<r syntax_version=\"2\"/>");
        folder.WriteText("res/gui_xml/v1.xml", "<r/>");
        folder.WriteText("res/gui_xml/empty.xml", "");
        folder.WriteText("res/gui_xml/declaration.xml", "<?xml version=\"1.0\"?>");
        folder.WriteText("extra/more.xml", "<r syntax_version=\"2\"/>");
        folder.WriteText("secret.xml", "<r syntax_version=\"2\"/>");
        fs::create_directories(folder.Path() / "res/links");
        fs::create_symlink(folder.Path() / "secret.xml", folder.Path() / "res/links/secret.xml");
        files.SetFolders(Res(), {(folder.Path() / "extra").string() + "/"});
        files.BeginMain(Res() + "gui.xml", 2);
    }

    std::string Res() const { return (folder.Path() / "res").string() + "/"; }

    // Follows the "next" elements from `path`, recording the current path of
    // every level.
    void Follow(const std::string& path)
    {
        files.ProcessXMLFile(path, [this](DescriptionFiles::XmlNode* root) {
            seen.push_back(files.RelativeToResources(files.GetCurrentPath()));
            if (const auto* next = root->first_node("next"))
                Follow(next->first_attribute("file")->value());
        });
    }

    Quorvel::test::TempFolder folder;
    DescriptionFiles files;
    std::vector<std::string> seen;
};

TEST_F(FilesFixture, IncludeRestoresTheCurrentPath)
{
    files.ProcessXMLFile("gui_xml/leaf.xml", [this](DescriptionFiles::XmlNode*) {
        EXPECT_EQ(files.RelativeToResources(files.GetCurrentPath()), "gui_xml/leaf.xml");
        EXPECT_EQ(files.GetIncludeChain().size(), 2U);
    });
    EXPECT_EQ(files.GetCurrentPath(), Res() + "gui.xml");
    EXPECT_EQ(files.GetIncludeChain().size(), 1U);
}

TEST_F(FilesFixture, SearchPathsAreTriedAfterTheResourcesFolder)
{
    EXPECT_EQ(files.Locate("more.xml"), (folder.Path() / "extra").string() + "/more.xml");
}

struct IncludeFault
{
    const char* name;
    const char* path;
    const char* message; // after the resources folder is replaced by "<res>/"
};

class IncludeFaults : public FilesFixture, public ::testing::WithParamInterface<IncludeFault>
{
};

TEST_P(IncludeFaults, AreRefusedWithAClearMessage)
{
    std::string message = ThrownMessage([this] { Follow(GetParam().path); });
    for (std::size_t at = message.find(Res()); at != std::string::npos; at = message.find(Res()))
        message.replace(at, Res().size(), "<res>/");
    EXPECT_EQ(message, GetParam().message);
    // A refused include leaves the chain as it found it.
    EXPECT_EQ(files.GetIncludeChain().size(), 1U);
    EXPECT_EQ(files.GetCurrentPath(), Res() + "gui.xml");
}

INSTANTIATE_TEST_SUITE_P(
    Files, IncludeFaults,
    ::testing::Values(IncludeFault{"Missing", "gui_xml/none.xml", "template-xml-file: File gui_xml/none.xml not found"},
                      IncludeFault{"SelfInclusion", "gui_xml/self.xml",
                                   "Include cycle: gui.xml -> gui_xml/self.xml -> gui_xml/self.xml"},
                      IncludeFault{"IndirectCycle", "gui_xml/a.xml",
                                   "Include cycle: gui.xml -> gui_xml/a.xml -> gui_xml/b.xml "
                                   "-> gui_xml/a.xml"},
                      IncludeFault{"MainFileAgain", "gui.xml", "Include cycle: gui.xml -> gui.xml"},
                      IncludeFault{"ClimbingOut", "gui_xml/../../secret.xml",
                                   "template-xml-file: File gui_xml/../../secret.xml "
                                   "refused: includes are relative paths inside "
                                   "the resources folders"},
                      IncludeFault{"Absolute", "/etc/passwd",
                                   "template-xml-file: File /etc/passwd refused: includes "
                                   "are relative paths inside the resources "
                                   "folders"},
                      IncludeFault{"HomeRelative", "~/gui.xml",
                                   "template-xml-file: File ~/gui.xml refused: includes are "
                                   "relative paths inside the resources "
                                   "folders"},
                      IncludeFault{"LinkLeavingTheFolder", "links/secret.xml",
                                   "template-xml-file: File links/secret.xml refused: "
                                   "includes are relative paths inside the "
                                   "resources folders"},
                      IncludeFault{"OtherVersion", "gui_xml/v1.xml",
                                   "The file has an incompatible syntax version.\n  gui.xml "
                                   "uses version 2.\n  gui_xml/v1.xml uses "
                                   "version 1.\n"},
                      IncludeFault{"Empty", "gui_xml/empty.xml", "Failed to read file <res>/gui_xml/empty.xml"},
                      IncludeFault{"DeclarationOnly", "gui_xml/declaration.xml",
                                   "File <res>/gui_xml/declaration.xml has no root node."}),
    [](const ::testing::TestParamInfo<IncludeFault>& info) { return std::string(info.param.name); });

TEST_F(FilesFixture, AFileMayBeIncludedTwiceOneAfterTheOther)
{
    files.ProcessXMLFile("gui_xml/leaf.xml", {});
    files.ProcessXMLFile("gui_xml/leaf.xml", {});
    EXPECT_EQ(files.GetIncludeChain().size(), 1U);
}

TEST(DescriptionSections, FirstOfEachNameInAnyOrder)
{
    const auto document = Parse("<anything syntax_version=\"1+1\"><actions "
                                "n=\"1\"/><components/><constants/><actions n=\"2\"/></anything>");
    EXPECT_EQ(std::string(FindSection(document->Root(), "actions")->first_attribute("n")->value()), "1");
    EXPECT_NE(FindSection(document->Root(), "constants"), nullptr);
    EXPECT_EQ(FindSection(document->Root(), "templates"), nullptr);
    EXPECT_EQ(ReadSyntaxVersion(document->Root()), 2);
    EXPECT_EQ(ReadSyntaxVersion(Parse("<r/>")->Root()), 1);
    EXPECT_EQ(ThrownMessage([] {
                  ReadSyntaxVersion(Parse("<r syntax_version=\"2147483648\"/>")->Root());
              }).rfind("attribute syntax_version too big", 0),
              0U);
}

// ---- Skins
// -----------------------------------------------------------------------------------------

struct SkinsFixture : ::testing::Test
{
    SkinsFixture()
    {
        folder.WriteText("skins/light.xml", "<r/>");
        folder.WriteText("skins/dark.xml", "<r><skin display-name=\"Dark\"><subskin "
                                           "filename=\"dark-hd\"/></skin></r>");
        folder.WriteText("skins/dark-hd.xml", "<r/>");
        folder.WriteText("skins/v2.xml", "<r syntax_version=\"2\"/>");
        folder.WriteText("skins/notes.XML", "<r/>");
    }
    std::string Skins() const { return (folder.Path() / "skins").string(); }

    Quorvel::test::TempFolder folder;
};

TEST_F(SkinsFixture, SubSkinsAreNotOfferedAndOtherVersionsAreSkipped)
{
    const std::vector<SkinRecord> skins = ReadSkins(Skins(), 1);
    ASSERT_EQ(skins.size(), 2U);
    EXPECT_EQ(skins[0].name, "dark");
    EXPECT_EQ(skins[0].displayName, "Dark");
    EXPECT_EQ(skins[0].subSkin, "dark-hd");
    EXPECT_EQ(skins[1].name, "light");
    EXPECT_EQ(skins[1].displayName, "light");
}

TEST_F(SkinsFixture, SubSkinWithoutFileNameFails)
{
    folder.WriteText("skins/broken.xml", "<r><skin><subskin/></skin></r>");
    EXPECT_EQ(ThrownMessage([this] { ReadSkins(Skins(), 1); }),
              "Missing attribut filename which is mandatory for subskin");
}

struct SkinChoiceCase
{
    const char* name;
    const char* stored;
    int slot;
    int skinCount;
    const char* expected;
};

class SkinChoice : public ::testing::TestWithParam<SkinChoiceCase>
{
};

TEST_P(SkinChoice, PicksTheSkin)
{
    std::vector<SkinRecord> skins{{"dark", "Dark", "dark-hd"}, {"light", "light", ""}};
    skins.resize(static_cast<std::size_t>(GetParam().skinCount));
    EXPECT_EQ(ChooseSkin(skins, GetParam().stored, GetParam().slot), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stored, SkinChoice,
                         ::testing::Values(SkinChoiceCase{"ByName", "light", 0, 2, "light"},
                                           SkinChoiceCase{"BySubSkin", "dark-hd", 0, 2, "dark"},
                                           // The instrument's own editor opens with the first skin instead of
                                           // failing.
                                           SkinChoiceCase{"UnknownInSlot0FallsBack", "blue", 0, 2, "dark"},
                                           SkinChoiceCase{"UnknownInSlot0WithoutSkins", "blue", 0, 0, ""},
                                           SkinChoiceCase{"UnknownInSlot1WithOneSkin", "blue", 1, 1, "dark"},
                                           SkinChoiceCase{"UnknownInSlot1WithTwoSkins", "blue", 1, 2, ""}),
                         [](const ::testing::TestParamInfo<SkinChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Resolutions
// -----------------------------------------------------------------------------------

std::vector<ResolutionRecord> ReadFrom(const std::string& xml, int* includes = nullptr)
{
    const auto document = Parse(xml);
    Quorvel::DoubleConstants constants;
    constants["BASE"] = 800.0;
    return ReadResolutions(document->Root(), constants, [includes](auto*) {
        if (includes != nullptr)
            ++*includes;
    });
}

TEST(Resolutions, ReadInOrderWithExpressionsAndDefaultPaths)
{
    const auto records = ReadFrom("<resolutions><r name=\"100%\" w=\"BASE\" h=\"500\"/>"
                                  "<r name=\"200%\" path=\"200%\" w=\"BASE*2\" "
                                  "h=\"1000.9\"/></resolutions>");
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].path, "100%");
    EXPECT_EQ(records[1].width, 1600);
    EXPECT_EQ(records[1].height, 1000);
    EXPECT_EQ(GuiScale(records, "100%"), 0.5F);
    EXPECT_EQ(GuiScale(records, "200%"), 1.0F);
    EXPECT_EQ(GuiScale(records, "300%"), std::nullopt);
    EXPECT_EQ(SizeParameterValue(0, 2), 0.0F);
    EXPECT_EQ(SizeParameterValue(1, 2), 1.0F);
    EXPECT_EQ(SizeParameterValue(0, 1), 0.0F);
}

TEST(Resolutions, XmlFileEndsTheElement)
{
    int includes = 0;
    const auto records = ReadFrom("<resolutions><r name=\"90%\" w=\"1\" h=\"1\"/><xmlfile filename=\"x\"/>"
                                  "<r name=\"100%\" w=\"1\" h=\"1\"/></resolutions>",
                                  &includes);
    EXPECT_EQ(records.size(), 1U);
    EXPECT_EQ(includes, 1);
}

TEST(Resolutions, NameIsRequired)
{
    EXPECT_EQ(ThrownMessage([] { ReadFrom("<resolutions><r w=\"1\" h=\"1\"/></resolutions>"); }),
              "Attribute (name) required not defined");
}

TEST(Resolutions, SizeParameterItemsMustMatch)
{
    const auto records = ReadFrom("<resolutions><r name=\"100%\" w=\"1\" "
                                  "h=\"1\"/><r name=\"150%\" w=\"1\" h=\"1\"/>"
                                  "</resolutions>");
    EXPECT_NO_THROW(CheckSizeParameterItems(records, {"100%", "150%"}));
    EXPECT_EQ(ThrownMessage([&] {
                  CheckSizeParameterItems(records, {"100%", "200%"});
              }),
              "The resolutions node doesn't match the size parameter: Got "
              "\"200%\" in param, \"150%\" in resolution "
              "node.");
    EXPECT_EQ(ThrownMessage([&] {
                  CheckSizeParameterItems(records, {"100%", "150%", "200%"});
              }),
              "The resolutions node doesn't match the size parameter: The number "
              "of resolutions is not the same.");
}

struct ImageSetCase
{
    const char* name;
    double displayScale;
    const char* expected;
};

class ImageSets : public ::testing::TestWithParam<ImageSetCase>
{
};

TEST_P(ImageSets, FollowTheDisplayScale)
{
    const std::vector<ResolutionRecord> records{{"100%", "100%", 800, 500}, {"200%", "200%", 1600, 1000}};
    EXPECT_EQ(ChooseImageSet(records, "100%", GetParam().displayScale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Displays, ImageSets,
                         ::testing::Values(ImageSetCase{"Scale1", 1.0, "100%"}, ImageSetCase{"Scale2", 2.0, "200%"},
                                           ImageSetCase{"Scale3FallsBackToTheLast", 3.0, "200%"}),
                         [](const ::testing::TestParamInfo<ImageSetCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Tag tables
// ------------------------------------------------------------------------------------

TEST(TagTables, HashIsDjb2OverSignedBytes)
{
    EXPECT_EQ(Djb2(""), 5381U);
    EXPECT_EQ(Djb2("a"), 5381U * 33 + 97);
    // A byte above 127 counts as negative.
    EXPECT_EQ(Djb2("\xE9"), 5381U * 33 - 23);
}

TEST(TagTables, TextDecidesNotTheHash)
{
    ASSERT_EQ(Djb2("Ab"), Djb2("BA"));
    TagRegistry<int> registry;
    registry.Register("Ab", 1);
    EXPECT_EQ(registry.Find("BA"), nullptr);
    registry.Register("knob", 2);
    EXPECT_EQ(registry.Find("Knob"), nullptr);
    EXPECT_EQ(*registry.Find("knob"), 2);
}

TEST(TagTables, TablesHaveEveryTagOnce)
{
    const std::set<std::string_view> components(ComponentTags().begin(), ComponentTags().end());
    EXPECT_EQ(components.size(), ComponentTags().size());
    EXPECT_EQ(components.size(), 231U);
    const std::set<std::string_view> actions(ActionTags().begin(), ActionTags().end());
    EXPECT_EQ(actions.size(), ActionTags().size());
    EXPECT_EQ(actions.count("ms-component-animator"), 1U);
    EXPECT_EQ(actions.count("accessibilitylayer"), 1U);
}

} // namespace
