#include "jucequorvellib/src/actions/FunctionGenerator.h"
#include "jucequorvellib/src/actions/MouseDispatcher.h"
#include "jucequorvellib/src/actions/MultiComponentListener.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Calls = std::vector<std::string>;

// A widget that records the mouse handlers called on it.
class RecordingWidget : public SmartComponent
{
public:
    RecordingWidget(const std::string& name, Calls& calls) : SmartComponent(name), mCalls(calls) {}
    void mouseDown(const juce::MouseEvent&) override { mCalls.push_back(GetComponentName() + ".down"); }
    void mouseUp(const juce::MouseEvent&) override { mCalls.push_back(GetComponentName() + ".up"); }
    void mouseDrag(const juce::MouseEvent&) override { mCalls.push_back(GetComponentName() + ".drag"); }

private:
    Calls& mCalls;
};

juce::MouseEvent EventOn(juce::Component& component, int modifierFlags)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0F, 6.0F},
                            juce::ModifierKeys(modifierFlags), 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, &component, &component,
                            now, {5.0F, 6.0F}, now, 1, false);
}

class ComponentActionsTest : public testing::Test
{
protected:
    ComponentActionsTest()
    {
        for (const char* name : {"Mask", "Left", "Right", "Both"}) {
            mWidgets.push_back(std::make_unique<RecordingWidget>(name, mCalls));
            mContext.widgets[name] = mWidgets.back().get();
            mParent.addAndMakeVisible(mWidgets.back().get());
        }
    }

    SmartComponent& Widget(const std::string& name) { return *mContext.widgets.at(name); }
    Calls Take() { return std::exchange(mCalls, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    Calls mCalls;
    juce::Component mParent;
    std::vector<std::unique_ptr<RecordingWidget>> mWidgets;
};

TEST_F(ComponentActionsTest, MouseDispatcherRoutesByButtonRightClickGroupFirst)
{
    mDocument = ParseFixture(R"(<mouse_dispatcher mask-name="Mask">
        <smartcomponent title="Left" event_type="left"/><smartcomponent title="Right" event_type="right_click"/>
        <smartcomponent title="Both" event_type="Right_Click"/></mouse_dispatcher>)");
    auto dispatcher = MouseDispatcher::Create(mDocument->Root(), "Mouse", mContext, mContext);
    ASSERT_EQ(dispatcher->GetTargets().size(), 3U);
    EXPECT_EQ(dispatcher->GetTargets()[2].mEventType, MouseDispatcher::kLeftButton);
    using juce::ModifierKeys;
    dispatcher->onSmartComponentClicked(&Widget("Mask"), EventOn(Widget("Mask"), ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Take(), (Calls{"Left.down", "Both.down"}));
    dispatcher->onSmartComponentMouseUp(&Widget("Mask"), EventOn(Widget("Mask"), ModifierKeys::rightButtonModifier));
    EXPECT_EQ(Take(), (Calls{"Right.up"}));
    dispatcher->onSmartComponentMouseDrag(
        &Widget("Mask"), EventOn(Widget("Mask"), ModifierKeys::ctrlModifier | ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Take(), (Calls{"Right.drag", "Left.drag", "Both.drag"}));
    EXPECT_EQ(mParent.getChildComponent(mParent.getNumChildComponents() - 1), &Widget("Mask")); // back in front
    dispatcher->onSmartComponentClicked(&Widget("Mask"), EventOn(Widget("Mask"), ModifierKeys::middleButtonModifier));
    dispatcher->onSmartComponentClicked(&Widget("Left"), EventOn(Widget("Left"), ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(Take().empty()); // the middle button alone, and a target's own clicks, go nowhere
}

TEST_F(ComponentActionsTest, MouseDispatcherDropsADestroyedTargetAndStopsWithTheMask)
{
    mDocument = ParseFixture(R"(<mouse_dispatcher mask-name="Mask">
        <smartcomponent title="Left" event_type="left"/><smartcomponent title="Both" event_type="left"/></mouse_dispatcher>)");
    auto dispatcher = MouseDispatcher::Create(mDocument->Root(), "Mouse", mContext, mContext);
    auto* mask = &Widget("Mask");
    mWidgets[1].reset(); // "Left" goes
    dispatcher->onSmartComponentClicked(mask, EventOn(*mask, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Take(), (Calls{"Both.down"}));
    mWidgets[0].reset(); // the mask goes
    EXPECT_EQ(dispatcher->GetMask(), nullptr);
    EXPECT_TRUE(dispatcher->GetTargets().empty());
}

class MouseDispatcherCreation : public ComponentActionsTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(MouseDispatcherCreation, RefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { MouseDispatcher::Create(mDocument->Root(), "Mouse", mContext, mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, MouseDispatcherCreation,
    testing::Values(
        DescriptionError{"NoMask", "<mouse_dispatcher/>", "Attribute (mask-name) required not defined"},
        DescriptionError{"MaskNotFound", R"(<mouse_dispatcher mask-name="Nope"/>)", "Maskcomponent Nope not found for MouseDispatcher Mouse"},
        DescriptionError{"UnknownChild", R"(<mouse_dispatcher mask-name="Mask"><smartcomponent title="Left" event_type="x"/><component/></mouse_dispatcher>)",
                   "[MOUSE DISPATCHER] Unknown node component"},
        DescriptionError{"ChildWithoutTitle", R"(<mouse_dispatcher mask-name="Mask"><smartcomponent event_type="x"/></mouse_dispatcher>)",
                   "Attribute (title) required not defined"},
        DescriptionError{"TargetNotFound", R"(<mouse_dispatcher mask-name="Mask"><smartcomponent title="Z" event_type="x"/></mouse_dispatcher>)",
                   "The MouseDispatcher target component Z has not been found."},
        DescriptionError{"NoEventType", R"(<mouse_dispatcher mask-name="Mask"><smartcomponent title="Left"/></mouse_dispatcher>)",
                   "Attribute (event_type) required not defined"}),
    DescriptionErrorName);

TEST_F(ComponentActionsTest, MultiComponentListenerSendsTheFirstVisible)
{
    mDocument = ParseFixture(R"(<multicomponentlistener><smartcomponent title="Left"/><smartcomponent title="Right"/><smartcomponent title="Both"/></multicomponentlistener>)");
    auto listener = MultiComponentListener::Create(mDocument->Root(), "Multi", mContext, mContext);
    std::vector<int> sent;
    listener->FindSignal<void(int)>("sendfirstvisible")->connect([&](int index) { sent.push_back(index); });
    Widget("Left").juce::Component::setVisible(false);
    listener->onSmartComponentLayoutChanged(&Widget("Both"), true);
    mParent.setVisible(false); // a hidden parent does not hide its children's own flags
    listener->onSmartComponentLayoutChanged(&Widget("Left"), false);
    Widget("Right").juce::Component::setVisible(false);
    Widget("Both").juce::Component::setVisible(false);
    listener->onSmartComponentLayoutChanged(&Widget("Right"), false);
    EXPECT_EQ(sent, (std::vector<int>{1, 1}));
    mWidgets[3].reset(); // "Both" goes: the list empties
    Widget("Left").juce::Component::setVisible(true);
    listener->onSmartComponentLayoutChanged(&Widget("Left"), true);
    EXPECT_EQ(sent.size(), 2U);
    EXPECT_EQ(listener->GetComponentCount(), 0U);
}

TEST_F(ComponentActionsTest, MultiComponentListenerRefusesUnknownChildrenAndComponents)
{
    mDocument = ParseFixture(R"(<multicomponentlistener><component title="Left"/></multicomponentlistener>)");
    EXPECT_EQ(ThrownMessage([&] { MultiComponentListener::Create(mDocument->Root(), "Multi", mContext, mContext); }),
              "[MultiComponentListener] Unknown node component");
    mDocument = ParseFixture(R"(<multicomponentlistener><smartcomponent title="${TARGET}x"/></multicomponentlistener>)");
    EXPECT_EQ(ThrownMessage([&] { MultiComponentListener::Create(mDocument->Root(), "Multi", mContext, mContext); }),
              "The component Bx has not been found.");
}

class FunctionGeneratorTest : public testing::Test
{
protected:
    FunctionGeneratorTest()
    {
        mContext.AddParam(40, "Drive");
        mContext.AddParam(41, "Speed", 1.0F);
    }
    std::unique_ptr<FunctionGenerator> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return FunctionGenerator::Create(mDocument->Root(), "Gen", mContext);
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
};

TEST_F(FunctionGeneratorTest, TicksWriteTheRampToTheFirstParameter)
{
    auto generator = Build(R"(<function-generator param="Drive" increment-time="100" function-time="400" function-type="linear"/>)");
    EXPECT_TRUE(generator->isTimerRunning());
    EXPECT_EQ(generator->getTimerInterval(), 100);
    for (int i = 0; i < 6; ++i)
        generator->timerCallback();
    EXPECT_EQ(mContext.parameters.writes,
              (Calls{"Drive = 0 notify", "Drive = 0.25 notify", "Drive = 0.5 notify", "Drive = 0.75 notify",
                     "Drive = 1 notify", "Drive = 0 notify"}));
}

TEST_F(FunctionGeneratorTest, SecondParameterAtOneTurnsTheRampIntoASquare)
{
    auto generator = Build(R"(<function-generator param="Drive" increment-time="100" function-time="400" function-type="linear">
        <multiple_params param="Drive"/><multiple_params param="Speed"/></function-generator>)");
    generator->timerCallback();
    generator->timerCallback();
    EXPECT_EQ(mContext.parameters.writes, (Calls{"Drive = 1 notify", "Drive = 0 notify"}));
}

struct GeneratorError
{
    const char* name;
    const char* attributes;
    const char* message;
};

class FunctionGeneratorCreation : public FunctionGeneratorTest, public testing::WithParamInterface<GeneratorError>
{
};

TEST_P(FunctionGeneratorCreation, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] { Build(std::string("<function-generator param=\"Drive\" ") + GetParam().attributes + "/>"); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, FunctionGeneratorCreation,
    testing::Values(
        GeneratorError{"IncrementHalfThePeriod", R"(increment-time="100" function-time="200" function-type="linear")",
                       "Invalid increment time for this action"},
        GeneratorError{"IncrementZero", R"(increment-time="0" function-time="200" function-type="linear")",
                       "Invalid increment time for this action"},
        GeneratorError{"UnknownType", R"(increment-time="10" function-time="200" function-type="Saw")",
                       "Invalid function type : Saw"},
        GeneratorError{"NoFunctionTime", R"(increment-time="10" function-type="sine")",
                       "Attribute (function-time) required not defined"},
        GeneratorError{"MinWithoutMax", R"(increment-time="10" function-time="200" function-type="sine" min-val="0.1")",
                       "Attribute (max-val) required not defined"},
        GeneratorError{"InvertedRange", R"(increment-time="10" function-time="200" function-type="sine" min-val="0.8" max-val="0.2")",
                       "Invalid range : min is higher than max"},
        GeneratorError{"BadReverse", R"(increment-time="10" function-time="200" function-type="sine" reverse="yes")",
                       "Invalid argument for attribute reverse in node function-generator: required one of 0, false, 1, true instead of : yes"}),
    [](const testing::TestParamInfo<GeneratorError>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
