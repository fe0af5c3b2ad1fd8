#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/KnobMover.h"
#include "jucequorvellib/src/widgets/SliderFields.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

// A slider as the knob mover sees it: its fields and its parameter binding.
class TestSlider : public SmartComponent, public SliderFields, public DeclarativeUI::IViewControlled
{
public:
    TestSlider(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t id)
        : SmartComponent(name), IViewControlled(generator, {id})
    {
    }
    void OnParamChanged(std::uint32_t) override {}
};

class KnobMoverTest : public ArrangementTest
{
protected:
    KnobMoverTest()
    {
        mContainer = Add("stage", 300, 300);
        Add("label", 50, 20);
    }

    TestSlider* AddSlider(const std::string& name, float value, int items = 0)
    {
        const auto id = static_cast<std::uint32_t>(mContext.parameters.params.size() + 1);
        mContext.AddParam(id, name + "Param", value, items);
        auto slider = std::make_unique<TestSlider>(name, &mContext.generator, id);
        slider->setBounds(10, 10, 40, 40);
        TestSlider* raw = slider.get();
        mContext.widgets[name] = raw;
        mOwned.push_back(std::move(slider));
        return raw;
    }

    std::unique_ptr<KnobMover> Build(const std::string& type, const std::string& children,
                                     const std::string& steps = "10")
    {
        auto mover = KnobMover::Create(Parse(R"(<knob-mover component="stage" time-ms="1000" nb-step=")" + steps +
                                             "\" type=\"" + type + "\">" + children + "</knob-mover>")
                                           .Root(),
                                       "mover", mContext, mContext);
        mover->AnimationEnded.connect([this] { mSignals.push_back("Ended@" + std::to_string(mTicks)); });
        mover->AnimationLastStep.connect([this] { mSignals.push_back("LastStep@" + std::to_string(mTicks)); });
        return mover;
    }

    void Tick(KnobMover& mover, int count)
    {
        for (int i = 0; i < count; ++i) {
            ++mTicks;
            mover.timerCallback();
        }
    }

    SmartComponent* mContainer;
    int mTicks = 0;
};

TEST_F(KnobMoverTest, AShowRunSweepsTheFakeFromTheMiddleTowardsTheSourceAndEnds)
{
    AddSlider("knob", 0.9F);
    auto mover = Build("show", R"(<knob title="knob"/>)");
    const FakeSlider& fake = *mover->GetFakeKnobs().front();
    EXPECT_EQ(fake.getName(), "Fake knob");
    EXPECT_FALSE(fake.isVisible());
    EXPECT_FALSE(mContainer->isVisible());

    CallSlot<void()>(*mover, "StartAnimation");
    EXPECT_EQ(mover->getTimerInterval(), 100);
    EXPECT_TRUE(mContainer->isVisible());
    EXPECT_TRUE(fake.isVisible());
    EXPECT_FLOAT_EQ(fake.mCurrent, 0.5F);
    Tick(*mover, 9);
    EXPECT_NEAR(fake.mCurrent, 0.86F, 1e-5F);
    Tick(*mover, 1);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"LastStep@9", "Ended@10"}));
    EXPECT_FALSE(fake.isVisible());
    EXPECT_FALSE(mContainer->isVisible());
    EXPECT_FALSE(mover->isTimerRunning());
}

struct ShownCase
{
    const char* name;
    float value;
    int items;
    int steps;
    bool reversed;
    float shown;
};

class KnobMoverValueTest : public KnobMoverTest, public testing::WithParamInterface<ShownCase>
{
};

TEST_P(KnobMoverValueTest, HidesFromTheValueTheSourceShows)
{
    TestSlider* slider = AddSlider("knob", GetParam().value, GetParam().items);
    slider->mDiscreteSteps = GetParam().steps;
    slider->mReversed = GetParam().reversed;
    auto mover = Build("hide", R"(<knob title="knob"/>)");
    CallSlot<void()>(*mover, "StartAnimation");
    const FakeSlider& fake = *mover->GetFakeKnobs().front();
    EXPECT_NEAR(fake.mStart, GetParam().shown, 1e-6F);
    EXPECT_FLOAT_EQ(fake.mTarget, 0.5F);
}

INSTANTIATE_TEST_SUITE_P(Sources, KnobMoverValueTest,
                         testing::Values(ShownCase{"Continuous", 0.3F, 0, 0, false, 0.3F},
                                         ShownCase{"Reversed", 0.2F, 0, 0, true, 0.8F},
                                         ShownCase{"DiscreteFiveSteps", 0.55F, 5, 5, false, 0.5F},
                                         ShownCase{"SingleStep", 0.55F, 5, 1, false, 0.0F}),
                         [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST_F(KnobMoverTest, FakeWidgetsFadeAndStopFreezesTheRun)
{
    auto mover = Build("show", R"(<smartcomponent title="label"/>)");
    CallSlot<void()>(*mover, "StartAnimation");
    const FakeComponent& fake = *mover->GetFakeWidgets().front();
    EXPECT_FLOAT_EQ(fake.getAlpha(), 0.0F);
    Tick(*mover, 6);
    EXPECT_NEAR(fake.getAlpha(), 0.5F, 1.0F / 255.0F);
    CallSlot<void()>(*mover, "StopAnimation");
    EXPECT_FALSE(mover->isTimerRunning());
    EXPECT_TRUE(fake.isVisible());
    EXPECT_TRUE(mContainer->isVisible());
    EXPECT_EQ(mover->GetStep(), 6);
}

TEST_F(KnobMoverTest, AContainerDestroyedFirstLeavesAMoverThatDoesNothing)
{
    AddSlider("knob", 0.9F);
    auto mover = Build("show", R"(<knob title="knob"/>)");
    std::erase_if(mOwned, [this](const auto& owned) { return owned.get() == mContainer; });
    EXPECT_TRUE(mover->GetFakeKnobs().empty());
    CallSlot<void()>(*mover, "StartAnimation");
    EXPECT_FALSE(mover->isTimerRunning());
}

class KnobMoverCreationTest : public KnobMoverTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(KnobMoverCreationTest, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] {
                  KnobMover::Create(Parse(GetParam().xml).Root(), "mover", mContext, mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, KnobMoverCreationTest,
    testing::Values(
        DescriptionError{"NotASlider",
                         R"(<knob-mover component="stage" time-ms="10" nb-step="2" type="show"><knob title="label"/></knob-mover>)",
                         "The child component label is not a slider."},
        DescriptionError{"UnknownWidget",
                         R"(<knob-mover component="stage" time-ms="10" nb-step="2" type="show"><smartcomponent title="x"/></knob-mover>)",
                         "The child component x has not been found."},
        DescriptionError{"UnknownNode",
                         R"(<knob-mover component="stage" time-ms="10" nb-step="2" type="show"><item/></knob-mover>)",
                         "[Fake Animator] Unknown node item"},
        DescriptionError{"BadType", R"(<knob-mover component="stage" time-ms="10" nb-step="2" type="fade"/>)",
                         "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        DescriptionError{"NoSteps", R"(<knob-mover component="stage" time-ms="10" type="show"/>)",
                         "Attribute (nb-step) required not defined"},
        DescriptionError{"ZeroSteps", R"(<knob-mover component="stage" time-ms="10" nb-step="0" type="show"/>)",
                         "[KnobMover] mover : nb-step must be 1 or more"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
