#include "GuiFixture.h"

#include "jucequorvellib/src/graphics/ComponentFXStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using namespace Quorvel::Signature;
using Events = std::vector<std::string>;

struct Counting : ISmartComponentListener
{
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { ++clicks; }
    void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override { ++downs; }
    void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) override { ++drags; }
    void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) override { ++enters; }
    bool onSmartComponentVisibilityChanged(SmartComponent*, bool) override
    {
        ++asked;
        return allow;
    }
    int clicks = 0, downs = 0, drags = 0, enters = 0, asked = 0;
    bool allow = true;
};

class MouseSignals : public testing::Test
{
protected:
    void SetUp() override
    {
        mParent.setSize(100, 100);
        mParent.addAndMakeVisible(mButton);
        mButton.setBounds(10, 10, 20, 20);
        for (const char* name : {"MouseDown", "MouseDownVoid", "MouseClick", "MouseUpVoid", "MouseHover",
                                 "ComponentDraggedY", "MouseDoubleClickVoid"})
            mLog.Watch(mButton, name);
        mButton.AddListener(&mListener);
    }

    juce::Component mParent;
    SmartComponent mButton{"button"};
    SignalLog mLog;
    Counting mListener;
};

TEST_F(MouseSignals, AClickEmitsInOrderAndTellsOneClickOnRelease)
{
    mButton.mouseDown(MouseAt(mButton));
    EXPECT_EQ(mListener.clicks, 0);
    mButton.mouseDrag(MouseAt(mButton, 3.f, 7.f));
    mButton.mouseUp(MouseAt(mButton));
    EXPECT_EQ(mLog.Events(), (Events{"MouseDown(button)", "MouseDownVoid", "MouseClick(1)", "ComponentDraggedY(7)",
                                     "MouseUpVoid", "MouseClick(0)"}));
    EXPECT_EQ(mListener.clicks, 1);
    EXPECT_EQ(mListener.drags, 1);

    mButton.SetClickOnMouseDown(true);
    mButton.mouseDown(MouseAt(mButton));
    EXPECT_EQ(mListener.clicks, 2);
    mButton.mouseUp(MouseAt(mButton));
    EXPECT_EQ(mListener.clicks, 2);
}

TEST_F(MouseSignals, ADisabledParentSilencesTheListenersButNotTheSignals)
{
    mParent.setEnabled(false);
    mButton.mouseEnter(MouseAt(mButton));
    mButton.mouseDown(MouseAt(mButton));
    mButton.mouseDrag(MouseAt(mButton, 0.f, 4.f));
    mButton.mouseUp(MouseAt(mButton));
    EXPECT_EQ(mLog.Events(), (Events{"MouseHover(1)", "MouseDown(button)", "MouseDownVoid", "MouseClick(1)",
                                     "ComponentDraggedY(4)", "MouseUpVoid", "MouseClick(0)"}));
    EXPECT_EQ(mListener.clicks + mListener.downs + mListener.drags, 0);
    EXPECT_EQ(mListener.enters, 1);

    mButton.mReactToMouseWhenDisabled = true;
    mButton.mouseDown(MouseAt(mButton));
    mButton.mouseUp(MouseAt(mButton));
    EXPECT_EQ(mListener.clicks, 1);
}

TEST_F(MouseSignals, ReturnClicksWhenAskedAndOtherwiseOnlyTellsTheListeners)
{
    EXPECT_TRUE(mButton.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(mLog.Events(), (Events{"MouseDown(button)", "MouseDownVoid", "MouseClick(1)", "MouseUpVoid", "MouseClick(0)"}));
    EXPECT_EQ(mListener.clicks, 1);
    EXPECT_FALSE(mButton.mForcedHover);

    mLog.Clear();
    mButton.SetClickOnReturnKey(false);
    EXPECT_FALSE(mButton.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(mLog.Events().empty());
}

// ---- Visibility -----------------------------------------------------------------------------

TEST(Visibility, AVetoKeepsTheComponentHiddenButTheSignalsStillFire)
{
    SmartComponent c("panel");
    SignalLog log;
    for (const char* name : {"VisibilityChanged", "IsVisible", "SwitchToVisible", "IsNotVisible", "SwitchToNotVisible"})
        log.Watch(c, name);
    Counting first, second;
    first.allow = false;
    c.AddListener(&first);
    c.AddListener(&second);

    c.setVisible(true);
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(c.GetRequestedVisible());
    EXPECT_EQ(first.asked + second.asked, 2) << "every listener is asked, whatever the earlier answers";
    EXPECT_EQ(log.Events(), (Events{"VisibilityChanged(1)", "IsVisible", "SwitchToVisible"}));

    first.allow = true;
    log.Clear();
    c.setVisible(true);
    EXPECT_TRUE(c.isVisible());
    c.setVisible(true);
    EXPECT_EQ(log.Events(), (Events{"VisibilityChanged(1)", "IsVisible", "SwitchToVisible", "VisibilityChanged(1)",
                                    "IsVisible"}));
}

// A listener may remove and destroy other listeners while it is told.
TEST(Visibility, AListenerMayDestroyAnotherDuringTheNotification)
{
    SmartComponent c("panel");
    auto victim = std::make_unique<Counting>();
    struct Killer : ISmartComponentListener
    {
        bool onSmartComponentVisibilityChanged(SmartComponent*, bool) override
        {
            doomed.reset();
            return true;
        }
        std::unique_ptr<Counting> doomed;
    } killer;
    killer.doomed = std::move(victim);
    c.AddListener(&killer);
    c.AddListener(killer.doomed.get());
    c.setVisible(true);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.GetListeners().size(), 1u);
}

// ---- Built-in slots -------------------------------------------------------------------------

TEST(BuiltInSlots, SetTextEmitsOnlyForANewText)
{
    SmartComponent c("label");
    SignalLog log;
    log.Watch(c, "TextChanged");
    log.Watch(c, "TextChangedVoid");
    ASSERT_TRUE(CallSlot<String>(c, "SetText", std::string("hello")));
    CallSlot<String>(c, "SetText", std::string("hello"));
    CallSlot<String>(c, "SetTextUpperCase", std::string("hello"));
    EXPECT_EQ(log.Events(), (Events{"TextChanged(hello)", "TextChangedVoid", "TextChanged(HELLO)", "TextChangedVoid"}));
    EXPECT_EQ(c.GetText(), "HELLO");
}

TEST(BuiltInSlots, ColourTextsAndSwitches)
{
    SmartComponent c("panel");
    CallSlot<String>(c, "SetBackgroundColor", std::string("FF0000FF"));
    EXPECT_EQ(c.GetBackground().GetColour().getARGB(), 0xFF0000FFu);
    CallSlot<String>(c, "SetBorderColor", std::string("red"));
    EXPECT_EQ(c.GetBorder().GetColour().getARGB(), 0x00FFFFFFu);
    CallSlot<String>(c, "SetTextColor", std::string("0xFF00FF00"));
    EXPECT_EQ(c.GetTextPart().GetColour().getARGB(), 0xFF00FF00u);
    CallSlot<Int>(c, "DisplayBorder", 1);
    EXPECT_TRUE(c.GetBorderEnabled());

    CallSlot<Int>(c, "SetDisabled", 1);
    EXPECT_FALSE(c.isEnabled());
    CallSlot<Int>(c, "SetDisabled", 0);
    EXPECT_TRUE(c.isEnabled());
    CallSlot<Int>(c, "SetNotInterceptMouseClickAllowClickOnChildren", -1);
    bool self = true, children = false;
    c.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    CallSlot<Int>(c, "SetAlpha", 0);
    EXPECT_FLOAT_EQ(c.getAlpha(), 0.f);
    CallSlot<Int>(c, "SetAlpha", 255);
    EXPECT_FLOAT_EQ(c.getAlpha(), 1.f);
}

TEST(BuiltInSlots, OpenOrCloseVoidToggles)
{
    juce::Component parent;
    SmartComponent c("panel");
    parent.addAndMakeVisible(c);
    CallSlot<Void>(c, "OpenOrCloseVoid");
    EXPECT_FALSE(c.isVisible());
    CallSlot<Void>(c, "OpenOrCloseVoid");
    EXPECT_TRUE(c.isVisible());
}

TEST(BuiltInSlots, EffectSlotsFollowTheStackAndUnknownNamesAreRefused)
{
    SmartComponent c("panel");
    c.mFXStack = std::make_unique<ComponentFXStack>();
    for (int i = 0; i < 3; ++i)
        c.mFXStack->Add(std::make_unique<ComponentDropShadow>(c, 0));
    SignalInfo info;
    EXPECT_TRUE(c.GetSlot("ActivateComponentFX_3", info));
    EXPECT_FALSE(c.GetSlot("ActivateComponentFX_0", info));
    EXPECT_FALSE(c.GetSlot("ActivateComponentFX_4", info));
    CallSlot<Int>(c, "ActivateComponentFX_2", 0);
    EXPECT_FALSE(c.mFXStack->GetEffects()[1]->IsEnabled());
    EXPECT_TRUE(c.mFXStack->GetEffects()[0]->IsEnabled());
}

// ---- Attribute setter slots -----------------------------------------------------------------

TEST(SetterSlots, CamelCaseNamesSetTheirAttributes)
{
    SmartComponent c("panel");
    c.setSize(100, 50);
    ASSERT_TRUE(CallSlot<Double>(c, "SetBgImageMarginX", 3.5));
    EXPECT_FLOAT_EQ(c.mBgImageMarginX, 3.5f);
    ASSERT_TRUE(CallSlot<Int>(c, "SetX", 7));
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(7, 0, 100, 50));
    ASSERT_TRUE(CallSlot<String>(c, "SetHoverColor", std::string("FF00FF00")));
    EXPECT_TRUE(c.IsRepaintingOnMouseActivity());
    CallSlot<String>(c, "SetHoverColor", std::string());
    EXPECT_FALSE(c.IsRepaintingOnMouseActivity());

    SignalInfo info;
    EXPECT_FALSE(c.GetSlot("SetNoSuchThing", info));
    EXPECT_FALSE(c.GetSlot("Set", info));
    EXPECT_FALSE(c.GetSlot("Dance", info));
}

TEST(SetterSlots, GenericSettersLookUpAtEveryCallAndNeverThrowIntoTheCaller)
{
    SmartComponent c("panel");
    ASSERT_TRUE(CallSlot<StringInt>(c, "SetAttributeInt", std::string("tooltip-delay-ms"), 900));
    EXPECT_EQ(c.mTooltipDelayMs, 900);
    CallSlot<StringInt>(c, "SetAttributeInt", std::string("no-such-attribute"), 1);
    CallSlot<StringString>(c, "SetAttributeStr", std::string("tooltip"), std::string("hint"));
    EXPECT_EQ(c.mTooltip, "hint");
    CallSlot<StringString>(c, "SetAttributeColor", std::string("disable-color"), std::string("80112233"));
    // A text given to a number: the conversion error is caught and logged, the value stays.
    EXPECT_NO_THROW(CallSlot<StringString>(c, "SetAttributeStr", std::string("tooltip-delay-ms"), std::string("x")));
    EXPECT_EQ(c.mTooltipDelayMs, 900);
}

// A widget's own slot of a built-in name wins: the base is not asked for it.
class OwnText : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    bool RegisterSlotImpl(std::string_view name) override
    {
        if (name == "SetText")
        {
            RegisterSlot<String>("SetText", e_void_string, [this](const std::string& t) { received = t; });
            return true;
        }
        return SmartComponent::RegisterSlotImpl(name);
    }
    std::string received;
};

TEST(SetterSlots, AWidgetsOwnSlotWins)
{
    OwnText c("text");
    CallSlot<String>(c, "SetText", std::string("mine"));
    EXPECT_EQ(c.received, "mine");
    EXPECT_EQ(c.GetText(), "");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
