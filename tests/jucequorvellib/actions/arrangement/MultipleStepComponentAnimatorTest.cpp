#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/MultipleStepComponentAnimator.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

constexpr std::int64_t kMillisecond = 1000000;

class MultipleStepAnimatorTest : public ArrangementTest
{
protected:
    MultipleStepAnimatorTest()
    {
        mRoot = Add("root", 400, 200);
        mWidget = Add("w", 100, 50);
        mContext.root = mRoot;
    }

    std::unique_ptr<MultipleStepComponentAnimator> Build(const std::string& attributes, const std::string& step)
    {
        auto animator = MultipleStepComponentAnimator::Create(
            Parse("<ms-component-animator " + attributes + R"(><smartcomponent title="w">)" + step +
                  "</smartcomponent></ms-component-animator>")
                .Root(),
            "ms", mContext, mContext);
        Record(*animator);
        return animator;
    }

    void Record(MultipleStepComponentAnimator& animator)
    {
        animator.SetClock([this] { return mNow; });
        animator.IsRunning.connect([this](int v) { mSignals.push_back("running" + std::to_string(v)); });
        animator.Ended.connect([this] { mSignals.push_back("ended"); });
        animator.Direction.connect([this](int v) { mSignals.push_back("direction" + std::to_string(v)); });
    }

    void Tick(MultipleStepComponentAnimator& animator, std::int64_t milliseconds)
    {
        mNow += milliseconds * kMillisecond;
        animator.timerCallback();
    }

    float TranslationX() const { return mWidget->getTransform().getTranslationX(); }

    static constexpr const char* kSlide = R"(<step time-ms="200" initial-pos-x="0" initial-width="0.25" initial-height="0.25"
                                             final-pos-x="0.5" final-width="0.25" final-height="0.25" draw-as-image="0"/>)";

    SmartComponent* mRoot;
    SmartComponent* mWidget;
    std::int64_t mNow = 1000 * kMillisecond;
};

TEST_F(MultipleStepAnimatorTest, AStepGlidesTheDrawnWidgetAcrossTheRoot)
{
    auto animator = Build("", kSlide);
    CallSlot<void()>(*animator, "animateVoid");
    EXPECT_FLOAT_EQ(TranslationX(), 0.0F);
    Tick(*animator, 100);
    EXPECT_FLOAT_EQ(TranslationX(), 100.0F);
    EXPECT_EQ(mWidget->getX(), 0);
    Tick(*animator, 101);
    EXPECT_FLOAT_EQ(TranslationX(), 200.0F);
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"direction1", "running1", "running1", "running1", "running0", "ended"}));
}

TEST_F(MultipleStepAnimatorTest, ARequestDuringARunReversesItFromWhereItIs)
{
    auto animator = Build("", kSlide);
    CallSlot<void()>(*animator, "animateVoid");
    Tick(*animator, 150);
    CallSlot<void(int)>(*animator, "animate", 0);
    Tick(*animator, 100);
    EXPECT_FLOAT_EQ(TranslationX(), 50.0F);
}

TEST_F(MultipleStepAnimatorTest, ANegativeRequestRunsBackward)
{
    auto animator = Build("", kSlide);
    CallSlot<void(int)>(*animator, "animate", -3);
    ASSERT_EQ(animator->GetRuns().size(), 1U);
    EXPECT_EQ(animator->GetRuns().begin()->second.direction, 0);
    EXPECT_FLOAT_EQ(TranslationX(), 200.0F);
    EXPECT_EQ(mSignals.front(), "direction0");
}

TEST_F(MultipleStepAnimatorTest, OneWayIgnoresBackwardRequestsButSaysTheDirection)
{
    auto animator = Build(R"(is-one-way="1")", kSlide);
    CallSlot<void(int)>(*animator, "animate", 0);
    EXPECT_TRUE(animator->GetRuns().empty());
    EXPECT_EQ(mSignals.front(), "direction0");
}

TEST_F(MultipleStepAnimatorTest, AnOvershootingCurveStopsAtTheEnd)
{
    auto animator = Build("", R"(<step time-ms="200" easing="BackEaseOut" final-pos-x="0.5" initial-width="0.25"
                                  initial-height="0.25" final-width="0.25" final-height="0.25"/>)");
    CallSlot<void()>(*animator, "animateVoid");
    Tick(*animator, 120);
    EXPECT_LE(TranslationX(), 200.0F);
}

TEST_F(MultipleStepAnimatorTest, AStoredPositionPlacesTheWidgetsAtTheEndWithoutAnimation)
{
    mContext.AddParam(1, "AnimDisable", 0.0F);
    mContext.AddParam(2, "AnimPosition", 1.0F);
    MultipleStepComponentAnimator animator("ms", &mContext.generator, {1, 2}, mRoot);
    Record(animator);
    MultipleStepComponentAnimator::Step step;
    step.duration = 200;
    step.initial = {0.0, 0.0, 0.25, 0.25};
    step.final = {0.5, 0.0, 0.25, 0.25};
    animator.AddWidget(mWidget, {step}, 0);
    EXPECT_EQ(animator.GetDisableId(), 1);
    EXPECT_EQ(animator.GetPositionId(), 2);
    animator.onAllGUILoaded();
    EXPECT_FLOAT_EQ(TranslationX(), 200.0F);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"direction1", "running0", "ended"}));
    EXPECT_FALSE(animator.IsDisabled());
}

TEST_F(MultipleStepAnimatorTest, ResizingTheRootReplacesTheWidgetsAndInterruptionStopsSilentlyWhenIdle)
{
    auto animator = Build("", kSlide);
    CallSlot<void()>(*animator, "interuptVoid");
    EXPECT_TRUE(mSignals.empty());
    animator->PlaceAtStep(mWidget, 0, false);
    mRoot->setSize(800, 200);
    EXPECT_FLOAT_EQ(mWidget->getTransform().mat00, 2.0F);
}

TEST_F(MultipleStepAnimatorTest, RefusesUnknownNames)
{
    EXPECT_EQ(ThrownMessage([&] {
                  MultipleStepComponentAnimator::Create(Parse(R"(<ms-component-animator component="nope"/>)").Root(), "ms",
                                                        mContext, mContext);
              }),
              "The Animator root component nope has not been found.");
    EXPECT_EQ(ThrownMessage([&] {
                  MultipleStepComponentAnimator::Create(
                      Parse(R"(<ms-component-animator><smartcomponent title="ghost"/></ms-component-animator>)").Root(),
                      "ms", mContext, mContext);
              }),
              "[MultipleStepComponentAnimator] Unknown component ghost");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
