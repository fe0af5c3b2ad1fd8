#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/Animation.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <fstream>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

// The frame number a generated frame stands for, read back from its colour.
int FrameNumberOf(const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt(1, 1).getRed() / 20 : 0;
}

// A widget that records the frames it is given to paint.
class FrameRecorder : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void SetComponentImage(const juce::Image& image) override
    {
        frames.push_back(FrameNumberOf(image));
        SmartComponent::SetComponentImage(image);
    }
    std::vector<int> frames;
};

class RecordingButton : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
};

class AnimationTest : public ArrangementTest
{
protected:
    AnimationTest()
    {
        mWidget = Add<FrameRecorder>("W", 40, 20);
        Add<RecordingButton>("Toggle", 40, 20);
        // Frames 1 to 10, each of its own colour, and the strip's base file.
        WriteFrame("fade.png", 0);
        for (int i = 1; i <= 10; ++i)
            WriteFrame("fade" + std::to_string(i) + ".png", i);
    }

    std::string Frames() const { return (mFolder.Path() / "fade").string(); }

    void WriteFrame(const std::string& name, int number)
    {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        image.clear(image.getBounds(), juce::Colour(static_cast<juce::uint8>(number * 20), 0x40, 0x80));
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        std::ofstream(mFolder.Path() / name, std::ios::binary)
            .write(static_cast<const char*>(out.getData()), static_cast<std::streamsize>(out.getDataSize()));
    }

    // An animation on `component` from the attributes, its signals recorded with the tick count
    // and its clock the test's.
    std::unique_ptr<Animation> Make(const std::string& attributes, const std::string& component = "W")
    {
        auto animation = Animation::Create(Parse("<animation " + attributes + "/>").Root(), "Anim",
                                           mContext.widgets.at(component), mContext);
        animation->SetClock([this] { return mNow; });
        animation->AnimationStarted.connect([this] { mSignals.push_back("Started@" + std::to_string(mTicks)); });
        animation->AnimationLastStep.connect([this] { mSignals.push_back("LastStep@" + std::to_string(mTicks)); });
        animation->AnimationEnded.connect([this] { mSignals.push_back("Ended@" + std::to_string(mTicks)); });
        return animation;
    }

    // Ticks until the timer stops (at most `limit` times), as the message thread would.
    void RunToEnd(Animation& animation, int limit = 100)
    {
        for (int i = 0; i < limit && animation.isTimerRunning(); ++i) {
            mNow += animation.getTimerInterval();
            ++mTicks;
            animation.timerCallback();
        }
    }

    void Tick(Animation& animation, int count)
    {
        for (int i = 0; i < count; ++i) {
            mNow += animation.getTimerInterval();
            ++mTicks;
            animation.timerCallback();
        }
    }

    // The builder shows the widget once: the animation's first report.
    void ShowOnce() { mWidget->setVisible(true); }

    Quorvel::test::TempFolder mFolder;
    FrameRecorder* mWidget;
    std::int64_t mNow = 1000;
    int mTicks = 0;
};

// ---- Creation ------------------------------------------------------------------------------

class AnimationCreationErrorTest : public AnimationTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(AnimationCreationErrorTest, ThrowsTheDescriptionsMessage)
{
    EXPECT_EQ(ThrownMessage([&] {
                  Animation::Create(Parse(std::string("<animation ") + GetParam().xml + "/>").Root(), "Anim", mWidget,
                                    mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, AnimationCreationErrorTest,
    testing::Values(
        DescriptionError{"MissingDuration", R"(nb-step="4" type="show")",
                         "animation: Attribute (time-ms) required not defined"},
        DescriptionError{"MissingStepCount", R"(time-ms="100" type="show")",
                         "animation: Attribute (nb-step) required not defined"},
        DescriptionError{"MissingType", R"(time-ms="100" nb-step="4")", "animation: Attribute (type) required not defined"},
        DescriptionError{"UnknownType", R"(time-ms="100" nb-step="4" type="fade")",
                         "Type not known for animation Anim. Enabled are show or hide"},
        DescriptionError{"OnStateOfAPlainWidget", R"(time-ms="100" nb-step="4" type="on")",
                         "Anim should be a button to have access to type on or off"},
        DescriptionError{"MissingFrames", R"(time-ms="100" nb-step="4" type="show" img-path="/nowhere/frames")",
                         "Can't find image strip /nowhere/frames for slider W"},
        DescriptionError{"MalformedBoolean", R"(time-ms="100" nb-step="4" type="show" loop="often")",
                         "Invalid argument for attribute loop in node animation: required one of 0, false, 1, true "
                         "instead of : often"},
        DescriptionError{"DurationAboveAnInteger", R"(time-ms="3000000000" nb-step="4" type="show")",
                         "animation: attribute time-ms too big: 3000000000.000000 (max 2147483647)"}),
    DescriptionErrorName);

TEST_F(AnimationTest, ButtonsTakeOnAndOffTypes)
{
    EXPECT_NO_THROW(Make(R"(time-ms="100" nb-step="4" type="off")", "Toggle"));
}

struct AttributeCase
{
    const char* name;
    const char* attributes;
    const char* extension;
    float alphaBegin;
    float alphaEnd;
    Easing::EasingType easing;
};

class AnimationAttributeTest : public AnimationTest, public testing::WithParamInterface<AttributeCase>
{
};

TEST_P(AnimationAttributeTest, DefaultsFollowTheType)
{
    const AttributeCase& c = GetParam();
    std::string attributes = c.attributes;
    const std::size_t frames = attributes.find("FRAMES");
    if (frames != std::string::npos)
        attributes.replace(frames, 6, Frames());
    auto animation = Make(attributes);
    const AnimationAttributes& read = animation->GetAttributes();
    EXPECT_EQ(read.imageExtension, c.extension);
    EXPECT_FLOAT_EQ(read.alphaBegin, c.alphaBegin);
    EXPECT_FLOAT_EQ(read.alphaEnd, c.alphaEnd);
    EXPECT_EQ(read.easing, c.easing);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, AnimationAttributeTest,
    testing::Values(
        AttributeCase{"NoFading", R"(time-ms="100" nb-step="4" type="show")", ".png", -1.0F, -1.0F, Easing::Linear},
        AttributeCase{"FadingIn", R"(time-ms="100" nb-step="4" type="show" alpha-fading="1")", ".png", 0.0F, 1.0F,
                      Easing::Linear},
        AttributeCase{"FadingOut", R"(time-ms="100" nb-step="4" type="hide" alpha-fading="true")", ".png", 1.0F, 0.0F,
                      Easing::Linear},
        AttributeCase{"ExplicitAlphaWins", R"(time-ms="100" nb-step="4" type="show" alpha-fading="1" alpha-end="0.5")",
                      ".png", 0.0F, 0.5F, Easing::Linear},
        AttributeCase{"ExtensionGetsItsDot", R"(time-ms="100" nb-step="4" type="show" img-path="FRAMES" img-ext="png")",
                      ".png", -1.0F, -1.0F, Easing::Linear},
        AttributeCase{"NamedEasing", R"(time-ms="100" nb-step="4" type="show" easing="OutCubic")", ".png", -1.0F, -1.0F,
                      Easing::OutCubic},
        AttributeCase{"UnknownEasingIsLinear", R"(time-ms="100" nb-step="4" type="show" easing="Wobble")", ".png", -1.0F,
                      -1.0F, Easing::Linear}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

// ---- Visibility runs -------------------------------------------------------------------------

TEST_F(AnimationTest, AHideAnimationKeepsTheWidgetUpUntilItsRunHasPlayed)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="hide" alpha-fading="1")");
    ShowOnce();
    mWidget->setVisible(false);
    EXPECT_TRUE(mWidget->isVisible()) << "the hide request is held back";
    EXPECT_EQ(animation->getTimerInterval(), 100);
    std::vector<float> alphas{mWidget->getAlpha()};
    for (int i = 0; i < 3; ++i) {
        Tick(*animation, 1);
        alphas.push_back(mWidget->getAlpha());
    }
    EXPECT_TRUE(mWidget->isVisible());
    Tick(*animation, 1);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_FALSE(animation->isTimerRunning());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "LastStep@3", "Ended@4"}));
    ASSERT_EQ(alphas.size(), 4U);
    for (std::size_t i = 0; i < alphas.size(); ++i)
        EXPECT_NEAR(alphas[i], 1.0F - static_cast<float>(i) / 3.0F, 1.0F / 255.0F) << i;
}

TEST_F(AnimationTest, AShowAnimationShowsAtOnceAndFadesIn)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="show" alpha-fading="1")");
    ShowOnce();
    mWidget->setVisible(false);
    EXPECT_FALSE(mWidget->isVisible()) << "hiding a show animation's widget starts nothing";
    EXPECT_TRUE(mSignals.empty());
    mWidget->setVisible(true);
    EXPECT_TRUE(mWidget->isVisible());
    EXPECT_FLOAT_EQ(mWidget->getAlpha(), 0.0F);
    RunToEnd(*animation);
    EXPECT_FLOAT_EQ(mWidget->getAlpha(), 1.0F);
    EXPECT_TRUE(mWidget->isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "LastStep@3", "Ended@4"}));
}

TEST_F(AnimationTest, ShowingAHideAnimationsWidgetStartsNothing)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="hide")");
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    EXPECT_TRUE(mWidget->isVisible());
    EXPECT_TRUE(mSignals.empty());
    EXPECT_FALSE(animation->isTimerRunning());
}

TEST_F(AnimationTest, ARepeatedRequestIsRefused)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="hide")");
    ShowOnce();
    EXPECT_FALSE(animation->onSmartComponentVisibilityChanged(mWidget, true));
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(AnimationTest, TheFirstReportOnlyRecordsUnlessAskedToTrigger)
{
    mWidget->juce::Component::setVisible(true);
    auto quiet = Make(R"(time-ms="300" nb-step="4" type="hide")");
    mWidget->setVisible(false);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_TRUE(mSignals.empty());
    quiet.reset();

    mWidget->juce::Component::setVisible(true);
    auto eager = Make(R"(time-ms="300" nb-step="4" type="hide" trig-even-on-first-time="1")");
    mWidget->setVisible(false);
    EXPECT_TRUE(mWidget->isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0"}));
}

TEST_F(AnimationTest, ReversedFramesRunFromTheLastToTheFirst)
{
    auto animation = Make("time-ms=\"900\" nb-step=\"10\" type=\"show\" reverse=\"1\" img-path=\"" + Frames() + "\"");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->frames.clear();
    mWidget->setVisible(true);
    RunToEnd(*animation);
    EXPECT_EQ(mWidget->frames, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}))
        << "the frames, then the empty image when the step resets";
}

TEST_F(AnimationTest, FramesArePaintedInPlaceOfTheDrawable)
{
    auto animation = Make("time-ms=\"900\" nb-step=\"10\" type=\"show\" reset-step-at-end=\"0\" img-path=\"" +
                          Frames() + "\"");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    Tick(*animation, 2);
    const juce::Image painted = mWidget->createComponentSnapshot(mWidget->getLocalBounds());
    EXPECT_EQ(painted.getPixelAt(20, 10).getRed() / 20, 3) << "the first tick showed frame 1, then 2 and 3";
}

TEST_F(AnimationTest, TriggerOnSignalWaitsForTheSlot)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="hide" trig-on-signal="1")");
    ShowOnce();
    mWidget->setVisible(false);
    EXPECT_TRUE(mWidget->isVisible());
    EXPECT_TRUE(mSignals.empty());
    CallSlot<void()>(*animation, "TrigAnimation");
    RunToEnd(*animation);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "LastStep@3", "Ended@4"}));
}

TEST_F(AnimationTest, CancellingALoopLetsTheRunEndAndSwallowsTheRestart)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="show" loop="1")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    Tick(*animation, 4);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "LastStep@3", "Ended@4", "Started@4"}));
    CallSlot<void()>(*animation, "CancelAnimation");
    Tick(*animation, 1);
    EXPECT_TRUE(animation->isTimerRunning()) << "the run in progress goes on";
    RunToEnd(*animation);
    EXPECT_EQ(mSignals.back(), "Ended@8");
    EXPECT_FALSE(animation->isTimerRunning());
    EXPECT_FALSE(animation->IsCancelled());
}

TEST_F(AnimationTest, DisabledAnimationsLeaveVisibilityAlone)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="hide")");
    ShowOnce();
    CallSlot<void(int)>(*animation, "SetEnabled", 0);
    mWidget->setVisible(false);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_TRUE(mSignals.empty());
}

// ---- Slots -----------------------------------------------------------------------------------

TEST_F(AnimationTest, ReversingARunMirrorsItsStep)
{
    auto animation = Make(R"(time-ms="900" nb-step="10" type="show")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    Tick(*animation, 1);
    ASSERT_EQ(animation->GetStep(), 2);
    CallSlot<void(int)>(*animation, "SetReversed", 0);
    EXPECT_EQ(animation->GetStep(), 2) << "the same direction changes nothing";
    CallSlot<void(int)>(*animation, "SetReversed", 1);
    EXPECT_EQ(animation->GetStep(), 7);
}

TEST_F(AnimationTest, ReversingWhileIdleStartsARun)
{
    auto animation = Make(R"(time-ms="900" nb-step="10" type="show")");
    ShowOnce();
    CallSlot<void(int)>(*animation, "SetReversed", 1);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0"}));
    EXPECT_TRUE(animation->isTimerRunning());
}

TEST_F(AnimationTest, SpeedZeroPausesAndAnyOtherResumesAtOnce)
{
    auto animation = Make(R"(time-ms="900" nb-step="10" type="show")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    ASSERT_EQ(animation->getTimerInterval(), 100);
    CallSlot<void(double)>(*animation, "SetRelativeSpeed", 0.0);
    EXPECT_FALSE(animation->isTimerRunning());
    const int step = animation->GetStep();
    CallSlot<void(double)>(*animation, "SetRelativeSpeed", 1.0);
    EXPECT_EQ(animation->GetStep(), step + 1) << "the resumed run ticked at once";
    EXPECT_EQ(animation->getTimerInterval(), 100);
}

TEST_F(AnimationTest, ANewSpeedShortensTheCurrentWaitByWhatHasElapsed)
{
    auto animation = Make(R"(time-ms="900" nb-step="10" type="show")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    mNow += 30;
    CallSlot<void(double)>(*animation, "SetRelativeSpeed", 2.0);
    EXPECT_EQ(animation->getTimerInterval(), 20) << "50 ms at double speed, 30 of them gone";
    Tick(*animation, 1);
    EXPECT_EQ(animation->getTimerInterval(), 50);
}

TEST_F(AnimationTest, RealTimeStepsFollowTheClock)
{
    auto animation = Make(R"(time-ms="900" nb-step="10" type="show" real-time="1" alpha-fading="1")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    mNow += 450;
    animation->timerCallback();
    EXPECT_EQ(animation->GetStep(), 6) << "step 5 shown, 6 next";
    EXPECT_NEAR(mWidget->getAlpha(), 5.0F / 9.0F, 1.0F / 255.0F);
    mNow += 450;
    animation->timerCallback();
    EXPECT_EQ(mSignals.back(), "Ended@0");
}

TEST_F(AnimationTest, AButtonTurningToItsTypeRunsWithoutAStartSignal)
{
    auto* button = static_cast<RecordingButton*>(mContext.widgets.at("Toggle"));
    auto animation = Make(R"(time-ms="300" nb-step="4" type="on" alpha-fading="1" alpha-end="0.5")", "Toggle");
    button->SetToggleState(true);
    EXPECT_TRUE(animation->isTimerRunning());
    EXPECT_FLOAT_EQ(button->getAlpha(), 1.0F);
    RunToEnd(*animation);
    EXPECT_NEAR(button->getAlpha(), 0.5F, 1.0F / 255.0F);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"LastStep@3", "Ended@4"}));
    mSignals.clear();
    button->SetToggleState(false);
    EXPECT_FALSE(animation->isTimerRunning());
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(AnimationTest, AFrameSetThatCannotBeLoadedIsLoggedAndTheOldOneStays)
{
    auto animation = Make("time-ms=\"900\" nb-step=\"10\" type=\"show\" img-path=\"" + Frames() + "\"");
    CallSlot<void(const std::string&)>(*animation, "SetImgPath", std::string("/nowhere/frames"));
    EXPECT_EQ(mLog.Count("gui", "Can't find image strip /nowhere/frames for slider W"), 1U);
    mWidget->frames.clear();
    CallSlot<void(const std::string&)>(*animation, "SetImgPath", Frames());
    EXPECT_EQ(mWidget->frames, (std::vector<int>{1})) << "the current frame of the new set is shown";
}

// ---- Faults ----------------------------------------------------------------------------------

TEST_F(AnimationTest, OneStepJumpsToTheEnd)
{
    auto animation = Make(R"(time-ms="300" nb-step="1" type="hide" alpha-fading="1")");
    ShowOnce();
    mWidget->setVisible(false);
    EXPECT_FLOAT_EQ(mWidget->getAlpha(), 0.0F);
    EXPECT_EQ(animation->getTimerInterval(), 1);
    RunToEnd(*animation);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "LastStep@0", "Ended@1"}));
}

TEST_F(AnimationTest, ARealTimeRunOfNoDurationEndsAtItsFirstTick)
{
    auto animation = Make(R"(time-ms="0" nb-step="10" type="hide" real-time="1")");
    ShowOnce();
    mWidget->setVisible(false);
    EXPECT_FALSE(mWidget->isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0", "Ended@0"}));
}

TEST_F(AnimationTest, SlotsAfterTheWidgetIsGoneDoNothing)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="show")");
    ShowOnce();
    mWidget->setVisible(false);
    mWidget->setVisible(true);
    ASSERT_TRUE(animation->isTimerRunning());
    mOwned.erase(std::remove_if(mOwned.begin(), mOwned.end(), [&](const auto& w) { return w.get() == mWidget; }),
                 mOwned.end());
    EXPECT_EQ(animation->GetWidget(), nullptr);
    EXPECT_FALSE(animation->isTimerRunning());
    CallSlot<void()>(*animation, "TrigAnimation");
    CallSlot<void(int)>(*animation, "SetReversed", 1);
    CallSlot<void(double)>(*animation, "SetRelativeSpeed", 0.0);
    CallSlot<void(double)>(*animation, "SetRelativeSpeed", 2.0);
    CallSlot<void(const std::string&)>(*animation, "SetImgPath", Frames());
    animation->timerCallback();
    EXPECT_FALSE(animation->isTimerRunning());
    EXPECT_EQ(mSignals, (std::vector<std::string>{"Started@0"}));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
