#include "jucequorvellib/src/graphics/StrokeDrawable.h"

#include "DrawableTestSupport.h"
#include "basictools/CException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Render;
using test::Shared;
using test::XmlElement;

int OpaqueRunAcross(const juce::Image& image, int y)
{
    int count = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        count += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    return count;
}

TEST(StrokeDrawable, ThicknessIsScaledByTheRenderScale)
{
    DrawableRenderContext context{2.f};
    StrokeDrawable d;
    d.SetRenderContext(&context);
    XmlElement xml("<c border-thickness='1' border-color='#FFFFFFFF'/>");
    d.InitFromXML(xml.Node(), nullptr, Shared(), "border-", false);
    EXPECT_FLOAT_EQ(d.GetThickness(), 2.f);
    d.SetThickness(4.f);
    EXPECT_FLOAT_EQ(d.GetThickness(), 4.f);
    const auto& thickness = d.GetAttributesMap().GetEntry("thickness");
    thickness.setter(d, AttributeValue(6.0));
    EXPECT_EQ(thickness.getter(d), AttributeValue(6.0)) << "stored as 3, read back scaled";
    EXPECT_EQ(d.GetAttributesMap().GetName(), "stroke-drawable");

    d.SetThickness(2.f);
    juce::Path line;
    line.startNewSubPath(10.f, 0.f);
    line.lineTo(10.f, 20.f);
    const juce::Image image =
        Render(20, 20, [&](juce::Graphics& g) { d.StrokeShape(g, ComponentShape::MakePath(line, {0, 0, 20, 20})); });
    EXPECT_EQ(OpaqueRunAcross(image, 10), 2);
}

TEST(StrokeDrawable, HairlinesAreDrawnAtLeastATenthWide)
{
    StrokeDrawable d;
    d.SetThickness(0.04f);
    d.SetColour(juce::Colours::white);
    EXPECT_FLOAT_EQ(d.GetThickness(), 0.04f);
    EXPECT_FALSE(d.IsInvisible());
    const juce::Image image = Render(10, 10, [&](juce::Graphics& g) {
        d.StrokeShape(g, ComponentShape::MakeRectangle({2.5f, 2.5f, 5.f, 5.f}));
    });
    // 0.1 of a pixel's coverage: faint but there.
    EXPECT_NEAR(image.getPixelAt(2, 5).getAlpha(), 26, 8);
}

TEST(StrokeDrawable, TooBigThicknessNamesTheAttributeWithoutPrefix)
{
    StrokeDrawable d;
    XmlElement xml("<c border-thickness='400000000000000000000000000000000000000'/>");
    try
    {
        d.InitFromXML(xml.Node(), nullptr, Shared(), "border-", false);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_THAT(e.what(), testing::StartsWith("attribute thickness too big: "));
    }
}

TEST(StrokeDrawable, DashesStartAtTheBottomLeftGoingUp)
{
    StrokeDrawable d;
    d.SetThickness(2.f);
    d.SetDashLength(3.f);
    d.SetColour(juce::Colours::white);
    const juce::Image image = Render(60, 40, [&](juce::Graphics& g) {
        d.StrokeShape(g, ComponentShape::MakeRectangle({10.f, 10.f, 40.f, 20.f}));
    });
    // Left side from y 30 upward: drawn 30..27, gap 27..24, drawn 24..21.
    EXPECT_EQ(image.getPixelAt(10, 28).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(10, 25).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(10, 22).getAlpha(), 255);
}

TEST(StrokeDrawable, TheNearestDashLengthDecides)
{
    StrokeDrawable parent, child;
    child.SetParent(&parent);
    parent.SetDashLength(5.f);
    child.SetDashLength(0.f);
    child.SetThickness(2.f);
    child.SetColour(juce::Colours::white);
    const juce::Image image = Render(60, 40, [&](juce::Graphics& g) {
        child.StrokeShape(g, ComponentShape::MakeRectangle({10.f, 10.f, 40.f, 20.f}));
    });
    for (int y = 11; y < 30; ++y)
        ASSERT_EQ(image.getPixelAt(10, y).getAlpha(), 255) << y;
}

TEST(StrokeDrawable, OpenPathsStayOpen)
{
    StrokeDrawable d;
    d.SetThickness(2.f);
    d.SetColour(juce::Colours::white);
    juce::Path open;
    open.startNewSubPath(5.f, 5.f);
    open.lineTo(25.f, 5.f);
    open.lineTo(25.f, 25.f);
    const juce::Image image =
        Render(30, 30, [&](juce::Graphics& g) { d.StrokeShape(g, ComponentShape::MakePath(open, {0, 0, 30, 30})); });
    EXPECT_EQ(image.getPixelAt(15, 15).getAlpha(), 0) << "no closing diagonal";
    EXPECT_EQ(image.getPixelAt(15, 5).getAlpha(), 255);
}

struct InvisibleCase
{
    const char* name;
    float thickness;
    juce::uint32 colour;
    bool gradient;
    std::vector<GradientStop> stops;
    bool invisible;
};

class StrokeInvisibleTest : public testing::TestWithParam<InvisibleCase>
{
};

TEST_P(StrokeInvisibleTest, Answers)
{
    const auto& c = GetParam();
    StrokeDrawable d;
    if (c.thickness != 0.f)
        d.SetThickness(c.thickness);
    d.SetColour(juce::Colour(c.colour));
    d.SetUsesGradient(c.gradient);
    d.GetEditableGradient().mStops = c.stops;
    EXPECT_EQ(d.IsInvisible(), c.invisible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeInvisibleTest,
    testing::Values(InvisibleCase{"NoThickness", 0.f, 0xFFFFFFFF, false, {}, true},
                    InvisibleCase{"OpaqueColour", 1.f, 0xFFFFFFFF, false, {}, false},
                    InvisibleCase{"TransparentColour", 1.f, 0x00FFFFFF, false, {}, true},
                    InvisibleCase{"GradientWithoutStops", 1.f, 0xFFFFFFFF, true, {}, true},
                    InvisibleCase{"OneTransparentStopOpaqueColour", 1.f, 0xFFFFFFFF, true, {{1.f, 0x00000000}}, false},
                    InvisibleCase{"OneTransparentStopTransparentColour", 1.f, 0x00FFFFFF, true, {{1.f, 0}}, true},
                    InvisibleCase{"VisibleStop", 1.f, 0x00FFFFFF, true, {{0.f, 0}, {1.f, 0x10000000}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::JuceQuorvelLib
