#include "BuilderFixture.h"

#include "basictools/CException.h"

#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

using GuiBuildTest = BuilderFixture;

TEST_F(GuiBuildTest, SectionsInAnyOrderUnderAnyRootName)
{
    ASSERT_TRUE(Build("<gui syntax_version=\"2\">"
                      "<components><component title=\"Box\" x=\"0\" y=\"0\" w=\"${W}\" h=\"10\"/></components>"
                      "<constants><double name=\"W\" value=\"40\"/></constants></gui>"))
        << build->GetLastError();
    ASSERT_NE(Find("Box"), nullptr);
    EXPECT_EQ(Find("Box")->getWidth(), 40);
    EXPECT_EQ(Find("View Component"), root.get());
}

TEST_F(GuiBuildTest, EachChildSeesThePreviousSiblingsEdges)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<smartcomponent title=\"A\" x=\"5\" y=\"0\" w=\"20\" h=\"10\"/>"
                      "<label title=\"B\" x=\"PXE\" y=\"PYE\" w=\"30\" h=\"10\"/>"
                      "<smartcomponent title=\"C\" x=\"PXE+1\" y=\"PYB\" w=\"PXB\" h=\"10\"/>"
                      "</components></rootnode>"))
        << build->GetLastError();
    EXPECT_EQ(Find("B")->getBounds(), juce::Rectangle<int>(25, 10, 30, 10));
    EXPECT_EQ(Find("C")->getBounds(), juce::Rectangle<int>(56, 10, 25, 10));
}

TEST_F(GuiBuildTest, NestedComponentsAndConfigurationChildren)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<smartcomponent title=\"Panel\" x=\"0\" y=\"0\" w=\"100\" h=\"100\">"
                      "<params/><point/><signals/><graphics/><content/>"
                      "<components><label title=\"Inner\" x=\"0\" y=\"0\" w=\"PW/2\" h=\"PH\"/></components>"
                      "</smartcomponent>"
                      "<component title=\"Generic\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                      "</components></rootnode>"))
        << build->GetLastError();
    SmartComponent* panel = Find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Find("Inner")->getParentComponent(), panel);
    EXPECT_EQ(Find("Inner")->getWidth(), 50);
    EXPECT_EQ(panel->getNumChildComponents(), 1);
    EXPECT_NE(Find("Generic"), nullptr);
}

struct BuildFault
{
    const char* name;
    const char* mainFile; // written as gui.xml, "<res>/" standing for the resources folder; empty: no file
    const char* error;    // the builder's last error, "<res>/" standing for the resources folder
};

class BuildFaults : public BuilderFixture, public ::testing::WithParamInterface<BuildFault>
{
};

TEST_P(BuildFaults, FailWithTheMessage)
{
    Write("gui_xml/self.xml", "<r><constants><xmlfile filename=\"gui_xml/self.xml\"/></constants></r>");
    ComponentFactory::Instance().Register(
        "test-failing-widget",
        [](ComponentRequest&) -> std::unique_ptr<SmartComponent> { QUORVEL_THROW("the widget refuses"); });
    bool built = true;
    std::string mainFile = GetParam().mainFile;
    for (std::size_t at = mainFile.find("<res>/"); at != std::string::npos; at = mainFile.find("<res>/"))
        mainFile.replace(at, 6, Res());
    if (!mainFile.empty())
        built = Build(mainFile);
    else
        built = build->BuildUI(Res() + "gui.xml", "", "", false, nullptr);
    EXPECT_FALSE(built);
    std::string error = LastError(*build);
    for (std::size_t at = error.find(Res()); at != std::string::npos; at = error.find(Res()))
        error.replace(at, Res().size(), "<res>/");
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, BuildFaults,
    ::testing::Values(
        BuildFault{"MissingFile", "", "[XML] File not existing <res>/gui.xml"},
        BuildFault{"NoRoot", "<?xml version=\"1.0\"?>",
                   "[XML] Error on parse file gui.xml : Node (rootnode) required not defined"},
        BuildFault{"NoComponents", "<rootnode/>",
                   "[XML] Error on parse file gui.xml : Node (components) required not defined"},
        BuildFault{"MissingInclude",
                   "<r><constants><xmlfile filename=\"gui_xml/none.xml\"/></constants><components/></r>",
                   "[XML] Error on parse file gui.xml : template-xml-file: File gui_xml/none.xml not found"},
        BuildFault{"IncludeCycle",
                   "<r><constants><xmlfile filename=\"gui_xml/self.xml\"/></constants><components/></r>",
                   "[XML] Error on parse file gui_xml/self.xml : Include cycle: gui.xml -> gui_xml/self.xml -> "
                   "gui_xml/self.xml"},
        BuildFault{"EscapingPath", "<r><constants><xmlfile filename=\"../x.xml\"/></constants><components/></r>",
                   "[XML] Error on parse file gui.xml : template-xml-file: File ../x.xml refused: includes are "
                   "relative paths inside the resources folders"},
        BuildFault{"LookAndFeelIncludeClimbingOut",
                   "<r><lookandfeel><xmlfile filename=\"../x.xml\"/></lookandfeel><components/></r>",
                   "[XML] Error on parse file gui.xml : [XML] LookAndFeel include refused: ../x.xml (includes are "
                   "relative paths inside the resources folders)"},
        BuildFault{"LookAndFeelIncludeAbsolute",
                   "<r><lookandfeel><xmlfile filename=\"<res>/gui.xml\"/></lookandfeel><components/></r>",
                   "[XML] Error on parse file gui.xml : [XML] LookAndFeel include refused: <res>/gui.xml (includes "
                   "are relative paths inside the resources folders)"},
        BuildFault{"UnknownTagAtDepth2",
                   "<r><components><smartcomponent title=\"A\" w=\"10\" h=\"10\" x=\"0\" y=\"0\"><smartcomponent "
                   "title=\"B\" w=\"5\" "
                   "h=\"5\" x=\"0\" y=\"0\"><gizmo title=\"G\"/></smartcomponent></smartcomponent></components></r>",
                   "[XML] Error on parse file gui.xml : [XML]         (2) Node not existing gizmo title = G"},
        BuildFault{"TagsAreCaseSensitive", "<r><components><Label title=\"L\"/></components></r>",
                   "[XML] Error on parse file gui.xml : [XML] (0) Node not existing Label title = L"},
        BuildFault{"MissingTitle", "<r><components><label w=\"1\"/></components></r>",
                   "[XML] Error on parse file gui.xml : label: Attribute (title) required not defined. Parent: View "
                   "Component"},
        BuildFault{"DuplicateTitle",
                   "<r><components><label title=\"L\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><smartcomponent title=\"L\" "
                   "x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components></r>",
                   "[XML] Error on parse file gui.xml : Component L already found."},
        BuildFault{"CreatorFailsMidBuild",
                   "<r><components><label title=\"First\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><test-failing-widget "
                   "title=\"F\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components></r>",
                   "[XML] Error on parse file gui.xml : the widget refuses"}),
    [](const ::testing::TestParamInfo<BuildFault>& info) { return std::string(info.param.name); });

TEST_F(GuiBuildTest, StrayClosingTagIsReported)
{
    EXPECT_FALSE(Build("<r><components/></r></extra>"));
    EXPECT_NE(build->GetLastError().find("[XML] Error on parse file "), std::string::npos);
}

TEST_F(GuiBuildTest, AFailedBuildLeavesWhatItBuiltWithoutInput)
{
    EXPECT_FALSE(Build("<r><components><label title=\"First\" w=\"10\" h=\"10\" x=\"0\" y=\"0\"/><gizmo "
                       "title=\"G\"/></components></r>"));
    SmartComponent* first = Find("First");
    ASSERT_NE(first, nullptr);
    bool children = true;
    bool self = true;
    first->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
}

TEST_F(GuiBuildTest, IncludedComponentFileWithAndWithoutWrapper)
{
    Write("gui_xml/panel.xml", "<r><components x=\"0\" y=\"0\" w=\"50\" h=\"50\"><label title=\"Inside\" x=\"0\" "
                               "y=\"0\" w=\"1\" h=\"1\"/></components></r>");
    Write("gui_xml/flat.xml",
          "<r><components><label title=\"Flat\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components></r>");
    ASSERT_TRUE(Build("<r><components><xmlfile_component title=\"Panel\" filename=\"gui_xml/panel.xml\"/>"
                      "<xmlfile_component title=\"Ignored\" filename=\"gui_xml/flat.xml\"/></components></r>"))
        << build->GetLastError();
    EXPECT_EQ(Find("Inside")->getParentComponent(), Find("Panel"));
    EXPECT_EQ(Find("Flat")->getParentComponent(), root.get());
    EXPECT_EQ(Find("Ignored"), nullptr);
}

TEST_F(GuiBuildTest, UsedComponentsAreRecorded)
{
    build->GetContext().mRecordUsedComponents = true;
    ASSERT_TRUE(Build("<r><components><label title=\"A\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><smartcomponent title=\"B\" "
                      "x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><label title=\"C\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                      "</components></r>"));
    std::ifstream list(Res() + "usedcomponents_gui.csv");
    std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "label,smartcomponent,");
}

// ---- Actions -------------------------------------------------------------------------------------

// An action that receives "Poke" and counts the calls.
class FakeAction : public ISmartComponentListener, public Slots
{
public:
    explicit FakeAction(const std::string& title) : ISmartComponentListener(title)
    {
        RegisterSlot<void()>("Poke", e_void_void, [this] { ++pokes; });
    }
    void onAllGUILoaded() override { ++loaded; }
    int pokes = 0;
    int loaded = 0;
};

struct ActionsFixture : BuilderFixture
{
    ActionsFixture()
    {
        ActionFactory().Register("test_fake_action", [](rapidxml::xml_node<char>*, const std::string& title, SShared&) {
            return std::make_unique<FakeAction>(title);
        });
    }
    FakeAction* Action(const std::string& title)
    {
        return dynamic_cast<FakeAction*>(build->GetContext().FindAction(title));
    }
};

TEST_F(ActionsFixture, ActionsAreCreatedToldAndConnected)
{
    ASSERT_TRUE(Build("<r><components><label title=\"Knob\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components><actions>"
                      "<test_fake_action title=\"Counter\"/><tuto_action title=\"Tutorial\"/>"
                      "<actions><test_fake_action title=\"Nested\"/></actions>"
                      "<connect signal=\"MouseDownVoid\" src=\"Knob\" slot=\"Poke\" dest=\"Counter\"/>"
                      "</actions></r>"))
        << build->GetLastError();
    ASSERT_NE(Action("Counter"), nullptr);
    EXPECT_NE(Action("Nested"), nullptr);
    EXPECT_EQ(build->GetContext().FindAction("Tutorial"), nullptr);
    EXPECT_EQ(Action("Counter")->loaded, 1);
}

struct ActionFault
{
    const char* name;
    const char* actions;
    const char* error;
};

class ActionFaults : public ActionsFixture, public ::testing::WithParamInterface<ActionFault>
{
};

TEST_P(ActionFaults, FailTheBuild)
{
    EXPECT_FALSE(Build(
        std::string("<r><components><label title=\"Knob\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components><actions>")
        + GetParam().actions + "</actions></r>"));
    EXPECT_EQ(LastError(*build), std::string("[XML] Error on parse file gui.xml : ") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ActionFaults,
    ::testing::Values(
        ActionFault{"TitleOfAComponent", "<test_fake_action title=\"Knob\"/>", "Name already used for component Knob."},
        ActionFault{"DuplicateTitle", "<test_fake_action title=\"A\"/><test_fake_action title=\"A\"/>",
                    "ComponentListener A already found."},
        ActionFault{"UnknownTag", "<gizmo_action title=\"G\"/>", "Actions - Node not existing gizmo_action title = G"},
        ActionFault{"MissingTitle", "<test_fake_action/>", "Attribute (title) required not defined"},
        ActionFault{"ConnectWithoutSource", "<connect slot=\"Poke\" dest=\"Knob\"/>",
                    "connect: needs the attributes signal and src."}),
    [](const ::testing::TestParamInfo<ActionFault>& info) { return std::string(info.param.name); });

} // namespace
