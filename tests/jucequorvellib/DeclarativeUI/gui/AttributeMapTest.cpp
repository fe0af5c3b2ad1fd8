#include "GuiFixture.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

AttributeValue Get(const SmartComponent& c, const char* name)
{
    return c.GetAttributesMap().GetEntry(name).getter(c);
}

void Set(SmartComponent& c, const char* name, const AttributeValue& value)
{
    c.GetAttributesMap().GetEntry(name).setter(c, value);
}

TEST(SmartComponentMap, IsNamedAndServesEveryInterface)
{
    SmartComponent c("panel");
    EXPECT_EQ(c.GetAttributesMap().GetName(), "smartcomponent");
    const AttributesHolder& asDrawable = static_cast<const ADrawable&>(c);
    EXPECT_EQ(&asDrawable.GetAttributesMap(), &SmartComponent::SmartComponentMap());
    for (const char* name : {"hover-bg-color", "disable-text-color", "bg-image", "flex", "juceRepaintOnMouseActivity"})
        EXPECT_NE(c.GetAttributesMap().Find(name), nullptr) << name;
}

TEST(SmartComponentMap, HoverColourSwitchesMouseActivityRepaints)
{
    SmartComponent c("panel");
    Set(c, "hover-color", juce::Colour(0xff00ff00));
    EXPECT_EQ(Get(c, "hover-color").ToColour().getARGB(), 0xff00ff00u);
    EXPECT_TRUE(Get(c, "juceRepaintOnMouseActivity").ToBool());

    c.GetBackground().SetColour(juce::Colour(0xffff0000));
    Set(c, "hover-color", juce::Colour(0x00ffffffu));
    EXPECT_EQ(Get(c, "hover-color").ToColour().getARGB(), 0xffff0000u) << "the main drawable's colour shows through";
    EXPECT_FALSE(Get(c, "juceRepaintOnMouseActivity").ToBool());

    // The drawable attribute under "hover-" leaves the flag alone.
    Set(c, "hover-bg-color", juce::Colour(0xff0000ff));
    EXPECT_EQ(c.mHoverDrawable.GetBackground().GetColour().getARGB(), 0xff0000ffu);
    EXPECT_FALSE(c.IsRepaintingOnMouseActivity());

    SmartComponent bare("bare");
    EXPECT_EQ(Get(bare, "hover-color").ToColour().getARGB(), 0u) << "transparent black when nothing is set";
}

TEST(SmartComponentMap, ResizeModes)
{
    SmartComponent c("panel");
    Set(c, "using-scale", true);
    Set(c, "using-scale", false);
    EXPECT_TRUE(Get(c, "using-scale").ToBool());
    EXPECT_EQ(c.GetResizeMode(), 2);
    Set(c, "is-resizing", false);
    for (const char* name : {"is-resizing", "using-scale", "using-desktop-scale"})
        EXPECT_FALSE(Get(c, name).ToBool()) << name;
}

TEST(SmartComponentMap, DisableAndHideReadTheirOwnScopes)
{
    juce::Component parent;
    SmartComponent c("panel");
    parent.addAndMakeVisible(c);
    parent.setEnabled(false);
    EXPECT_TRUE(Get(c, "disable").ToBool());

    parent.setVisible(false);
    EXPECT_FALSE(Get(c, "hide").ToBool());
    Set(c, "hide", true);
    EXPECT_TRUE(Get(c, "hide").ToBool());
    Set(c, "hide", false);
    EXPECT_TRUE(c.isVisible());
}

TEST(SmartComponentMap, TitlePositionAndImages)
{
    SmartComponent c("panel");
    c.setBounds(1, 2, 30, 40);
    Set(c, "title", std::string("renamed"));
    EXPECT_EQ(c.getName(), "renamed");
    EXPECT_EQ(c.GetTitle(), "renamed");
    SmartComponent other("other");
    other.CopyAttributesFrom(c);
    EXPECT_EQ(other.getName(), "other");

    Set(c, "x", 10);
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(10, 2, 30, 40));
    Set(c, "h", 5);
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(10, 2, 30, 5));

    Set(c, "bg-image", std::string("NO_IMAGE"));
    EXPECT_EQ(Get(c, "bg-image").ToStringRef(), "NO_IMAGE");
    EXPECT_EQ(Get(c, "bg-image-hover").ToStringRef(), "");
    EXPECT_FALSE(c.GetImageAttribute("bg-image").isValid());
}

TEST(SmartComponentMap, AWrongKindThrowsAndChangesNothing)
{
    SmartComponent c("panel");
    c.setBounds(1, 2, 30, 40);
    EXPECT_THROW(Set(c, "x", std::string("left")), std::invalid_argument);
    EXPECT_THROW(Set(c, "disable", juce::Colour(0xff000000)), std::invalid_argument);
    EXPECT_EQ(c.getX(), 1);
    EXPECT_TRUE(c.isEnabled());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
