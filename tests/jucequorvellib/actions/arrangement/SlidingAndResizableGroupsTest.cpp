#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/ResizableTabbedGroup.h"
#include "jucequorvellib/src/actions/SlidingTabbedGroupControlled.h"
#include "jucequorvellib/src/widgets/BlurableComponent.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class SlidingTabbedGroupTest : public ArrangementTest
{
protected:
    SlidingTabbedGroupTest()
    {
        mContext.AddParam(7, "Tab", 0.0F, 4);
        for (const char* name : {"p0", "p1", "p2", "p3"})
            mPages.push_back(Add<BlurableComponent>(name, 300, 200));
    }

    std::unique_ptr<SlidingTabbedGroupControlled> Build(const std::string& attributes)
    {
        auto group = MakeTabbedGroup<SlidingTabbedGroupControlled>("<sliding_tabbed_group " + attributes + R"(>
                     <controller component="p0"/><controller component="p1"/>
                     <controller component="p2"/><controller component="p3"/>
                     <default param="Tab"/></sliding_tabbed_group>)", "slide");
        group->ChangeFinished.connect([this] { mSignals.push_back("ChangeFinished"); });
        group->ChangeFinishedForComponent.connect([this](int i) { mSignals.push_back("Finished(" + std::to_string(i) + ")"); });
        return group;
    }

    void Move(SlidingTabbedGroupControlled& group, int tab)
    {
        mContext.parameters.params[7].value = static_cast<float>(tab) / 3.0F;
        group.OnParamChanged(7);
    }

    std::vector<BlurableComponent*> mPages;
};

TEST_F(SlidingTabbedGroupTest, ASlideOfThreeHundredMillisecondsTakesSixFramesAndASettlingTick)
{
    auto group = Build(R"(time-ms="300" set-active-on-show="0")");
    EXPECT_EQ(group->GetSteps(), 6);
    Move(*group, 1);
    // The first selection after building is immediate.
    EXPECT_FALSE(group->isTimerRunning());
    EXPECT_TRUE(mPages[1]->isVisible());
    EXPECT_FALSE(mPages[0]->isVisible());

    Move(*group, 2);
    EXPECT_TRUE(group->isTimerRunning());
    EXPECT_EQ(group->getTimerInterval(), 50);
    EXPECT_FALSE(group->IsBackward());
    group->timerCallback();
    // Forward, horizontal: the incoming page comes in from the right.
    EXPECT_EQ(mPages[2]->getX(), 300 - 50);
    EXPECT_EQ(mPages[1]->getX(), -50);
    EXPECT_EQ(mPages[2]->GetBlurMode(), BlurableComponent::kHorizontalBlur);
    for (int frame = 2; frame <= 5; ++frame)
        group->timerCallback();
    EXPECT_EQ(mPages[2]->getX(), 50);
    group->timerCallback();
    EXPECT_FALSE(mPages[1]->isVisible());
    EXPECT_EQ(mPages[2]->GetBlurMode(), BlurableComponent::kNoBlur);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Finished(2)"}));
    group->timerCallback();
    EXPECT_EQ(mPages[2]->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(mSignals.back(), "ChangeFinished");
    EXPECT_FALSE(group->isTimerRunning());
}

struct DirectionCase
{
    const char* name;
    bool circular;
    int from;
    int to;
    bool backward;
};

class SlidingDirectionTest : public SlidingTabbedGroupTest, public testing::WithParamInterface<DirectionCase>
{
};

TEST_P(SlidingDirectionTest, TakesTheExpectedWay)
{
    auto group = Build(std::string("time-ms=\"300\" circular-order=\"") + (GetParam().circular ? "1" : "0") + "\"");
    Move(*group, GetParam().from);
    Move(*group, GetParam().to);
    EXPECT_EQ(group->IsBackward(), GetParam().backward);
}

INSTANTIATE_TEST_SUITE_P(Ways, SlidingDirectionTest,
                         testing::Values(DirectionCase{"CircularThreeToZeroForward", true, 3, 0, false},
                                         DirectionCase{"CircularZeroToThreeBackward", true, 0, 3, true},
                                         DirectionCase{"CircularTieGoesForward", true, 0, 2, false},
                                         DirectionCase{"LinearThreeToZeroBackward", false, 3, 0, true}),
                         [](const testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST_F(SlidingTabbedGroupTest, AShortSlideStillShowsTheIncomingPage)
{
    auto group = Build(R"(time-ms="40" easing="NoSuchCurve")");
    EXPECT_EQ(group->GetEasing(), Easing::Linear);
    Move(*group, 1);
    Move(*group, 3);
    group->timerCallback();
    group->timerCallback();
    EXPECT_TRUE(mPages[3]->isVisible());
    EXPECT_FALSE(mPages[1]->isVisible());
    EXPECT_FALSE(group->isTimerRunning());
}

TEST_F(SlidingTabbedGroupTest, RefusesTabsOfSeveralPagesAndAGroupWithoutParameter)
{
    auto group = MakeTabbedGroup<SlidingTabbedGroupControlled>(R"(<sliding_tabbed_group><controller component="p0,p1"/><default param="Tab"/></sliding_tabbed_group>)", "slide");
    EXPECT_EQ(ThrownMessage([&] { group->onAllGUILoaded(); }),
              "SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:slide");
    EXPECT_EQ(ThrownMessage([&] {
                  MakeTabbedGroup<SlidingTabbedGroupControlled>(R"(<sliding_tabbed_group><controller component="p0"/></sliding_tabbed_group>)", "slide");
              }),
              "[TabbedGroup] slide : a parameter-bound tabbed group needs a default child with param");
}

class ResizableTabbedGroupTest : public ArrangementTest
{
protected:
    ResizableTabbedGroupTest()
    {
        mBase = Add("frame", 10, 500);
        Add("narrow", 300, 100);
        Add("wide", 400, 100);
        Add<ButtonBase>("b0");
        Add<ButtonBase>("b1");
    }

    SmartComponent* mBase;
};

TEST_F(ResizableTabbedGroupTest, TheBaseFollowsTheShownPageOnTheFlaggedAxis)
{
    auto group = MakeTabbedGroup<ResizableTabbedGroup>(R"(<resizable_tabbed_group base-component="frame" base-w="40" resize-flags="1">
                   <controller control="b0" component="narrow"/><controller control="b1" component="wide"/>
                   <default idx="0"/></resizable_tabbed_group>)", "sized");
    EXPECT_EQ(mBase->getWidth(), 340);
    EXPECT_EQ(mBase->getHeight(), 500);
    mContext.widgets.at("narrow")->setSize(320, 100);
    EXPECT_EQ(mBase->getWidth(), 360);

    auto* button = dynamic_cast<ButtonBase*>(mContext.widgets.at("b1"));
    button->SetToggleState(true);
    group->onSmartComponentClicked(button, ClickOn(button));
    EXPECT_EQ(mBase->getWidth(), 440);
}

TEST_F(ResizableTabbedGroupTest, ADestroyedBaseStopsTheResizing)
{
    auto group = MakeTabbedGroup<ResizableTabbedGroup>(R"(<resizable_tabbed_group base-component="frame">
                   <controller component="narrow"/><controller component="wide"/></resizable_tabbed_group>)", "sized");
    std::erase_if(mOwned, [this](const auto& owned) { return owned.get() == mBase; });
    EXPECT_EQ(dynamic_cast<ResizableTabbedGroup&>(*group).GetBaseComponent(), nullptr);
    group->SelectTab(1, false);
    EXPECT_EQ(group->GetTabs().size(), 2U);
}

TEST_F(ResizableTabbedGroupTest, AParameterBoundGroupSizesForTheParametersTab)
{
    mContext.AddParam(7, "Tab", 1.0F, 2);
    auto group = MakeTabbedGroup<ResizableTabbedGroup>(R"(<resizable_tabbed_group base-component="frame" base-h="5">
                   <controller component="narrow"/><controller component="wide"/>
                   <default param="Tab"/></resizable_tabbed_group>)", "sized");
    auto* bound = dynamic_cast<ResizableTabbedGroupControlled*>(group.get());
    ASSERT_NE(bound, nullptr);
    bound->OnParamChanged(7);
    EXPECT_EQ(bound->GetActiveComponent(), mContext.widgets.at("wide"));
    EXPECT_EQ(mBase->getHeight(), 105);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
