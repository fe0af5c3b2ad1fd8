#include "jucequorvellib/src/graphics/ADrawable.h"
#include "jucequorvellib/src/graphics/ShadowRasteriser.h"

#include "DrawableTestSupport.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::CountingRepaintHandler;
using test::Near;
using test::Render;
using test::Shared;
using test::XmlElement;

constexpr int kW = 60;
constexpr int kH = 40;

juce::Image Paint(ADrawable& d, int w = kW, int h = kH)
{
    d.SetBounds({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)});
    return Render(w, h, [&](juce::Graphics& g) { d.Draw(g); });
}

// The normal look and its hover look read from one element, as a component reads them.
struct Looks
{
    explicit Looks(const char* xml) : element(xml)
    {
        hover.SetParent(&normal);
        normal.InitFromXML(element.Node(), nullptr, Shared(), "", false);
        hover.InitFromXML(element.Node(), nullptr, Shared(), "hover-", false);
    }
    XmlElement element;
    ADrawable normal{"main"};
    ADrawable hover{"hover"};
};

TEST(ADrawable, HoverSettingOnlyItsBackgroundKeepsBorderCornersAndCaption)
{
    Looks looks("<c bg-color='#FFFF0000' border-thickness='2' border-color='#FFFFFFFF' rounded-corners-size='8' "
                "text='III' text-color='#FF0000FF' text-fontsize='20' hover-bg-color='#FF00FF00'/>");
    const juce::Image normal = Paint(looks.normal);
    const juce::Image hover = Paint(looks.hover);
    EXPECT_EQ(normal.getPixelAt(10, 20), juce::Colour(0xFFFF0000));
    EXPECT_EQ(hover.getPixelAt(10, 20), juce::Colour(0xFF00FF00));
    for (const auto& p : {juce::Point<int>(30, 0), juce::Point<int>(0, 20), juce::Point<int>(59, 20)})
    {
        EXPECT_TRUE(Near(hover.getPixelAt(p.x, p.y), juce::Colours::white)) << p.toString();
        EXPECT_TRUE(Near(normal.getPixelAt(p.x, p.y), juce::Colours::white)) << p.toString();
    }
    EXPECT_EQ(hover.getPixelAt(0, 0).getAlpha(), 0) << "rounded like the main look";
    // The caption: the same blue pixels in both looks.
    int blue = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            EXPECT_EQ(hover.getPixelAt(x, y).getBlue() > 200, normal.getPixelAt(x, y).getBlue() > 200);
            const juce::Colour c = hover.getPixelAt(x, y);
            blue += c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60 ? 1 : 0;
        }
    EXPECT_GT(blue, 10);
}

struct CornerCase
{
    const char* name;
    const char* xml;
    bool topLeft, topRight, bottomLeft, bottomRight;
};

class ADrawableCorners : public testing::TestWithParam<CornerCase>
{
};

TEST_P(ADrawableCorners, RoundTheCornersTheAttributesName)
{
    ADrawable d;
    XmlElement element(GetParam().xml);
    d.InitFromXML(element.Node(), nullptr, Shared(), "", false);
    const juce::Image image = Paint(d);
    const auto clear = [&](int x, int y) { return image.getPixelAt(x, y).getAlpha() == 0; };
    EXPECT_EQ(clear(0, 0), GetParam().topLeft);
    EXPECT_EQ(clear(kW - 1, 0), GetParam().topRight);
    EXPECT_EQ(clear(0, kH - 1), GetParam().bottomLeft);
    EXPECT_EQ(clear(kW - 1, kH - 1), GetParam().bottomRight);
    EXPECT_EQ(image.getPixelAt(30, 20), juce::Colours::white);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ADrawableCorners,
    testing::Values(
        CornerCase{"SizeAlone", "<c bg-color='#FFFFFFFF' rounded-corners-size='5'/>", true, true, true, true},
        CornerCase{"SizeWithZero", "<c bg-color='#FFFFFFFF' rounded-corners='0' rounded-corners-size='5'/>", true,
                   true, true, true},
        CornerCase{"Top", "<c bg-color='#FFFFFFFF' rounded-corners='t' rounded-corners-size='5'/>", true, true,
                   false, false},
        CornerCase{"TopLeft", "<c bg-color='#FFFFFFFF' rounded-corners='tl' rounded-corners-size='5'/>", true, true,
                   true, false},
        CornerCase{"Two", "<c bg-color='#FFFFFFFF' rounded-corners='2' rounded-corners-size='5'/>", true, true,
                   true, true},
        CornerCase{"NoSize", "<c bg-color='#FFFFFFFF' rounded-corners='a'/>", false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ADrawable, ThicknessAloneTurnsTheBorderOnUnlessTheLookSaysOtherwise)
{
    EXPECT_TRUE(Looks("<c border-thickness='2'/>").normal.GetBorderEnabled());
    Looks off("<c border-thickness='2' border='false' hover-border-thickness='3'/>");
    EXPECT_FALSE(off.normal.GetBorderEnabled());
    EXPECT_TRUE(off.hover.GetBorderEnabled()) << "the hover look's own thickness turns its border on";
}

TEST(ADrawable, OpenBordersFollowTheSidesAndSquareEndsReachTheEdge)
{
    ADrawable bottom;
    XmlElement element("<c border-thickness='4' border-color='#FFFFFFFF' border-style='b'/>");
    bottom.InitFromXML(element.Node(), nullptr, Shared(), "", false);
    bottom.SetBounds({0.f, 0.f, 50.f, 30.f});
    const juce::Path path = ComponentShape::ToPath(bottom.BuildBorderPath());
    juce::Path::Iterator it(path);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ(it.x1, 50.f);
    EXPECT_FLOAT_EQ(it.y1, 28.f);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::lineTo);
    EXPECT_FLOAT_EQ(it.x1, 0.f);
    EXPECT_FLOAT_EQ(it.y1, 28.f);
    EXPECT_FALSE(it.next());

    ADrawable threeSides;
    XmlElement tlr("<c border-thickness='2' border-color='#FFFFFFFF' border-style='tlr' rounded-corners='t' "
                     "rounded-corners-size='40'/>");
    threeSides.InitFromXML(tlr.Node(), nullptr, Shared(), "", false);
    const juce::Image image = Paint(threeSides);
    EXPECT_GT(image.getPixelAt(30, 0).getAlpha(), 200);
    EXPECT_GT(image.getPixelAt(0, kH - 1).getAlpha(), 240) << "square end at the open side";
    EXPECT_GT(image.getPixelAt(kW - 1, kH - 1).getAlpha(), 240);
    EXPECT_EQ(image.getPixelAt(30, kH - 1).getAlpha(), 0) << "no bottom side";
    // Radii are limited to half the inset size: the arcs meet in the middle of the left side.
    const juce::Rectangle<float> bounds = ComponentShape::ToPath(threeSides.BuildBorderPath()).getBounds();
    EXPECT_FLOAT_EQ(bounds.getY(), 1.f);
}

TEST(ADrawable, BorderWidensTheFillRadiusByThicknessLessOffset)
{
    ADrawable d;
    XmlElement element("<c border-thickness='3' border-color='#FFFFFFFF' rounded-corners-size='5' "
                       "border-offset='1'/>");
    d.InitFromXML(element.Node(), nullptr, Shared(), "", false);
    d.SetBounds({0.f, 0.f, 100.f, 100.f});
    const ComponentShape bordered = d.GetShapePath();
    ASSERT_EQ(bordered.kind, ComponentShape::Path);
    EXPECT_EQ(bordered.path.getBounds(), juce::Rectangle<float>(1.f, 1.f, 98.f, 98.f));
    // Radius 5 - 1 + 3 = 7: the diagonal of the corner lies 7(1 - 1/sqrt 2) from the inset corner.
    juce::Path expected;
    expected.addRoundedRectangle(1.f, 1.f, 98.f, 98.f, 7.f);
    EXPECT_TRUE(bordered.path == expected);
    d.SetBorderEnabled(false);
    juce::Path plain;
    plain.addRoundedRectangle(1.f, 1.f, 98.f, 98.f, 5.f);
    EXPECT_TRUE(d.GetShapePath().path == plain);
}

TEST(ADrawable, InnerShapeIsShrunkByTheBorder)
{
    ADrawable d;
    d.SetBounds({0.f, 0.f, 40.f, 20.f});
    d.GetBorder().SetThickness(2.f);
    EXPECT_EQ(d.GetInnerShape(), d.GetShape()) << "no border flag, no shrinking";
    d.SetBorderEnabled(true);
    EXPECT_EQ(d.GetInnerShape().rectangle, juce::Rectangle<float>(2.f, 2.f, 36.f, 16.f));
}

TEST(ADrawable, CaptionIsTranslatedToTheDrawingRectangle)
{
    ADrawable d;
    d.SetText("I");
    d.SetTextColour(juce::Colours::white);
    d.SetBounds({0.f, 0.f, 60.f, 40.f});
    const auto inkLeft = [&] {
        const juce::Image image = Render(60, 40, [&](juce::Graphics& g) { d.Draw(g); });
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 40; ++y)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                    return x;
        return -1;
    };
    const int centred = inkLeft();
    d.SetAbsoluteBounds({20.f, 0.f, 40.f, 40.f});
    EXPECT_NEAR(inkLeft(), centred + 10, 1) << "centred in the right two thirds";
    d.SetTextDisplay(false);
    EXPECT_EQ(inkLeft(), -1);
}

TEST(ADrawable, FlatColourFillsTheOutlineUnlessTransparent)
{
    ADrawable d;
    d.SetCornerSize(10.f);
    d.SetRoundedCorners(kAllSides);
    d.SetBounds({0.f, 0.f, 40.f, 40.f});
    const juce::Image image = Render(40, 40, [&](juce::Graphics& g) {
        d.FillShapeWithColour(g, juce::Colours::transparentWhite);
        d.FillShapeWithColour(g, juce::Colour(0x80FF0000));
    });
    EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 0x80);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
}

TEST(ADrawableMap, EntriesReachThePartsAndTheOwnSettings)
{
    DrawableRenderContext context{2.f};
    CountingRepaintHandler handler;
    ADrawable d("panel");
    d.SetRenderContext(&context);
    d.SetRepaintHandler(&handler);
    d.SetBounds({0.f, 0.f, 100.f, 50.f});
    const AttributesMap& map = d.GetAttributesMap();
    EXPECT_EQ(map.GetName(), "drawable");
    const auto set = [&](const char* name, const AttributeValue& v) { map.GetEntry(name).setter(d, v); };
    const auto get = [&](const char* name) { return map.GetEntry(name).getter(d); };

    set("bg-color", juce::Colours::red);
    EXPECT_EQ(d.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(handler.count, 1);
    set("bg-color", juce::Colours::red);
    EXPECT_EQ(handler.count, 1) << "an equal value asks for nothing";
    set("border-thickness", 4.0);
    EXPECT_EQ(get("border-thickness"), AttributeValue(4.0));
    set("rounded-corners", AttributeValue("tl"));
    EXPECT_EQ(get("rounded-corners"), AttributeValue(kSideTop | kSideLeft));
    set("rounded-corners-size", 6.0);
    EXPECT_EQ(get("rounded-corners-size"), AttributeValue(6.0));
    EXPECT_EQ(get("title"), AttributeValue("panel"));
    EXPECT_EQ(get("text-display"), AttributeValue(true));
    EXPECT_EQ(map.GetEntry("text-color").value, AttributeValue(juce::Colours::black));
    EXPECT_EQ(get("text-color"), AttributeValue(juce::Colour())) << "unset: transparent black";

    set("uppercase", true);
    EXPECT_EQ(get("uppercase"), AttributeValue(true));
    d.GetTextPart().SetTextCase(TextDrawable::Title);
    set("uppercase", false);
    EXPECT_EQ(d.GetTextPart().GetTextCase(), TextDrawable::None);

    set("text-x", 10.0);
    set("text-w", -5.0);
    EXPECT_EQ(d.GetTextPart().GetDrawingRectangle(), juce::Rectangle<float>(10.f, 0.f, 0.f, 50.f));
    set("text", AttributeValue("Hi"));
    EXPECT_EQ(d.GetText(), "Hi");
    EXPECT_EQ(get("text").Alternative(), 5u);
    set("fontsize", 30.0);
    EXPECT_EQ(get("fontsize"), AttributeValue(30.0));
}

TEST(ADrawableMap, CopyingAgreeingAttributesRepaintsNothing)
{
    CountingRepaintHandler handler;
    ADrawable source, target;
    target.SetRepaintHandler(&handler);
    for (ADrawable* d : {&source, &target})
    {
        d->SetBackgroundColour(juce::Colours::red);
        d->SetText("same");
    }
    const int before = handler.count;
    target.CopyAttributesFrom(source);
    EXPECT_EQ(handler.count, before);
    source.SetBackgroundColour(juce::Colours::blue);
    source.GetBorder().SetThickness(2.f);
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.GetBackground().GetColour(), juce::Colours::blue);
    EXPECT_FLOAT_EQ(target.GetBorder().GetThickness(), 2.f);
    EXPECT_GT(handler.count, before);
}

TEST(ADrawable, TextFontChangesTheSizeOnlyWhenAsked)
{
    ADrawable d;
    d.GetTextPart().SetFontSize(20.f);
    const juce::Font font = juce::Font(juce::Font::getDefaultSansSerifFontName(), 30.f, juce::Font::bold);
    d.SetTextFont(font, false);
    EXPECT_TRUE(d.GetTextPart().GetFont().isBold());
    EXPECT_NE(d.GetTextPart().GetFontSize(), 20.f) << "a changed font brings its size";
    d.GetTextPart().SetFontSize(20.f);
    d.SetTextFont(font, false);
    EXPECT_FLOAT_EQ(d.GetTextPart().GetFontSize(), 20.f) << "the same font leaves the size";
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib

namespace Quorvel::JuceQuorvelLib {
namespace {

// Repainting a dirty rectangle must give that crop of a full paint: catches painting outside the
// clip, clip-dependent shadow masks and state leaks between the parts.
TEST(ADrawablePainting, AnyDirtyRectangleMatchesTheFullPaint)
{
    XmlElement element("<c bg-color='#FF203040' bg-gradient='1' bg-gradient-color='0,#FF102030;1,#FF80A0C0' "
                       "border-thickness='3' border-color='#FFE0E0E0' rounded-corners-size='9' text='Glow' "
                       "text-color='#FFFFFF00' text-glow='1' text-fontsize='22' fg-color='#20FFFFFF'/>");
    ADrawable d;
    d.InitFromXML(element.Node(), nullptr, Shared(), "", false);
    d.SetBounds({5.f, 5.f, 110.f, 50.f});
    juce::Path outline = ComponentShape::ToPath(d.GetShape());
    const auto paint = [&](juce::Graphics& g) {
        DrawShadowForPath({juce::Colour(0xC0000000), 6, {2, 3}}, g, outline, false);
        d.Draw(g);
    };
    const juce::Image full = Render(130, 70, paint);
    juce::Random random(77);
    for (int round = 0; round < 30; ++round)
    {
        const int x = random.nextInt(120);
        const int y = random.nextInt(60);
        const juce::Rectangle<int> dirty(x, y, 1 + random.nextInt(130 - x), 1 + random.nextInt(70 - y));
        const juce::Image partial = Render(130, 70, [&](juce::Graphics& g) {
            g.reduceClipRegion(dirty);
            paint(g);
        });
        // JUCE's software renderer covers the last row and column of an integer clip a little
        // less (alpha 253 for an opaque path fill), so only the pixels inside them are compared.
        for (int py = dirty.getY(); py < dirty.getBottom() - 1; ++py)
            for (int px = dirty.getX(); px < dirty.getRight() - 1; ++px)
                ASSERT_EQ(partial.getPixelAt(px, py), full.getPixelAt(px, py))
                    << dirty.toString() << " at " << px << "," << py;
    }
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
