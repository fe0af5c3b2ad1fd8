#include "jucequorvellib/src/graphics/Gradient.h"

#include "DrawableTestSupport.h"
#include "basictools/CException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Render;
using test::Shared;
using test::XmlElement;
using testing::HasSubstr;

Gradient Read(const std::string& xml)
{
    XmlElement element(xml);
    Gradient gradient;
    gradient.InitFromXML(element.Node(), nullptr, Shared(), "knob", "bg-");
    return gradient;
}

juce::Image Paint(const Gradient& gradient, int w, int h, juce::Colour base = juce::Colours::black)
{
    const juce::Rectangle<float> area(0.f, 0.f, static_cast<float>(w), static_cast<float>(h));
    return Render(w, h, [&](juce::Graphics& g) { FillWithGradient(g, gradient.ToColourGradient(area, base), area); });
}

TEST(GradientXml, ReadsEveryAttributeUnderThePrefix)
{
    const Gradient g = Read("<c bg-gradient-color='0,#FF000000;1,#FFFFFFFF' bg-gradient-size='0.5' "
                            "bg-mirror-gradient='true' bg-gradient-direction='right' bg-gradient-type='angular'/>");
    EXPECT_EQ(g.ColorsToString(), "0.000000,FF000000;1.000000,FFFFFFFF");
    EXPECT_FLOAT_EQ(g.mSize, 0.5f);
    EXPECT_TRUE(g.mMirror);
    EXPECT_EQ(g.DirectionToString(), "0.000000,0.000000,1.000000,0.000000");
    EXPECT_EQ(g.mType, GradientType::Angular);

    const Gradient defaults = Read("<c bg-gradient-size='1'/>");
    EXPECT_EQ(defaults.DirectionToString(), "0.000000,0.000000,0.000000,1.000000");
    EXPECT_EQ(defaults.mType, GradientType::Linear);
    EXPECT_TRUE(defaults.mStops.empty());
}

TEST(GradientXml, TypeKeywordsAreExactAndRadialFlagIsTheFallback)
{
    EXPECT_EQ(Read("<c bg-radial-gradient='true'/>").mType, GradientType::Radial);
    EXPECT_EQ(Read("<c bg-gradient-type='linear' bg-radial-gradient='true'/>").mType, GradientType::Linear);
    try
    {
        Read("<c bg-gradient-type='Radial'/>");
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_THAT(e.what(), HasSubstr("Unknown gradient-type value. Authorized values are: linear, radial & angular."));
    }
    EXPECT_THROW(Read("<c bg-gradient-direction='Down'/>"), CException);
}

TEST(GradientXml, HasGradientAttributesLooksAtNodeAndStyle)
{
    XmlElement plain("<c bg-color='#FF000000' gradient-size='2'/>");
    XmlElement style("<s bg-mirror-gradient='false'/>");
    EXPECT_FALSE(Gradient::HasGradientAttributes(plain.Node(), nullptr, "bg-"));
    EXPECT_TRUE(Gradient::HasGradientAttributes(plain.Node(), style.Node(), "bg-"));
    EXPECT_TRUE(Gradient::HasGradientAttributes(plain.Node(), nullptr, ""));
}

TEST(GradientCompare, StoredDescriptionRules)
{
    Gradient a, b;
    a.mStops = {{0.2f, 0xFF112233u}};
    b.mStops = {{0.7f, 0xFF112233u}};
    EXPECT_FALSE(a != b) << "single stops compare by colour only";
    b.mStops = {{0.f, 0xFF112233u}, {1.f, 0xFF000000u}};
    EXPECT_TRUE(a != b) << "one single stop against a list";
    Gradient empty;
    EXPECT_FALSE(empty != b) << "a left-hand side without stops equals any list";
    EXPECT_TRUE(b != empty);
    Gradient moved = b;
    moved.mEnd.second = 0.5f;
    EXPECT_TRUE(moved != b);
}

TEST(GradientPaint, NoStopsRunsFromDarkerToBrighterBase)
{
    Gradient g;
    const auto paint = g.ToColourGradient({0.f, 0.f, 10.f, 10.f}, juce::Colour(0x80406080));
    EXPECT_EQ(paint.gradient.getColour(0), juce::Colour(0x80406080).withMultipliedBrightness(0.9f));
    EXPECT_EQ(paint.gradient.getColour(1), juce::Colour(0x80406080).withMultipliedBrightness(1.1f));
    // One stop: from the base colour to the stop's colour, whatever its position.
    g.mStops = {{0.3f, 0xFFFFFFFFu}};
    const auto single = g.ToColourGradient({0.f, 0.f, 10.f, 10.f}, juce::Colours::black);
    EXPECT_EQ(single.gradient.getNumColours(), 2);
    EXPECT_EQ(single.gradient.getColour(0), juce::Colours::black);
    EXPECT_EQ(single.gradient.getColour(1), juce::Colours::white);
}

TEST(GradientPaint, HalfSizeDownLeavesTheUpperHalfFlat)
{
    const Gradient g = Read("<c bg-gradient-color='0,#FF000000;1,#FFFFFFFF' bg-gradient-size='0.5'/>");
    const juce::Image image = Paint(g, 4, 100);
    for (int y : {0, 20, 45})
        EXPECT_EQ(image.getPixelAt(1, y).getBrightness(), 0.f) << y;
    EXPECT_GT(image.getPixelAt(1, 75).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(1, 99).getBrightness(), 0.9f);
}

TEST(GradientPaint, MirroredPutsTheFirstColourInTheMiddle)
{
    const Gradient g = Read("<c bg-gradient-color='0,#FFFF0000;1,#FF0000FF' bg-mirror-gradient='true' "
                            "bg-gradient-direction='0.5,0.5,1,0.5'/>");
    const juce::Image image = Paint(g, 101, 4);
    EXPECT_GT(image.getPixelAt(50, 1).getRed(), 240);
    EXPECT_GT(image.getPixelAt(0, 1).getBlue(), 240);
    EXPECT_GT(image.getPixelAt(100, 1).getBlue(), 240);
}

TEST(GradientPaint, AngularRunsClockwiseFromTheSecondPoint)
{
    // Around the centre, position 0 pointing up.
    const Gradient g = Read("<c bg-gradient-color='0,#FFFF0000;0.5,#FF0000FF;1,#FFFF0000' "
                            "bg-gradient-direction='0.5,0.5,0.5,0' bg-gradient-type='angular'/>");
    const juce::Image image = Paint(g, 100, 100);
    const juce::Colour up = image.getPixelAt(50, 5);
    const juce::Colour right = image.getPixelAt(95, 49);
    const juce::Colour down = image.getPixelAt(49, 95);
    EXPECT_GT(up.getRed(), 230);
    EXPECT_LT(up.getBlue(), 25);
    EXPECT_NEAR(right.getRed(), 128, 12);
    EXPECT_NEAR(right.getBlue(), 128, 12);
    EXPECT_GT(down.getBlue(), 230);
    EXPECT_LT(down.getRed(), 25);
}

TEST(GradientPaint, AngularFillStaysInsideThePath)
{
    const Gradient g = Read("<c bg-gradient-color='0,#FFFF0000;1,#FF0000FF' bg-gradient-type='angular'/>");
    juce::Path circle;
    circle.addEllipse(20.f, 20.f, 40.f, 40.f);
    const juce::Image image = Render(80, 80, [&](juce::Graphics& gr) {
        FillWithGradient(gr, g.ToColourGradient({20.f, 20.f, 40.f, 40.f}, juce::Colours::black), circle);
    });
    EXPECT_EQ(image.getPixelAt(22, 22).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(40, 40).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(5, 40).getAlpha(), 0);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
