#include "jucequorvellib/src/graphics/FilledDrawable.h"

#include "DrawableTestSupport.h"
#include "basictools/CException.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::CountingRepaintHandler;
using test::Render;
using test::Shared;
using test::XmlElement;

juce::Image Draw(FilledDrawable& d, int w, int h)
{
    d.SetBounds({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)});
    return Render(w, h, [&](juce::Graphics& g) { d.Draw(g); });
}

TEST(FilledDrawable, UnsetColourIsTransparentAndPaintsNothing)
{
    FilledDrawable d;
    EXPECT_EQ(d.GetColour(), juce::Colour());
    const juce::Image image = Draw(d, 10, 10);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0u);
}

TEST(FilledDrawable, HoverInheritsWhatItDoesNotSetAndXmlWithoutColourClearsIt)
{
    FilledDrawable normal, hover;
    hover.SetParent(&normal);
    XmlElement xml("<c bg-color='#FF102030' hover-bg-color='#FFA0B0C0'/>");
    normal.InitFromXML(xml.Node(), nullptr, Shared(), "bg-", false);
    hover.InitFromXML(xml.Node(), nullptr, Shared(), "hover-bg-", false);
    EXPECT_EQ(hover.GetColour(), juce::Colour(0xFFA0B0C0));

    XmlElement without("<c bg-color='#FF102030'/>");
    hover.InitFromXML(without.Node(), nullptr, Shared(), "hover-bg-", false);
    EXPECT_EQ(hover.GetColour(), juce::Colour(0xFF102030));
    EXPECT_EQ(Draw(hover, 4, 4).getPixelAt(1, 1), juce::Colour(0xFF102030));
}

TEST(FilledDrawable, SettersAskForARepaintOnlyWhenTheOwnValueChanges)
{
    CountingRepaintHandler handler;
    FilledDrawable parent, child;
    parent.SetRepaintHandler(&handler);
    child.SetParent(&parent);
    parent.SetColour(juce::Colours::red);
    EXPECT_EQ(handler.count, 1);
    parent.SetColour(juce::Colours::red);
    EXPECT_EQ(handler.count, 1);
    // The child only inherited red: setting it marks it set and repaints through the parent's handler.
    child.SetColour(juce::Colours::red);
    EXPECT_EQ(handler.count, 2);
    child.SetUsesGradient(false);
    EXPECT_EQ(handler.count, 3);
}

TEST(FilledDrawable, EditableGradientCopiesTheInheritedOneFirst)
{
    FilledDrawable parent, child;
    child.SetParent(&parent);
    parent.GetEditableGradient().mStops = {{0.f, 0xFF000000u}, {1.f, 0xFFFFFFFFu}};
    child.GetEditableGradient().mSize = 0.5f;
    EXPECT_EQ(child.GetGradient().mStops.size(), 2u);
    EXPECT_FLOAT_EQ(parent.GetGradient().mSize, 1.f);
}

TEST(FilledDrawable, GradientAttributesWithoutTheFlagPaintTheColour)
{
    FilledDrawable d;
    XmlElement xml("<c color='#FF0000FF' gradient-color='0,#FFFF0000;1,#FF00FF00'/>");
    d.InitFromXML(xml.Node(), nullptr, Shared(), "", false);
    EXPECT_EQ(Draw(d, 10, 10).getPixelAt(5, 5), juce::Colour(0xFF0000FF));
    d.SetUsesGradient(true);
    const juce::Image image = Draw(d, 10, 10);
    EXPECT_GT(image.getPixelAt(5, 0).getRed(), 200);
    EXPECT_GT(image.getPixelAt(5, 9).getGreen(), 200);
}

TEST(FilledDrawable, GradientFlagWithoutStopsShadesTheColour)
{
    FilledDrawable d;
    XmlElement xml("<c color='#FF808080' gradient='true'/>");
    d.InitFromXML(xml.Node(), nullptr, Shared(), "", false);
    const juce::Image image = Draw(d, 4, 100);
    EXPECT_LT(image.getPixelAt(1, 0).getBrightness(), 0.5f);
    EXPECT_GT(image.getPixelAt(1, 99).getBrightness(), 0.52f);
}

TEST(FilledDrawable, EllipseTouchesItsRectangleAndOpenPathsFillClosed)
{
    FilledDrawable d;
    d.SetColour(juce::Colours::white);
    const juce::Image ellipse = Render(100, 50, [&](juce::Graphics& g) {
        d.FillShape(g, ComponentShape::MakeEllipse({0.f, 0.f, 100.f, 50.f}));
    });
    EXPECT_GT(ellipse.getPixelAt(50, 0).getAlpha(), 200);
    EXPECT_GT(ellipse.getPixelAt(0, 25).getAlpha(), 200);
    EXPECT_GT(ellipse.getPixelAt(99, 25).getAlpha(), 200);
    EXPECT_EQ(ellipse.getPixelAt(1, 1).getAlpha(), 0);

    juce::Path open;
    open.startNewSubPath(0.f, 0.f);
    open.lineTo(20.f, 0.f);
    open.lineTo(20.f, 20.f);
    const juce::Image triangle = Render(20, 20, [&](juce::Graphics& g) {
        d.FillShape(g, ComponentShape::MakePath(open, {0.f, 0.f, 20.f, 20.f}));
    });
    EXPECT_EQ(triangle.getPixelAt(17, 3).getAlpha(), 255);
    EXPECT_EQ(triangle.getPixelAt(3, 17).getAlpha(), 0);
}

TEST(FilledDrawable, EmptyOutlinesPaintNothing)
{
    FilledDrawable d;
    d.SetColour(juce::Colours::white);
    const juce::Image image = Render(10, 10, [&](juce::Graphics& g) {
        d.FillShape(g, ComponentShape::MakeRectangle({0.f, 0.f, 10.f, 0.f}));
        juce::Path onlyMove;
        onlyMove.startNewSubPath(5.f, 5.f);
        d.FillShape(g, ComponentShape::MakePath(onlyMove, {0.f, 0.f, 10.f, 10.f}));
    });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);
}

TEST(FilledDrawableMap, GradientEntriesEditACopyOfTheInheritedDescription)
{
    FilledDrawable parent, child;
    child.SetParent(&parent);
    parent.GetEditableGradient().mStops = {{0.f, 0xFF000000u}, {1.f, 0xFFFFFFFFu}};
    const AttributesMap& map = child.GetAttributesMap();
    EXPECT_EQ(map.GetName(), "filled-drawable");
    EXPECT_EQ(map.GetEntry("color").value, AttributeValue(juce::Colour(0x00FFFFFFu)));
    EXPECT_EQ(map.GetEntry("gradient-direction").getter(child), AttributeValue("0.000000,0.000000,0.000000,1.000000"));

    CountingRepaintHandler handler;
    parent.SetRepaintHandler(&handler);
    map.GetEntry("gradient-size").setter(child, AttributeValue(0.5));
    map.GetEntry("gradient-direction").setter(child, AttributeValue("right"));
    EXPECT_EQ(handler.count, 0) << "gradient entries ask for no repaint";
    EXPECT_EQ(map.GetEntry("gradient-color").getter(child), AttributeValue("0.000000,FF000000;1.000000,FFFFFFFF"));
    EXPECT_EQ(map.GetEntry("gradient-direction").getter(child), AttributeValue("0.000000,0.000000,1.000000,0.000000"));
    EXPECT_FLOAT_EQ(parent.GetGradient().mSize, 1.f);
    EXPECT_EQ(map.GetEntry("gradient-type").getter(parent), AttributeValue(0u));

    map.GetEntry("color").setter(child, AttributeValue(juce::Colours::red));
    EXPECT_EQ(handler.count, 1);
    EXPECT_THROW(map.GetEntry("gradient-color").setter(child, AttributeValue("0.1,#FF000000;1,#FFFFFFFF")), CException);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
