// The library's actions reached through the builder's actions node: creators find the built
// components and earlier actions through the build's shared context.
#include "jucequorvellib/src/actions/BuiltInActions.h"
#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/IAccessibilityLayer.h"
#include "jucequorvellib/src/actions/Animation.h"
#include "jucequorvellib/src/actions/MultiComponentListener.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include "jucequorvellib/DeclarativeUI/builder/BuilderFixture.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

struct BuiltInActionsTest : BuilderFixture
{
    BuiltInActionsTest() { RegisterBuiltInActions(); }
};

constexpr const char* kComponents = "<components><smartcomponent title=\"Left\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
                                    "<smartcomponent title=\"Right\" x=\"10\" y=\"0\" w=\"10\" h=\"10\"/></components>";

TEST_F(BuiltInActionsTest, ActionsFindTheBuiltComponents)
{
    ASSERT_TRUE(Build(std::string("<r>") + kComponents
                      + "<actions><multicomponentlistener title=\"Multi\"><smartcomponent title=\"Left\"/>"
                        "<smartcomponent title=\"Right\"/></multicomponentlistener></actions></r>"))
        << build->GetLastError();
    auto* multi = dynamic_cast<MultiComponentListener*>(build->GetContext().FindAction("Multi"));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetComponentCount(), 2U);
}

TEST_F(BuiltInActionsTest, AnActionNamingAMissingComponentFailsTheBuild)
{
    EXPECT_FALSE(Build(std::string("<r>") + kComponents
                       + "<actions><multicomponentlistener title=\"Multi\"><smartcomponent title=\"Middle\"/>"
                         "</multicomponentlistener></actions></r>"));
    EXPECT_NE(build->GetLastError().find("Middle"), std::string::npos) << build->GetLastError();
    EXPECT_EQ(build->GetContext().FindAction("Multi"), nullptr);
}

// ---- Tabbed groups: the builder's pass after creation ----------------------------------------

// Tab buttons stand in for the button widgets under a tag of their own while a test runs.
struct TabbedGroupBuildTest : BuiltInActionsTest
{
    TabbedGroupBuildTest()
    {
        ComponentFactory::Instance().Register(kButtonTag, [](ComponentRequest& request) {
            return std::make_unique<ButtonBase>(request.title);
        });
        hooks.mParameters[7] = FakeParameter{"Tab", {"a", "b", "c"}, 1};
    }
    ~TabbedGroupBuildTest() override { ComponentFactory::Instance().Unregister(kButtonTag); }

    bool BuildGroup(const std::string& group)
    {
        std::string components = "<components>";
        for (const char* name : {"b0", "b1"})
            components += std::string("<") + kButtonTag + " title=\"" + name + "\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>";
        for (const char* name : {"p0", "p1", "p2", "p3"})
            components += std::string("<smartcomponent title=\"") + name + "\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>";
        return Build("<r>" + components + "</components><actions>" + group + "</actions></r>");
    }
    TabbedGroup* Group() { return dynamic_cast<TabbedGroup*>(build->GetContext().FindAction("tabs")); }
    bool On(const char* button) { return dynamic_cast<ButtonBase*>(Find(button))->GetToggleState(); }

    // A tag of the table whose widget has not arrived yet.
    static constexpr const char* kButtonTag = "button";
};

TEST_F(TabbedGroupBuildTest, TheControllersBecomeTabsAndTheDefaultSelects)
{
    ASSERT_TRUE(BuildGroup(R"(<tabbed_group title="tabs">
                                <controller control="b0" component="p0,p1" component="p2"/>
                                <controller control="b1" component="p3"/><default idx="1"/></tabbed_group>)"))
        << build->GetLastError();
    ASSERT_NE(Group(), nullptr);
    ASSERT_EQ(Group()->GetTabs().size(), 2U);
    EXPECT_EQ(Group()->GetTabs()[0].pages, (std::vector<SmartComponent*>{Find("p0"), Find("p1"), Find("p2")}));
    EXPECT_FALSE(On("b0"));
    EXPECT_TRUE(On("b1"));
    EXPECT_FALSE(Find("p0")->isVisible());
    EXPECT_TRUE(Find("p3")->isVisible());
}

TEST_F(TabbedGroupBuildTest, ADefaultComponentSelectsTheTabsThatShowIt)
{
    ASSERT_TRUE(BuildGroup(R"(<tabbed_group title="tabs"><controller control="b0" component="p0"/>
                                <controller control="b1" component="p1"/><default component="p1"/></tabbed_group>)"))
        << build->GetLastError();
    EXPECT_TRUE(On("b1"));
    EXPECT_TRUE(Find("p1")->isVisible());
    EXPECT_FALSE(Find("p0")->isVisible());
}

TEST_F(TabbedGroupBuildTest, TheStrictOptionChecksTheGroupAgainstItsParameter)
{
    build->GetContext().mStrictParameterNames = true;
    EXPECT_FALSE(BuildGroup(R"(<tabbed_group title="tabs"><controller control="b0" component="p0"/>
                                 <controller control="b1" component="p1"/><default param="Tab"/></tabbed_group>)"));
    EXPECT_NE(build->GetLastError().find("There is not as many parameter id as buttons in the tabbed group 'tabs'. "
                                         "comp: 2 param: 3"),
              std::string::npos)
        << build->GetLastError();
}

TEST_F(TabbedGroupBuildTest, AControlThatIsNoButtonFailsTheBuild)
{
    EXPECT_FALSE(BuildGroup(R"(<tabbed_group title="tabs"><controller control="p3" component="p0"/></tabbed_group>)"));
    EXPECT_NE(build->GetLastError().find("Controller (p3) on group tabs should be a ButtonBase object (button, ibutton)"),
              std::string::npos)
        << build->GetLastError();
    EXPECT_EQ(build->GetContext().FindAction("tabs"), nullptr);
}

// ---- Animations: the builder resolves the target widget ---------------------------------------

TEST_F(BuiltInActionsTest, AnAnimationPlaysOnTheWidgetItsComponentNames)
{
    ASSERT_TRUE(Build(std::string("<r>") + kComponents
                      + R"(<actions><animation title="Fade" component="Right" time-ms="100" nb-step="2" type="hide"/>)"
                        "</actions></r>"))
        << build->GetLastError();
    auto* animation = dynamic_cast<Animation*>(build->GetContext().FindAction("Fade"));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetWidget(), Find("Right"));
}

struct AnimationTargetCase
{
    const char* name;
    const char* component;
    const char* message;
};

struct AnimationTargetTest : BuiltInActionsTest, ::testing::WithParamInterface<AnimationTargetCase>
{
};

TEST_P(AnimationTargetTest, AnAnimationWithoutItsWidgetFailsTheBuild)
{
    EXPECT_FALSE(Build(std::string("<r>") + kComponents + "<actions><animation title=\"Fade\" " + GetParam().component
                       + R"( time-ms="100" nb-step="2" type="hide"/></actions></r>)"));
    EXPECT_NE(build->GetLastError().find(GetParam().message), std::string::npos) << build->GetLastError();
    EXPECT_EQ(build->GetContext().FindAction("Fade"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, AnimationTargetTest,
                         ::testing::Values(AnimationTargetCase{"Missing", "", "Attribute (component) required not defined"},
                                           AnimationTargetCase{"Unknown", R"(component="Middle")",
                                                               "Widget (Middle) not found on node animation"}),
                         [](const ::testing::TestParamInfo<AnimationTargetCase>& info) { return std::string(info.param.name); });

// ---- Accessibility layers: read with the actions, built at the end -----------------------------

// Two layers under the root, declared with their members apart from the tree that names them.
constexpr const char* kLayers = R"(<actions>
    <accessibilitylayer title="Main Layer"><accessibilitylayer title="A"/><accessibilitylayer title="B"/></accessibilitylayer>
    <accessibilitylayer title="B"><smartcomponent title="Right"/></accessibilitylayer>
    <accessibilitylayer title="A">
      <smartcomponent title="Left" name="Left knob" description="turns left" help="drag" shortcut="Ctrl+L"/>
    </accessibilitylayer>
  </actions>)";

TEST_F(BuiltInActionsTest, AccessibilityLayersAreBuiltOnceTheGuiIsLoaded)
{
    ASSERT_TRUE(Build(std::string("<r>") + kComponents + kLayers + "</r>")) << build->GetLastError();
    SmartComponent* left = Find("Left");
    SmartComponent* right = Find("Right");
    ASSERT_NE(left->GetAccessibilityLayer(), nullptr);
    ASSERT_NE(right->GetAccessibilityLayer(), nullptr);
    EXPECT_NE(left->GetAccessibilityLayer(), right->GetAccessibilityLayer());
    EXPECT_TRUE(left->getWantsKeyboardFocus());
    EXPECT_EQ(left->getTitle(), "Left knob");
    EXPECT_EQ(left->getHelpText(), "Shortcut: Ctrl+L . drag");
    EXPECT_EQ(left->GetAccessibilityLayer()->FindShortcut('L', juce::ModifierKeys::ctrlModifier), left);

    // The key handling's walk: from the first layer's member to the second's, then round again.
    EXPECT_EQ(left->GetAccessibilityLayer()->GetNextComponent(left, true), right);
    EXPECT_EQ(right->GetAccessibilityLayer()->GetNextComponent(right, true), left);
}

TEST_F(BuiltInActionsTest, TheBuildTakesItsLayersDownBeforeItsComponents)
{
    ASSERT_TRUE(Build(std::string("<r>") + kComponents + kLayers + "</r>")) << build->GetLastError();
    SmartComponent* left = Find("Left");
    build.reset();
    EXPECT_EQ(left->GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(left->getWantsKeyboardFocus());
}

TEST_F(BuiltInActionsTest, AMemberNamingNoComponentFailsTheBuild)
{
    EXPECT_FALSE(Build(std::string("<r>") + kComponents
                       + R"(<actions><accessibilitylayer title="Main Layer"><smartcomponent title="Middle"/>)"
                         "</accessibilitylayer></actions></r>"));
    EXPECT_NE(build->GetLastError().find("[AccessibilityLayer] The component Middle, child of the accessibility layer "
                                         "Main Layer has not been found."),
              std::string::npos)
        << build->GetLastError();
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
