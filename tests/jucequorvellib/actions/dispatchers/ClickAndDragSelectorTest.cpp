#include "jucequorvellib/src/actions/ClickAndDragSelector.h"
#include "jucequorvellib/src/widgets/ButtonControlled.h"
#include "jucequorvellib/src/widgets/ISlider.h"
#include "jucequorvellib/src/widgets/Slider.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Calls = std::vector<std::string>;
using Texts = std::vector<std::string>;

// A slider of either family that records the presses, releases and exits sent to it.
template <class Base>
class RecordingSlider : public Base
{
public:
    RecordingSlider(const std::string& name, Calls& calls, DeclarativeUI::IParameterControllerGenerator* generator)
        : Base(name, generator), mCalls(calls)
    {
    }
    void mouseDown(const juce::MouseEvent&) override { mCalls.push_back(this->GetComponentName() + ".down"); }
    void mouseUp(const juce::MouseEvent&) override { mCalls.push_back(this->GetComponentName() + ".up"); }
    void mouseExit(const juce::MouseEvent&) override { mCalls.push_back(this->GetComponentName() + ".exit"); }

private:
    Calls& mCalls;
};

// A panel of 400 x 200: buttons B0..B3 in a row at the top, vertical faders S0..S3 below them,
// slider views V0..V1 at the bottom; every child is 40 wide with 10 between.
class ClickAndDragSelectorTest : public testing::Test
{
protected:
    ClickAndDragSelectorTest()
    {
        mPanel.setBounds(0, 0, 400, 200);
        mPanel.setVisible(true); // the search at a point looks into visible components only
        mContext.widgets["Panel"] = &mPanel;
        mContext.AddParam(40, "Last", 0.0F);
        for (int i = 0; i < 4; ++i) {
            auto button = i == 3 ? std::make_unique<ButtonControlled>("B3", &mContext.generator, std::vector<std::uint32_t>{40})
                                 : std::make_unique<Button>("B" + std::to_string(i));
            mButtons.push_back(button.get());
            Place(std::move(button), i * 50, 0, 40);
            auto slider = std::make_unique<RecordingSlider<Slider>>("S" + std::to_string(i), mCalls, &mContext.generator);
            slider->SetStyle(Slider::kVerticalFader);
            slider->SetUnboundedDrag(true);
            mSliders.push_back(slider.get());
            Place(std::move(slider), i * 50, 50, 60);
        }
        for (int i = 0; i < 2; ++i) {
            auto view = std::make_unique<RecordingSlider<ISlider>>("V" + std::to_string(i), mCalls, &mContext.generator);
            mViews.push_back(view.get());
            Place(std::move(view), i * 50, 120, 60);
        }
    }

    void Place(std::unique_ptr<SmartComponent> child, int x, int y, int height)
    {
        child->setBounds(x, y, 40, height);
        child->SetClickOnMouseDown(true);
        mPanel.addAndMakeVisible(child.get());
        mPanel.AddNamedChild(std::move(child));
    }

    std::unique_ptr<ClickAndDragSelector> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return ClickAndDragSelector::Create(mDocument->Root(), "Selector", mContext, mContext);
    }

    std::unique_ptr<ClickAndDragSelector> BuildAll()
    {
        return Build(R"(<click_and_drag_selector parent-name="Panel">
            <for src="i" in="0,1,2,3"><children component="B${i}"/><children component="S${i}"/></for>
            <children component="V0"/><children component="V1"/></click_and_drag_selector>)");
    }

    // A drag (or press) event of `source` at `at`, pressed at `down`, both relative to it.
    static juce::MouseEvent Event(SmartComponent& source, juce::Point<float> at, juce::Point<float> down, int mods = 0)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(mods | juce::ModifierKeys::leftButtonModifier), 1.0F, 0.0F, 0.0F,
                                0.0F, 0.0F, &source, &source, now, down, now, 1, true);
    }

    Calls Take() { return std::exchange(mCalls, {}); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    Calls mCalls;
    SmartComponent mPanel{"Panel"};
    std::vector<Button*> mButtons;
    std::vector<Slider*> mSliders;
    std::vector<ISlider*> mViews;
};

TEST_F(ClickAndDragSelectorTest, CreationWatchesTheChildrenAndTakesTheSlidersOutOfUnboundedDrag)
{
    auto selector = BuildAll();
    EXPECT_EQ(selector->GetParent(), &mPanel);
    ASSERT_EQ(selector->GetChildren().size(), 10U);
    EXPECT_EQ(selector->GetChildren()[1], mSliders[0]);
    EXPECT_FALSE(mSliders[0]->IsUnboundedDrag());
    EXPECT_EQ(mButtons[2]->GetListeners().count(selector.get()), 1U);
}

struct ButtonSweep
{
    const char* name;
    bool pressedState;  // the first button's state after the press
    bool othersBefore;  // the state of the three others
    bool othersAfter;
};

class ButtonSweepTest : public ClickAndDragSelectorTest, public testing::WithParamInterface<ButtonSweep>
{
};

TEST_P(ButtonSweepTest, DragGivesThePressedStateToTheButtonsCrossed)
{
    const ButtonSweep& sweep = GetParam();
    auto selector = BuildAll();
    mButtons[0]->SetToggleState(sweep.pressedState);
    for (int i = 1; i < 4; ++i)
        mButtons[i]->SetToggleState(sweep.othersBefore);
    mContext.parameters.params[40].value = sweep.othersBefore ? 1.0F : 0.0F;
    mContext.parameters.writes.clear();
    selector->onSmartComponentClicked(mButtons[0], Event(*mButtons[0], {20, 20}, {20, 20}));
    EXPECT_EQ(selector->GetSelectionValue(), sweep.pressedState ? 1.0F : 0.0F);
    for (float x : {70.0F, 120.0F, 170.0F})
        selector->onSmartComponentMouseDrag(mButtons[0], Event(*mButtons[0], {x, 20}, {20, 20}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(mButtons[i]->GetToggleState(), sweep.othersAfter) << "B" << i;
    // The bound button commits its new state to its parameter, and only a change is written.
    EXPECT_EQ(mContext.parameters.writes,
              sweep.othersBefore == sweep.othersAfter ? Texts{} : Texts{sweep.othersAfter ? "Last = 1 notify" : "Last = 0 notify"});
    selector->onSmartComponentMouseUp(mButtons[0], Event(*mButtons[0], {170, 20}, {20, 20}));
    EXPECT_EQ(selector->GetSelectionValue(), -1.0F);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonSweepTest,
                         testing::Values(ButtonSweep{"OnPressSwitchesOthersOn", true, false, true},
                                         ButtonSweep{"OffPressLeavesOffButtonsOff", false, false, false},
                                         ButtonSweep{"OffPressSwitchesOthersOff", false, true, false}),
                         [](const testing::TestParamInfo<ButtonSweep>& info) { return std::string(info.param.name); });

TEST_F(ClickAndDragSelectorTest, SliderPressValueSetsTheButtonsItCrosses)
{
    auto selector = BuildAll();
    mContext.AddParam(50, "Level", 0.25F);
    mSliders[0]->Init({50});
    selector->onSmartComponentClicked(mSliders[0], Event(*mSliders[0], {20, 30}, {20, 30}));
    EXPECT_FLOAT_EQ(selector->GetSelectionValue(), 0.25F);
    // Up from S1 into B1: above 0 switches it on.
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {70, -30}, {20, 30}));
    EXPECT_TRUE(mButtons[1]->GetToggleState());
}

TEST_F(ClickAndDragSelectorTest, SideDragPressesEachSliderOnceAndReleasesEachOnce)
{
    auto selector = BuildAll();
    const juce::Point<float> down{20, 30};
    selector->onSmartComponentClicked(mSliders[0], Event(*mSliders[0], down, down));
    Take();
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {20, 40}, down));
    EXPECT_TRUE(Take().empty()); // still on the first slider: its own drag handles it
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {70, 40}, down));
    EXPECT_EQ(Take(), (Calls{"S0.exit", "S1.down"}));
    EXPECT_TRUE(mSliders[0]->IsDragSuppressed());
    EXPECT_FALSE(mSliders[0]->IsTooltipEnabled());
    EXPECT_FALSE(mSliders[1]->KeepsValueOnPress());
    // Between S1 and S2 and below the row: the probe on the press line finds nothing there
    // either, so the last slider entered goes on.
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {95, 200}, down));
    EXPECT_EQ(Take(), (Calls{"S0.exit", "S1.down"}));
    // Below the row, in S2's column: the probe on the press line finds S2.
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {120, 200}, down));
    EXPECT_EQ(Take(), (Calls{"S0.exit", "S2.down"}));
    // Back to S1, then to the start slider, which is pressed again at the pointer.
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {70, 40}, down));
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {20, 40}, down));
    EXPECT_EQ(Take(), (Calls{"S0.exit", "S1.down", "S0.down"}));
    selector->onSmartComponentMouseUp(mSliders[0], Event(*mSliders[0], {20, 40}, down));
    EXPECT_EQ(Take(), (Calls{"S1.up", "S2.up"}));
    EXPECT_TRUE(mSliders[0]->IsTooltipEnabled());
    // A second release (re-entered from a slider's own mouseUp) releases nothing again.
    selector->onSmartComponentMouseUp(mSliders[0], Event(*mSliders[0], {20, 40}, down));
    EXPECT_TRUE(Take().empty());
}

TEST_F(ClickAndDragSelectorTest, ShiftKeepsFeedingTheLastSliderEntered)
{
    auto selector = BuildAll();
    const juce::Point<float> down{20, 30};
    selector->onSmartComponentClicked(mSliders[0], Event(*mSliders[0], down, down));
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {70, 40}, down));
    Take();
    selector->onSmartComponentMouseDrag(mSliders[0],
                                        Event(*mSliders[0], {170, 40}, down, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(Take(), (Calls{"S0.exit", "S1.down"}));
}

TEST_F(ClickAndDragSelectorTest, SliderViewsAreSpreadWithTheirTooltipsOffUntilRelease)
{
    auto selector = BuildAll();
    const juce::Point<float> down{20, 30};
    selector->onSmartComponentClicked(mViews[0], Event(*mViews[0], down, down));
    selector->onSmartComponentMouseDrag(mViews[0], Event(*mViews[0], {70, 30}, down));
    EXPECT_EQ(Take(), (Calls{"V0.exit", "V1.down"}));
    EXPECT_FALSE(mViews[1]->IsTooltipEnabled());
    EXPECT_TRUE(mViews[0]->IsDragSuppressed());
    selector->onSmartComponentMouseUp(mViews[0], Event(*mViews[0], {70, 30}, down));
    EXPECT_EQ(Take(), (Calls{"V1.up"}));
    EXPECT_TRUE(mViews[1]->IsTooltipEnabled());
    EXPECT_TRUE(mViews[0]->IsTooltipEnabled());
}

TEST_F(ClickAndDragSelectorTest, DestroyedChildStopsTheDrags)
{
    auto selector = BuildAll();
    selector->onSmartComponentClicked(mSliders[0], Event(*mSliders[0], {20, 30}, {20, 30}));
    auto released = mPanel.ReleaseChild("S3");
    released.reset();
    EXPECT_EQ(selector->GetParent(), nullptr);
    selector->onSmartComponentMouseDrag(mSliders[0], Event(*mSliders[0], {70, 40}, {20, 30}));
    EXPECT_TRUE(Take().empty());
}

class ClickAndDragSelectorErrorTest : public ClickAndDragSelectorTest,
                                      public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ClickAndDragSelectorErrorTest, CreationRefusesTheDescription)
{
    auto other = std::make_unique<Button>("Late");
    mPanel.AddNamedChild(std::move(other));
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ClickAndDragSelectorErrorTest,
    testing::Values(
        DescriptionError{"NoParent", R"(<click_and_drag_selector/>)", "Attribute (parent-name) required not defined"},
        DescriptionError{"UnknownParent", R"(<click_and_drag_selector parent-name="${TARGET}x"/>)",
                         "Parentcomponent ${TARGET}x not found for ClickAndDragSelector Selector"},
        DescriptionError{"ChildWithoutComponent", R"(<click_and_drag_selector parent-name="Panel"><children/></click_and_drag_selector>)",
                         "Attribute (component) required not defined"},
        DescriptionError{"UnknownChild",
                         R"(<click_and_drag_selector parent-name="Panel"><children component="B9"/></click_and_drag_selector>)",
                         "Child component B9 not found for ClickAndDragSelector Selector"},
        DescriptionError{"ChildClickingOnRelease",
                         R"(<click_and_drag_selector parent-name="Panel"><children component="Late"/></click_and_drag_selector>)",
                         "Button Late should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
