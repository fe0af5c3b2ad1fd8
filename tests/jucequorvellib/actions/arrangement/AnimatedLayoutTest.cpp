#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/MovingLayout.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

constexpr std::int64_t kMillisecond = 1000000;

class AnimatedLayoutTest : public ArrangementTest
{
protected:
    AnimatedLayoutTest()
    {
        mBox = Add("box", 100, 400);
        mA = AddChild(*mBox, "a", {0, 0, 100, 100});
        mB = AddChild(*mBox, "b", {0, 100, 100, 100});
        mC = AddChild(*mBox, "c", {0, 200, 100, 200});
        for (SmartComponent* item : {mA, mB, mC})
            item->setVisible(true);
    }

    // `b` and `c` are the attributes of those items' nodes.
    std::unique_ptr<AnimatedLayout> Build(const std::string& attributes = "", const std::string& b = "",
                                          const std::string& c = "")
    {
        auto layout = AnimatedLayout::Create(
            Parse("<animated-layout component=\"box\" " + attributes + R"(><smartcomponent title="a"/><smartcomponent title="b" )" +
                  b + R"(/><smartcomponent title="c" )" + c + "/></animated-layout>")
                .Root(),
            "anim", mContext, mContext);
        layout->SetClock([this] { return mNow; });
        layout->onAllGUILoaded();
        return layout;
    }

    // Advances the clock and plays one tick.
    void Tick(AnimatedLayout& layout, std::int64_t milliseconds)
    {
        mNow += milliseconds * kMillisecond;
        layout.timerCallback();
    }

    SmartComponent* mBox;
    SmartComponent* mA;
    SmartComponent* mB;
    SmartComponent* mC;
    std::int64_t mNow = 1000 * kMillisecond;
};

TEST_F(AnimatedLayoutTest, ItemsBelowAGrownItemGlideLinearlyAndArriveAfterTheTime)
{
    auto layout = Build();
    EXPECT_EQ(mC->getY(), 200);
    mA->setSize(100, 140);
    EXPECT_EQ(mBox->getHeight(), 440);
    EXPECT_EQ(mB->getY(), 100);
    EXPECT_TRUE(layout->isTimerRunning());

    Tick(*layout, 0);
    EXPECT_EQ(mB->getY(), 100);
    Tick(*layout, 250);
    EXPECT_EQ(mB->getY(), 120);
    EXPECT_EQ(mC->getY(), 220);
    Tick(*layout, 250);
    EXPECT_EQ(mB->getY(), 140);
    EXPECT_TRUE(layout->isTimerRunning());
    // Whole milliseconds are counted: 500.9 ms are not past 500 ms yet.
    mNow += kMillisecond * 9 / 10;
    layout->timerCallback();
    EXPECT_TRUE(layout->isTimerRunning());
    Tick(*layout, 1);
    EXPECT_FALSE(layout->isTimerRunning());
    EXPECT_EQ(mC->getBounds(), juce::Rectangle<int>(0, 240, 100, 200));
}

TEST_F(AnimatedLayoutTest, AShrinkingContainerWaitsForTheFirstMoveToEnd)
{
    auto layout = Build();
    mA->setSize(100, 60);
    EXPECT_EQ(mBox->getHeight(), 400);
    Tick(*layout, 0);
    Tick(*layout, 300);
    EXPECT_EQ(mBox->getHeight(), 400);
    EXPECT_EQ(mB->getY(), 76);
    Tick(*layout, 300);
    EXPECT_EQ(mBox->getHeight(), 360);
    EXPECT_EQ(mC->getY(), 160);
}

TEST_F(AnimatedLayoutTest, WithATabbedGroupAHiddenItemShowsUntilTheMovesEnd)
{
    auto group = MakeTabbedGroup<TabbedGroup>(R"(<tabbed_group set-active-on-show="0"><controller component="a"/><controller component="b"/></tabbed_group>)", "tabs");
    mContext.actions["tabs"] = group.get();
    mA->setVisible(true);
    mB->setVisible(true);
    auto layout = Build(R"(tabbed-group="tabs")");
    mB->setVisible(false);
    EXPECT_TRUE(mB->isVisible());
    CallSlot<void(int)>(*layout, "resize-end", 2);
    Tick(*layout, 0);
    Tick(*layout, 501);
    EXPECT_EQ(mC->getY(), 100);
    EXPECT_FALSE(mB->isVisible());
}

TEST_F(AnimatedLayoutTest, TheTimeComesFromAChildWithBothTimeAndSteps)
{
    auto layout = Build("", R"(time-ms="200" nb-step="4")", R"(time-ms="9")");
    EXPECT_EQ(layout->GetTime(), 200);
    EXPECT_EQ(layout->GetStepCount(), 4);
}

TEST_F(AnimatedLayoutTest, ATimeOfZeroPlacesTheItemsAtOnce)
{
    auto layout = Build("", R"(time-ms="0" nb-step="1")");
    mA->setSize(100, 140);
    Tick(*layout, 0);
    EXPECT_EQ(mB->getY(), 140);
    EXPECT_FALSE(layout->isTimerRunning());
}

TEST_F(AnimatedLayoutTest, AnUnknownChildIsRefused)
{
    EXPECT_EQ(ThrownMessage([&] {
                  AnimatedLayout::Create(Parse(R"(<animated-layout component="box"><item/></animated-layout>)").Root(),
                                         "anim", mContext, mContext);
              }),
              "[LAYOUT] Unknown node item");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
