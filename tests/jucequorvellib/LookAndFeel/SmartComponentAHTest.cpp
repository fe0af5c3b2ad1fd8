#include "jucequorvellib/src/LookAndFeel/SmartComponentAH.h"

#include <gtest/gtest.h>

namespace {

using namespace Quorvel::JuceQuorvelLib;

// A widget that clicks on Return when asked to, else reports the key to its listeners.
class ReturnWidget : public juce::Component
{
public:
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
            return false;
        if (clickOnReturn)
            ++clicks;
        else
            ++reported;
        return true;
    }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<SmartComponentAH>(*this, juce::AccessibilityRole::button);
    }

    bool clickOnReturn = true;
    int clicks = 0;
    int reported = 0;
};

TEST(SmartComponentAH, PressActsAsTheReturnKey)
{
    ReturnWidget widget;
    widget.setTitle("Drive");
    SmartComponentAH handler(widget, juce::AccessibilityRole::unspecified);
    ASSERT_TRUE(handler.getActions().invoke(juce::AccessibilityActionType::press));
    EXPECT_EQ(widget.clicks, 1);
    widget.clickOnReturn = false;
    handler.getActions().invoke(juce::AccessibilityActionType::press);
    EXPECT_EQ(widget.reported, 1);
}

TEST(SmartComponentAH, OnlyThePressActionAndNoValueOrText)
{
    ReturnWidget widget;
    widget.setTitle("Drive");
    SmartComponentAH handler(widget, juce::AccessibilityRole::button);
    EXPECT_TRUE(handler.getActions().contains(juce::AccessibilityActionType::press));
    EXPECT_FALSE(handler.getActions().contains(juce::AccessibilityActionType::toggle));
    EXPECT_FALSE(handler.getActions().contains(juce::AccessibilityActionType::focus));
    EXPECT_FALSE(handler.getActions().contains(juce::AccessibilityActionType::showMenu));
    EXPECT_EQ(handler.getValueInterface(), nullptr);
    EXPECT_EQ(handler.getTextInterface(), nullptr);
    EXPECT_EQ(handler.getTableInterface(), nullptr);
    EXPECT_EQ(handler.getCellInterface(), nullptr);
    EXPECT_EQ(handler.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ(handler.getTitle(), "Drive");
}

} // namespace
