#include "jucequorvellib/src/graphics/TextDrawable.h"

#include "basictools/CException.h"
#include "DrawableTestSupport.h"
#include "support/ExceptionText.h"

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Render;
using test::Shared;
using test::XmlElement;

// The bounding box of the pixels whose alpha exceeds the threshold; empty when none does.
juce::Rectangle<int> InkBounds(const juce::Image& image, int threshold = 0)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > threshold)
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : bounds.getUnion({x, y, 1, 1});
    return bounds;
}

bool HasPixelOf(const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) == colour)
                return true;
    return false;
}

juce::String LaidOut(juce::GlyphArrangement& glyphs)
{
    juce::String text;
    for (const auto& glyph : glyphs)
        text += juce::String::charToString(glyph.getCharacter());
    return text;
}

juce::Image Draw(TextDrawable& text, int w, int h)
{
    text.SetBounds({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)});
    return Render(w, h, [&](juce::Graphics& g) { text.Draw(g); });
}

TEST(TextDrawable, NothingWithoutColourTextOrHeight)
{
    TextDrawable text;
    text.SetText("Hello");
    EXPECT_TRUE(InkBounds(Draw(text, 100, 30)).isEmpty()) << "the default colour is transparent";
    text.SetColour(juce::Colours::white);
    EXPECT_FALSE(InkBounds(Draw(text, 100, 30)).isEmpty());
    text.SetFontSize(0.f);
    EXPECT_TRUE(text.IsInvisible());
    EXPECT_TRUE(InkBounds(Draw(text, 100, 30)).isEmpty());
}

TEST(TextDrawable, HoverWithOnlyAColourDrawsTheNormalTextInIt)
{
    XmlElement xml("<c text='Ab' text-color='#FFFF0000' text-fontsize='20' text-justify='l' "
                   "hover-text-color='#FF00FF00'/>");
    TextDrawable normal, hover;
    hover.SetParent(&normal);
    normal.InitFromXML(xml.Node(), nullptr, Shared(), "", false);
    hover.InitFromXML(xml.Node(), nullptr, Shared(), "hover-", false);
    EXPECT_EQ(hover.GetText(), "Ab");
    EXPECT_FLOAT_EQ(hover.GetFontSize(), 20.f);
    EXPECT_EQ(hover.GetJustification(), 33);
    const juce::Image image = Draw(hover, 100, 30);
    EXPECT_TRUE(HasPixelOf(image, juce::Colour(0xFF00FF00)));
    EXPECT_FALSE(HasPixelOf(image, juce::Colour(0xFFFF0000)));
    EXPECT_LT(InkBounds(image).getX(), 5) << "left-justified as the normal look says";

    XmlElement without("<c text-color='#FFFF0000'/>");
    normal.InitFromXML(without.Node(), nullptr, Shared(), "", false);
    EXPECT_EQ(hover.GetText(), "") << "reading XML without text unsets it";
}

TEST(TextDrawable, ReadsRotationCaseAndLayoutAttributes)
{
    XmlElement xml("<c text='x' text-rotate='90' text-rotate-style='left' text-fitted='true' text-multiline='false' "
                   "text-uppercase='true' text-lowercase='false' text-fitted-max-lines='2.9' text-x='5' text-w='20'/>");
    TextDrawable text;
    text.SetBounds({0.f, 0.f, 100.f, 40.f});
    text.InitFromXML(xml.Node(), nullptr, Shared(), "", true);
    EXPECT_NEAR(text.GetRotation(), 1.5708f, 1e-4f);
    EXPECT_EQ(text.GetRotationStyle(), TextDrawable::Left);
    EXPECT_EQ(text.GetLayoutMode(), TextDrawable::Fitted);
    EXPECT_EQ(text.GetTextCase(), TextDrawable::Upper);
    EXPECT_EQ(text.GetFittedMaxLines(), 2);
    EXPECT_EQ(text.GetDrawingRectangle(), juce::Rectangle<float>(5.f, 0.f, 20.f, 40.f));

    const auto& map = text.GetAttributesMap();
    EXPECT_EQ(map.GetName(), "text-drawable");
    EXPECT_NEAR(map.GetEntry("text-rotate").getter(text).ToDouble(), 1.5708, 1e-4);
    map.GetEntry("text-multiline").setter(text, AttributeValue(false));
    EXPECT_EQ(text.GetLayoutMode(), TextDrawable::SingleLine) << "false makes a fitted text a single line";
    map.GetEntry("text-justify").setter(text, AttributeValue("tr"));
    EXPECT_EQ(text.GetJustification(), 10);
    EXPECT_THROW(map.GetEntry("text-justify").parser("", ""), CException);
}

struct XmlErrorCase
{
    const char* name;
    const char* xml;
    const char* message;
};

class TextDrawableXmlError : public testing::TestWithParam<XmlErrorCase>
{
};

TEST_P(TextDrawableXmlError, ThrowsTheMessage)
{
    XmlElement xml(GetParam().xml);
    TextDrawable text;
    EXPECT_THAT(Quorvel::test::ThrownMessage([&] { text.InitFromXML(xml.Node(), nullptr, Shared(), "", false); }),
                testing::StartsWith(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, TextDrawableXmlError,
    testing::Values(XmlErrorCase{"RotationStyle", "<c text-rotate-style='Left'/>",
                                 "[TextDrawable] Invalid rotation type attribute: Left"},
                    XmlErrorCase{"LayoutModes", "<c text-multiline='true' text-fitted='1'/>",
                                 "[TextDrawable] Attributes text-multiline and text-fitted are exclusive."},
                    XmlErrorCase{"Cases", "<c text-titlecase='true' text-lowercase='true'/>",
                                 "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase "
                                 "are exclusive."},
                    XmlErrorCase{"Justification", "<c text-justify='lr'/>",
                                 "2 horizontal flags in justification type for drawable "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextDrawable, TitleCaseKeepsSeparatorsAndLowersTheRest)
{
    TextDrawable text;
    text.SetText("hELLO  wide\tworld");
    text.SetTextCase(TextDrawable::Title);
    EXPECT_EQ(text.GetDisplayedText(), "Hello  Wide\tWorld");
    EXPECT_EQ(text.GetText(), "hELLO  wide\tworld");
}

TEST(TextDrawable, SingleLineEllipsisAndAutomaticReduction)
{
    TextDrawable text;
    text.SetBounds({0.f, 0.f, 60.f, 20.f});
    text.SetEllipsize(true);
    const std::string longText = "A caption far too long for its box";
    juce::GlyphArrangement curtailed;
    text.LayoutGlyphs(curtailed, longText, true);
    EXPECT_TRUE(LaidOut(curtailed).endsWith("...")) << LaidOut(curtailed);
    EXPECT_LE(text.GetTextBoundingBox(longText, true).getRight(), 60.5f);
    EXPECT_GT(text.GetTextBoundingBox(longText, false).getRight(), 60.5f) << "without ellipsis the line runs on";

    text.SetEllipsize(false);
    text.SetAutoReduceFontSize(true);
    const juce::Rectangle<float> reduced = text.GetTextBoundingBox(longText, true);
    EXPECT_NEAR(reduced.getWidth(), 60.f, 1.5f);
    EXPECT_LT(reduced.getHeight(), 14.f);
}

TEST(TextDrawable, MultiLineEllipsisOnlyWhenLaterLinesOverflow)
{
    TextDrawable text;
    text.SetLayoutMode(TextDrawable::MultiLine);
    text.SetEllipsize(true);
    text.SetFontSize(14.f);
    text.SetBounds({0.f, 0.f, 80.f, 34.f});
    const std::string words = "one two three four five six seven eight nine ten eleven";
    juce::GlyphArrangement overflowing;
    text.LayoutGlyphs(overflowing, words, true);
    EXPECT_TRUE(LaidOut(overflowing).endsWith("...")) << LaidOut(overflowing);
    EXPECT_LE(overflowing.getBoundingBox(0, -1, true).getBottom(), 34.5f);

    text.SetBounds({0.f, 0.f, 80.f, 5.f});
    juce::GlyphArrangement tooShort;
    text.LayoutGlyphs(tooShort, words, true);
    EXPECT_FALSE(LaidOut(tooShort).contains("...")) << "the first line is taller than the rectangle";
}

// The shrinking as one loop over the 0.1 steps, the behaviour the bisection must reproduce.
float LinearFittedHeight(const TextDrawable& text, const std::string& s)
{
    const juce::Rectangle<float> r = text.GetDrawingRectangle();
    float height = text.GetFont().getHeight();
    for (;;)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(text.GetFont().withHeight(height), s, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                             juce::Justification(text.GetJustification()), text.GetFittedMaxLines(), 0.f);
        if (CountGlyphLines(glyphs) <= text.GetFittedMaxLines() || height <= TextDrawable::kSmallestFittedHeight)
            return height;
        height = std::clamp(height - 0.1f, 0.1f, 10000.f);
    }
}

float LaidOutHeight(juce::GlyphArrangement& glyphs)
{
    return glyphs.getNumGlyphs() > 0 ? glyphs.getGlyph(0).getBounds().getHeight() : 0.f;
}

TEST(TextDrawable, FittedTextShrinksLikeTheStepwiseLoop)
{
    TextDrawable text;
    text.SetLayoutMode(TextDrawable::Fitted);
    text.SetFittedMaxLines(2);
    text.SetBounds({0.f, 0.f, 120.f, 200.f});
    for (const float start : {14.f, 30.f, 55.5f})
        for (const std::string s : {"short", "several words that need a few lines", "one\ntwo\nthree"})
        {
            text.SetFontSize(start);
            juce::GlyphArrangement glyphs;
            text.LayoutGlyphs(glyphs, s, true);
            EXPECT_FLOAT_EQ(LaidOutHeight(glyphs), LinearFittedHeight(text, s)) << start << " " << s;
        }
}

TEST(TextDrawable, FittedShrinkStopsAtEightEvenFromAHugeHeight)
{
    TextDrawable text;
    text.SetLayoutMode(TextDrawable::Fitted);
    text.SetFittedMaxLines(1);
    text.SetFontSize(1.0e9f);
    text.SetBounds({0.f, 0.f, 40.f, 100.f});
    juce::GlyphArrangement glyphs;
    // Lines broken in the text stay lines, however small the font.
    text.LayoutGlyphs(glyphs, "one\ntwo\nthree", true);
    EXPECT_EQ(CountGlyphLines(glyphs), 3);
    EXPECT_LE(LaidOutHeight(glyphs), 8.f);
    EXPECT_GT(LaidOutHeight(glyphs), 7.85f);
}

TEST(TextDrawable, GlowRadiusAndAlpha)
{
    EXPECT_EQ(TextDrawable::GlowRadius(30.f), 15);
    EXPECT_EQ(TextDrawable::GlowRadius(31.9f), 15);
    EXPECT_EQ(juce::Colours::white.withMultipliedAlpha(0.1f).getAlpha(), 26);

    TextDrawable text;
    text.SetText("I");
    text.SetColour(juce::Colours::white);
    text.SetFontSize(20.f);
    const juce::Rectangle<int> plain = InkBounds(Draw(text, 60, 30));
    text.SetGlow(true);
    const juce::Rectangle<int> glowing = InkBounds(Draw(text, 60, 30));
    EXPECT_TRUE(glowing.contains(plain));
    EXPECT_GT(glowing.getWidth(), plain.getWidth() + 10) << "the glow spreads around the glyphs";
}

TEST(TextDrawable, FlipMirrorsAboutTheWidth)
{
    TextDrawable text;
    text.SetText("L");
    text.SetColour(juce::Colours::white);
    text.SetJustification(33);
    const juce::Rectangle<int> left = InkBounds(Draw(text, 60, 30));
    text.SetFlipHorizontally(true);
    const juce::Rectangle<int> mirrored = InkBounds(Draw(text, 60, 30));
    EXPECT_NEAR(mirrored.getRight(), 60 - left.getX(), 1);
}

TEST(TextDrawable, FontSizeThroughTheMapIsScaled)
{
    DrawableRenderContext context{2.f};
    TextDrawable text;
    text.SetRenderContext(&context);
    const auto& size = text.GetAttributesMap().GetEntry("text-fontsize");
    EXPECT_DOUBLE_EQ(size.getter(text).ToDouble(), 28.0) << "14 times the scale when unset";
    size.setter(text, AttributeValue(30.0));
    EXPECT_DOUBLE_EQ(size.getter(text).ToDouble(), 30.0);
    EXPECT_FLOAT_EQ(text.GetFont().getHeight(), 30.f);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
