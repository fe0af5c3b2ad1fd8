#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/ComponentAnimator.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

constexpr std::int64_t kMillisecond = 1000000;

class ComponentAnimatorTest : public ArrangementTest
{
protected:
    ComponentAnimatorTest()
    {
        mBox = Add("box", 400, 300);
        mA = AddChild(*mBox, "a", {0, 0, 50, 50});
        mB = AddChild(*mBox, "b", {0, 100, 50, 40});
        for (SmartComponent* item : {mA, mB})
            item->setVisible(true);
    }

    std::unique_ptr<ComponentAnimator> Build(const std::string& a = R"(initial-pos-x="0" final-pos-x="0.5")")
    {
        auto animator = ComponentAnimator::Create(
            Parse(R"(<component-animator component="box"><smartcomponent title="a" time-ms="100" nb-step="5" )" + a +
                  R"(/><smartcomponent title="b"/></component-animator>)")
                .Root(),
            "anim", mContext, mContext);
        animator->SetClock([this] { return mNow; });
        return animator;
    }

    void Tick(ComponentAnimator& animator, std::int64_t milliseconds)
    {
        mNow += milliseconds * kMillisecond;
        animator.timerCallback();
    }

    void Animate(ComponentAnimator& animator)
    {
        CallSlot<void()>(animator, "animate");
        Tick(animator, 0);
    }

    SmartComponent* mBox;
    SmartComponent* mA;
    SmartComponent* mB;
    std::int64_t mNow = 1000 * kMillisecond;
};

TEST_F(ComponentAnimatorTest, AnimateTogglesAnItemBetweenItsPlacesAndStacksTheOthers)
{
    auto animator = Build();
    EXPECT_EQ(animator->GetTime(), 100);
    Animate(*animator);
    Tick(*animator, 50);
    EXPECT_EQ(mA->getPosition(), juce::Point<int>(100, 0));
    Tick(*animator, 51);
    EXPECT_EQ(mA->getPosition(), juce::Point<int>(200, 0));
    // b has no places: it goes to its place in the stack, under a.
    EXPECT_EQ(mB->getPosition(), juce::Point<int>(0, 50));
    EXPECT_FALSE(animator->isTimerRunning());

    Animate(*animator);
    Tick(*animator, 101);
    EXPECT_EQ(mA->getPosition(), juce::Point<int>(0, 0));
}

TEST_F(ComponentAnimatorTest, AnItemNearItsInitialPlaceStartsFromThere)
{
    mA->setTopLeftPosition(8, -6);
    auto animator = Build();
    Animate(*animator);
    EXPECT_EQ(mA->getPosition(), juce::Point<int>(0, 0));
    Tick(*animator, 101);
    EXPECT_EQ(mA->getPosition(), juce::Point<int>(200, 0));
}

TEST_F(ComponentAnimatorTest, AnimateDuringAMoveSendsTheItemBackInTheTimeItTravelled)
{
    auto animator = Build();
    Animate(*animator);
    Tick(*animator, 30);
    EXPECT_EQ(mA->getX(), 60);
    CallSlot<void()>(*animator, "animate");
    Tick(*animator, 10);
    EXPECT_EQ(mA->getX(), 40);
    Tick(*animator, 21);
    EXPECT_EQ(mA->getX(), 0);
    EXPECT_FALSE(animator->isTimerRunning());
}

TEST_F(ComponentAnimatorTest, TheLayoutSlotsMoveNothing)
{
    auto animator = Build();
    CallSlot<void()>(*animator, "resizelayout");
    CallSlot<void(int)>(*animator, "resize-end", 1);
    EXPECT_TRUE(animator->GetMoves().empty());
    EXPECT_EQ(mB->getY(), 100);
}

TEST_F(ComponentAnimatorTest, AChildWithoutStepsKeepsNoPlacesButItsExpressionsAreRead)
{
    EXPECT_THROW(Build(R"(initial-pos-x="1 +" final-pos-x="0.5")"), CException);
    auto animator = ComponentAnimator::Create(
        Parse(R"(<component-animator component="box"><smartcomponent title="a" time-ms="7" final-pos-x="N"/></component-animator>)")
            .Root(),
        "anim2", mContext, mContext);
    EXPECT_TRUE(animator->GetPositions().empty());
    EXPECT_EQ(animator->GetTime(), 500);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
