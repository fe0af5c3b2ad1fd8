#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/LogCapture.h"
#include "basictools/Resources.h"
#include "basictools/xml/XmlDocument.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "support/TempFolder.h"

#include "support/ExceptionText.h"
#include "support/NoComponentsShared.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

using Shared = test::NoComponentsShared;
using test::WithoutSourcePlace;


class LookAndFeelXmlTest : public testing::Test
{
protected:
    LookAndFeelXmlTest() { CLog::Instance()->SetCategoryLevel("gui", CLog::kDebug); }
    ~LookAndFeelXmlTest() override
    {
        ALookAndFeel::DeleteInstance();
        AColour::DeleteInstance();
        AFont::DeleteInstance();
    }

    // Applies `xml` (a lookandfeel element) and returns the error text, empty when none.
    std::string Apply(BaseLookAndFeel& look, const std::string& xml)
    {
        const auto document = XmlDocument::FromString(xml, false);
        try {
            look.InitFromXML(document->Root(), mShared);
        } catch (const CException& e) {
            return WithoutSourcePlace(e.what());
        }
        return {};
    }

    std::string Include(const std::string& file, const std::string& text)
    {
        return mFolder.WriteText(file, text).string();
    }

    test::LogCapture mLog;
    test::TempFolder mFolder;
    Shared mShared;
};

TEST_F(LookAndFeelXmlTest, ConstantsAndStringsChangeOnlyKnownKeys)
{
    BaseLookAndFeel look("w");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><constants name="combo-roundedcorner" value="3.5"/>
                             <string name="popupmenu-tick-icon" value="x"/></lookandfeel>)"),
              "");
    EXPECT_FLOAT_EQ(look.GetConstants().at("combo-roundedcorner"), 3.5f);
    EXPECT_EQ(look.GetStrings().at("popupmenu-tick-icon"), "x");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><constants name="combo-size" value="1"/></lookandfeel>)"),
              "Attribute combo-size not initialized on lookandfeel CTOR");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><string name="icon" value="1"/></lookandfeel>)"),
              "Attribute icon not initialized on lookandfeel <string>");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><constants value="1"/></lookandfeel>)"),
              "Attribute (name) required not defined");
}

TEST_F(LookAndFeelXmlTest, UnknownElementIsAnError)
{
    BaseLookAndFeel look("w");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><color name="a" value="red"/></lookandfeel>)"),
              "[XML] Invalid Node in LookAndFeel: color");
}

TEST_F(LookAndFeelXmlTest, SharedInstanceChangesTheNamedColoursPrivateCopiesOnlyTheirOwn)
{
    ALookAndFeel& shared = *ALookAndFeel::Instance();
    EXPECT_EQ(Apply(shared, R"(<lookandfeel><colour name="tindra-blue" value="#112233"/>
                               <colour name="combobox-text" value="#445566"/></lookandfeel>)"),
              "");
    EXPECT_EQ(AColour::Instance()->GetColour("tindra-blue"), 0xFF112233u);
    for (const int id : {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId})
        EXPECT_EQ(shared.findColour(id).getARGB(), 0xFF445566u);

    BaseLookAndFeel copy("knob", shared);
    EXPECT_EQ(Apply(copy, R"(<lookandfeel><colour name="tindra-blue" value="red"/></lookandfeel>)"),
              "Colour tindra-blue is not a part of the colors available for look'n'feel customization.");
    EXPECT_EQ(Apply(copy, R"(<lookandfeel><colour name="scrollbar-thumb" value="red"/></lookandfeel>)"), "");
    EXPECT_EQ(copy.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(AColour::Instance()->GetColour("scrollbar-thumb"), 0xFF878584u);
}

TEST_F(LookAndFeelXmlTest, NoElementStillAppliesTheTableToTheSharedInstance)
{
    AColour::Instance()->SetColour("combobox-bg", 0xFF0A0B0Cu);
    ALookAndFeel& shared = *ALookAndFeel::Instance();
    EXPECT_TRUE(shared.InitFromXML(nullptr, mShared));
    EXPECT_EQ(shared.findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xFF0A0B0Cu);
}

TEST_F(LookAndFeelXmlTest, DeletingTheSharedInstanceResetsColoursAndFonts)
{
    ALookAndFeel::Instance();
    AColour::Instance()->SetColour("window-bg", 0xFF000000u);
    AFont::Instance();
    ALookAndFeel::DeleteInstance();
    EXPECT_FALSE(AFont::HasInstance());
    EXPECT_EQ(AColour::Instance()->GetColour("window-bg"), 0xFF27272Du);
}

// Includes are resolved against a resources folder of the test's own.
class LookAndFeelIncludeTest : public LookAndFeelXmlTest
{
protected:
    LookAndFeelIncludeTest() : mPreviousResources(Resources::Instance()->GetResourcesFolder())
    {
        Resources::Instance()->SetResourcesFolder(ResourcesFolder());
    }
    ~LookAndFeelIncludeTest() override { Resources::Instance()->SetResourcesFolder(mPreviousResources); }

    std::string ResourcesFolder() const { return (mFolder.Path() / "resources").string() + "/"; }
    // Writes a file below the resources folder; returns its full path.
    std::string Resource(const std::string& relative, const std::string& text)
    {
        return Include("resources/" + relative, text);
    }
    static std::string IncludeOf(const std::string& file)
    {
        return "<lookandfeel><xmlfile filename=\"" + file + "\"/></lookandfeel>";
    }

private:
    std::string mPreviousResources;
};

TEST_F(LookAndFeelIncludeTest, IncludesApplyTheFirstLookAndFeelOfTheirFile)
{
    const std::string path = Resource("laf/inc.xml", R"(<rootnode><lookandfeel><constants name="combo-txt-padding" value="7"/>
        </lookandfeel><lookandfeel><constants name="combo-txt-padding" value="9"/></lookandfeel></rootnode>)");
    BaseLookAndFeel look("w");
    EXPECT_EQ(Apply(look, IncludeOf("laf/inc.xml")), "");
    EXPECT_FLOAT_EQ(look.GetConstants().at("combo-txt-padding"), 7.0f);
    EXPECT_EQ(mLog.Matching("Read xmlfilecomponent " + path).size(), 1u);
}

TEST_F(LookAndFeelIncludeTest, MissingIncludeIsSkippedFileWithoutRootnodeThrows)
{
    BaseLookAndFeel look("w");
    EXPECT_EQ(Apply(look, R"(<lookandfeel><xmlfile filename="no/such.xml"/><user_togglebutton/></lookandfeel>)"), "");
    EXPECT_FALSE(look.UsesStandardToggleButton());
    const auto lines = mLog.Matching("Read xmlfilecomponent ");
    ASSERT_EQ(lines.size(), 1u);
    const std::string path = Resource("bad.xml", "<other/>");
    EXPECT_EQ(Apply(look, IncludeOf("bad.xml")), "Node (rootnode in file " + path + ") required not defined ");
}

TEST_F(LookAndFeelIncludeTest, IncludeCycleIsRefusedWithoutRecursing)
{
    Resource("a.xml", "<rootnode>" + IncludeOf("sub/b.xml") + "</rootnode>");
    Resource("sub/b.xml", "<rootnode>" + IncludeOf("a.xml") + "</rootnode>");
    BaseLookAndFeel look("w");
    const std::string error = Apply(look, IncludeOf("a.xml"));
    EXPECT_EQ(error.rfind("[XML] LookAndFeel include cycle: ", 0), 0u) << error;
    EXPECT_NE(error.find("b.xml -> "), std::string::npos) << error;
    // The walk is usable again afterwards.
    EXPECT_EQ(Apply(look, R"(<lookandfeel><constants name="combo-txt-padding" value="4"/></lookandfeel>)"), "");
}

// An include names a file from a description that users and packs edit: only files inside the
// resources folders are read. Every case names a readable file that would change the padding.
struct RefusedIncludeCase
{
    const char* name;
    // "@" stands for the test's folder, which holds the resources folder and "outside.xml".
    const char* filename;
};

class LookAndFeelRefusedIncludeTest : public LookAndFeelIncludeTest,
                                      public testing::WithParamInterface<RefusedIncludeCase>
{
};

TEST_P(LookAndFeelRefusedIncludeTest, IsRefusedWithoutReadingIt)
{
    const std::string padding = R"(<rootnode><lookandfeel><constants name="combo-txt-padding" value="99"/>
                                   </lookandfeel></rootnode>)";
    Include("outside.xml", padding);
    Resource("laf/inside.xml", padding);
    std::error_code error;
    std::filesystem::create_directory_symlink(mFolder.Path(), mFolder.Path() / "resources/up", error);
    ASSERT_FALSE(error) << error.message();

    std::string filename = GetParam().filename;
    if (const auto at = filename.find('@'); at != std::string::npos)
        filename.replace(at, 1, mFolder.Path().string());
    BaseLookAndFeel look("w");
    const float before = look.GetConstants().at("combo-txt-padding");
    EXPECT_EQ(Apply(look, IncludeOf(filename)), "[XML] LookAndFeel include refused: " + filename
                                                    + " (includes are relative paths inside the resources folders)");
    EXPECT_EQ(look.GetConstants().at("combo-txt-padding"), before);
    EXPECT_TRUE(mLog.Matching("Read xmlfilecomponent ").empty());
}

INSTANTIATE_TEST_SUITE_P(
    LookAndFeelXml, LookAndFeelRefusedIncludeTest,
    testing::Values(RefusedIncludeCase{"AbsolutePathOutside", "@/outside.xml"},
                    RefusedIncludeCase{"AbsolutePathInsideTheResources", "@/resources/laf/inside.xml"},
                    RefusedIncludeCase{"ClimbingOut", "../outside.xml"},
                    RefusedIncludeCase{"ClimbingOutFromASubfolder", "laf/../../outside.xml"},
                    RefusedIncludeCase{"ClimbingAndComingBack", "laf/../laf/inside.xml"},
                    RefusedIncludeCase{"HomeRelative", "~/outside.xml"},
                    RefusedIncludeCase{"LinkLeavingTheResources", "up/outside.xml"}),
    [](const testing::TestParamInfo<RefusedIncludeCase>& info) { return std::string(info.param.name); });

TEST_F(LookAndFeelXmlTest, OwnToggleDrawingPutsATwentyPixelBoxTopLeft)
{
    BaseLookAndFeel look("w");
    ASSERT_EQ(Apply(look, "<lookandfeel><user_togglebutton/></lookandfeel>"), "");
    BaseLookAndFeel copy("copy", look);
    EXPECT_FALSE(copy.UsesStandardToggleButton());

    juce::ToggleButton toggle("Label");
    toggle.setBounds(0, 0, 120, 30);
    toggle.setLookAndFeel(&look);
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g(image);
        look.drawToggleButton(g, toggle, false, false);
    }
    toggle.setLookAndFeel(nullptr);
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), 0xFF2A2A2Au);
    EXPECT_EQ(image.getPixelAt(10, 25).getAlpha(), 0); // the box is 20 high, not centred
    EXPECT_EQ(image.getPixelAt(24, 10).getAlpha(), 0); // and the text starts at 28
    bool text = false;
    for (int x = 28; x < 60 && !text; ++x)
        for (int y = 0; y < 30 && !text; ++y)
            text = image.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_TRUE(text);
}

} // namespace
