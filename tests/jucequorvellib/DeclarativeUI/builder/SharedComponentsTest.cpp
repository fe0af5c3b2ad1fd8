// The shared components of a description: the message manager and the tooltip managers, the
// colour picker, the sample memories and the product's own tags.
#include "BuilderFixture.h"

#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ColorSelector.h"
#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/MessageManagerControlled.h"
#include "jucequorvellib/src/DeclarativeUI/TooltipManagers.h"

#include <gtest/gtest.h>

#include <string>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

juce::MouseEvent MouseEventOn(juce::Component& component)
{
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            centre,
            juce::ModifierKeys(),
            0.0F,
            0.0F,
            0.0F,
            0.0F,
            0.0F,
            &component,
            &component,
            juce::Time::getCurrentTime(),
            centre,
            juce::Time::getCurrentTime(),
            1,
            false};
}

std::string Description(const std::string& shared, const std::string& components = "")
{
    return "<r><sharedcomponents>" + shared + "</sharedcomponents><components>" + components + "</components></r>";
}

const char* const kPanel = "<smartcomponent title=\"Footer\" x=\"0\" y=\"250\" w=\"400\" h=\"50\"/>";

using SharedComponentsTest = BuilderFixture;

TEST_F(SharedComponentsTest, MessageManagerIsPlacedUnderItsParentAfterTheComponents)
{
    ASSERT_TRUE(Build(Description("<messagemanager parent=\"Footer\" x=\"10\" y=\"5\" w=\"300\" h=\"20\"/>", kPanel)))
        << build->GetLastError();
    MessageManagerControlled* manager = build->GetMessageManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Find("Message Manager"), manager);
    EXPECT_EQ(manager->getParentComponent(), Find("Footer"));
    EXPECT_EQ(Find("Footer")->FindChild("Message Manager"), manager);
    EXPECT_EQ(manager->getBounds(), juce::Rectangle<int>(10, 5, 300, 20));
    EXPECT_TRUE(manager->isVisible());
    EXPECT_NE(build->GetParamTooltipManager(), nullptr);
    EXPECT_EQ(build->GetContext().mTextTooltipManager, build->GetTextTooltipManager());
}

TEST_F(SharedComponentsTest, WithoutParentTheRootTakesTheMessageManager)
{
    ASSERT_TRUE(Build(Description("<messagemanager w=\"100\" h=\"20\"/>"))) << build->GetLastError();
    EXPECT_EQ(build->GetMessageManager()->getParentComponent(), root.get());
}

TEST_F(SharedComponentsTest, AComponentsElementOfTheCallerLeavesTheMessageManagerUnplaced)
{
    Write("gui.xml", Description("<messagemanager w=\"100\" h=\"20\"/>"));
    const auto replacement = Parse("<components><label title=\"Only\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components>");
    ASSERT_TRUE(build->BuildUIFromXML(Res() + "gui.xml", replacement->Root())) << build->GetLastError();
    EXPECT_EQ(build->GetMessageManager()->getParentComponent(), nullptr);
    EXPECT_NE(Find("Only"), nullptr);
}

TEST_F(SharedComponentsTest, TooltipTextsShowInTheMessageManager)
{
    ASSERT_TRUE(Build(Description("<messagemanager parent=\"Footer\" w=\"300\" h=\"20\"/>",
                                  std::string(kPanel)
                                      + "<label title=\"Knob\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" tooltip=\"Drive\"/>"
                                        "<label title=\"Mute\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>")))
        << build->GetLastError();
    TextTooltipManager* manager = build->GetTextTooltipManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsWatching(Find("Knob")));
    EXPECT_FALSE(manager->IsWatching(Find("Mute")));

    const juce::MouseEvent event = MouseEventOn(*Find("Knob"));
    manager->onSmartComponentMouseEnter(Find("Knob"), event);
    manager->ShowPending();
    EXPECT_EQ(build->GetMessageManager()->GetMessage(), "Drive");
    manager->onSmartComponentMouseExit(Find("Knob"), event);
    EXPECT_EQ(build->GetMessageManager()->GetMessage(), "");
}

TEST_F(SharedComponentsTest, TextTooltipsAloneShowInABubbleInsideTheEditor)
{
    ASSERT_TRUE(Build(Description("<text_tooltip/>",
                                  "<label title=\"Knob\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" tooltip=\"Drive\"/>")))
        << build->GetLastError();
    TextTooltipManager* manager = build->GetTextTooltipManager();
    ASSERT_NE(manager, nullptr);
    const juce::MouseEvent event = MouseEventOn(*Find("Knob"));
    manager->onSmartComponentMouseEnter(Find("Knob"), event);
    manager->ShowPending();
    EXPECT_EQ(manager->GetShownFor(), Find("Knob"));
    EXPECT_EQ(build->GetMessageManager(), nullptr);
}

TEST_F(SharedComponentsTest, ADestroyedWidgetIsForgotten)
{
    ASSERT_TRUE(Build(Description("<messagemanager w=\"100\" h=\"20\"/>",
                                  "<label title=\"Knob\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" tooltip=\"Drive\"/>")))
        << build->GetLastError();
    TextTooltipManager* manager = build->GetTextTooltipManager();
    SmartComponent* knob = Find("Knob");
    manager->onSmartComponentMouseEnter(knob, MouseEventOn(*knob));
    manager->ShowPending();
    root->DeleteChild(knob);
    EXPECT_FALSE(manager->IsWatching(knob));
    EXPECT_EQ(manager->GetShownFor(), nullptr);
    EXPECT_EQ(build->GetMessageManager()->GetMessage(), "");
}

TEST_F(SharedComponentsTest, TheColourPickerEmitsThePickedColour)
{
    build->SetDesktopWindowsAllowed(false);
    ASSERT_TRUE(Build(Description("<color_selector/>"))) << build->GetLastError();
    ColorSelector* selector = build->GetColorSelector();
    ASSERT_NE(selector, nullptr);
    auto* changed = selector->FindSignal<void(std::string)>("ColorChanged");
    ASSERT_NE(changed, nullptr);
    std::string picked;
    changed->connect([&](const std::string& colour) { picked = colour; });
    selector->GetPicker().setCurrentColour(juce::Colour(0xff336699u), juce::sendNotificationAsync);
    for (int i = 0; i < 100 && picked.empty(); ++i) {
        juce::Thread::sleep(10);
        juce::dispatchNextMessageOnSystemQueue(true);
    }
    EXPECT_EQ(picked, "#FF336699");
    EXPECT_EQ(selector->GetSwatches().front().name, "MyColor");
    EXPECT_EQ(selector->getName(), "Color Selector");
}

TEST_F(SharedComponentsTest, SampleMemoriesAreKeptAndGivenToTheirViewers)
{
    SampleMemoryFactory().Register("multi_sample_memory", [](rapidxml::xml_node<char>* node, SShared& context) {
        SShared::SharedSignalSource memory;
        memory.name = XMLUtils::GetStringAttribute(context, "title", node, nullptr);
        memory.memoryIndex = XMLUtils::GetIntAttribute("memory-index", node, nullptr, 0, context.mDoubleConstants, 100);
        memory.signals = std::make_unique<Signals>();
        return memory;
    });
    Signals* given = reinterpret_cast<Signals*>(1);
    ComponentFactory::Instance().Register("sampleviewer", [&](ComponentRequest& request) {
        given = request.sampleMemory;
        return std::make_unique<SmartComponent>(request.title);
    });
    const bool built = Build(Description(
        "<multi_sample_memory title=\"Low\" memory-index=\"1\"/><multi_sample_memory title=\"High\" memory-index=\"2\"/>",
        "<sampleviewer title=\"View\" memory-index=\"2\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"));
    const Signals* high = build->GetContext().FindSharedMemory(2);
    const Signals* none = build->GetContext().FindSharedMemory(3);
    ComponentFactory::Instance().Unregister("sampleviewer");
    SampleMemoryFactory().Unregister("multi_sample_memory");
    ASSERT_TRUE(built) << build->GetLastError();
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(given, high);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(build->GetContext().mSharedSampleMemories.size(), 2U);
}

// A product builder that refuses one shared-component tag.
class RefusingBuilder : public FakeBuilder
{
public:
    bool BuildProductSharedComponent(rapidxml::xml_node<char>* node) override
    {
        return std::string(node->name()) != "refused_widget";
    }
};

struct SharedFault
{
    const char* name;
    const char* shared;
    const char* components;
    const char* error;
};

class SharedFaults : public BuilderFixture, public ::testing::WithParamInterface<SharedFault>
{
public:
    SharedFaults()
    {
        build = std::make_unique<GuiBuild>(refusing, *root, 0);
        build->SetFolders(Res(), {});
    }
    RefusingBuilder refusing;
};

TEST_P(SharedFaults, FailTheBuild)
{
    EXPECT_FALSE(Build(Description(GetParam().shared, GetParam().components)));
    EXPECT_EQ(LastError(*build), std::string("[XML] Error on parse file gui.xml : ") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, SharedFaults,
    ::testing::Values(
        SharedFault{"TooltipThenMessageManager", "<text_tooltip/><messagemanager/>", "",
                    "Can't have both \"text_tooltip\" and \"messagemanager\"."},
        SharedFault{"TwoMessageManagers", "<messagemanager/><messagemanager/>", "",
                    "Can't have both \"text_tooltip\" and \"messagemanager\"."},
        SharedFault{"UnknownParent", "<messagemanager parent=\"Nowhere\"/>", "",
                    "Couldn't find component Nowhere (parent of messagemanager)"},
        SharedFault{"RefusedByTheProduct", "<refused_widget/>", "", "sharedcomponent - Node not existing refused_widget"},
        SharedFault{"SampleMemoryWithoutItsSubsystem", "<swappable_sample_memory title=\"M\"/>", "",
                    "sharedcomponent - swappable_sample_memory: sample memories are not available in this build"}),
    [](const ::testing::TestParamInfo<SharedFault>& info) { return std::string(info.param.name); });

TEST_F(SharedComponentsTest, MessageManagerThenTextTooltipAndUnknownTagsBuild)
{
    ASSERT_TRUE(Build(Description("<messagemanager/><text_tooltip/><dialog_midi_assign/><product_gizmo/>")))
        << build->GetLastError();
    EXPECT_NE(build->GetMessageManager(), nullptr);
    EXPECT_NE(build->GetTextTooltipManager(), nullptr);
}

TEST_F(SharedComponentsTest, ARebuildReplacesTheSharedComponents)
{
    build->SetDesktopWindowsAllowed(false);
    ASSERT_TRUE(Build(Description("<color_selector/><text_tooltip/>")));
    ASSERT_NE(build->GetColorSelector(), nullptr);
    ASSERT_TRUE(Build(Description("")));
    EXPECT_EQ(build->GetColorSelector(), nullptr);
    EXPECT_EQ(build->GetTextTooltipManager(), nullptr);
    EXPECT_EQ(build->GetContext().mTextTooltipManager, nullptr);
}

} // namespace
