#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"

#include "basictools/LogCapture.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <gtest/gtest.h>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

juce::Image Canvas(int w, int h)
{
    return juce::Image(juce::Image::ARGB, w, h, true);
}

// Colour channels within one step of each other (antialiasing and premultiplication round).
void ExpectColourNear(juce::Colour actual, juce::uint32 expected, int tolerance = 2)
{
    const juce::Colour e(expected);
    EXPECT_NEAR(actual.getAlpha(), e.getAlpha(), tolerance) << actual.toDisplayString(true).toStdString();
    EXPECT_NEAR(actual.getRed(), e.getRed(), tolerance) << actual.toDisplayString(true).toStdString();
    EXPECT_NEAR(actual.getGreen(), e.getGreen(), tolerance) << actual.toDisplayString(true).toStdString();
    EXPECT_NEAR(actual.getBlue(), e.getBlue(), tolerance) << actual.toDisplayString(true).toStdString();
}

class LookAndFeelTest : public testing::Test
{
protected:
    ~LookAndFeelTest() override
    {
        AColour::DeleteInstance();
        AFont::DeleteInstance();
    }
    test::LogCapture mLog;
    BaseLookAndFeel mLook{"test"};
};

TEST_F(LookAndFeelTest, StartsWithTheDefaultTables)
{
    const std::map<std::string, float> constants{{"combo-roundedcorner", 5.0f},   {"combo-two-triangles", 0.0f},
                                                 {"combo-txt-padding", 2.0f},     {"scrollbar-roundedcorner", 0.0f},
                                                 {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 32.0f},
                                                 {"popupmenu-rounded-corner-size", 0.0f}};
    EXPECT_EQ(mLook.GetConstants(), constants);
    EXPECT_EQ(mLook.GetStrings().at("popupmenu-submenu-icon"), "");
    EXPECT_EQ(mLook.GetStrings().at("popupmenu-tick-icon"), "");
    EXPECT_TRUE(mLook.getPopupMenuFont() == juce::Font());
    EXPECT_TRUE(mLook.UsesStandardToggleButton());
    EXPECT_EQ(mLook.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xFF2E3033u);
    EXPECT_EQ(mLook.findColour(juce::TooltipWindow::outlineColourId).getARGB(), 0xFF9AE6FFu);
    EXPECT_EQ(mLook.findColour(BaseLookAndFeel::popupMenuSeparatorColourId).getARGB(), 0xFFF0F0F0u);
}

TEST_F(LookAndFeelTest, CloseButtonImagesAreTheCloseGlyphInThreeGreys)
{
    const juce::uint32 colours[] = {0xFFFFFFFF, 0xFFC4C4C4, 0xFF9F9F9F};
    for (int i = 0; i < 3; ++i) {
        const juce::DrawableText& image = mLook.GetCloseButtonImage(i);
        EXPECT_EQ(image.getText(), juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)));
        EXPECT_EQ(image.getColour().getARGB(), colours[i]);
        EXPECT_FLOAT_EQ(image.getFont().getHeight(), 60.0f);
        EXPECT_EQ(image.getFont().getTypefaceName(), "Quorvel");
    }
}

TEST_F(LookAndFeelTest, PopupMenuFontFollowsTheScale)
{
    mLook.UpdatePopupMenuFont(0.5f);
    EXPECT_FLOAT_EQ(mLook.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_EQ(mLook.getPopupMenuFont().getTypefaceName(), "Inter");
    mLook.UpdatePopupMenuFont(0.0f);
    EXPECT_FLOAT_EQ(mLook.getPopupMenuFont().getHeight(), 0.1f);
}

TEST_F(LookAndFeelTest, PrivateCopiesTakeColoursAndTablesFromTheirSource)
{
    juce::LookAndFeel_V4 plain;
    plain.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xFF010203));
    BaseLookAndFeel fromPlain("knob", plain);
    EXPECT_TRUE(fromPlain.UsesStandardToggleButton());
    EXPECT_EQ(fromPlain.findColour(juce::ComboBox::arrowColourId).getARGB(), 0xFF010203u);
    EXPECT_EQ(fromPlain.GetConstants(), mLook.GetConstants());
    EXPECT_EQ(BaseLookAndFeel::SharedColourIds().size(), 28u);
}

TEST_F(LookAndFeelTest, PlainButtonIsFilledHighlightedOneOutlined)
{
    juce::TextButton button("b");
    button.setBounds(0, 0, 40, 20);
    juce::Image plain = Canvas(40, 20);
    {
        juce::Graphics g(plain);
        mLook.drawButtonBackground(g, button, juce::Colours::red, false, false);
    }
    EXPECT_EQ(plain.getPixelAt(20, 10).getARGB(), 0xFF1B1B20u);
    EXPECT_EQ(plain.getPixelAt(20, 0).getAlpha(), 0);

    juce::Image highlighted = Canvas(40, 20);
    {
        juce::Graphics g(highlighted);
        mLook.drawButtonBackground(g, button, juce::Colours::red, true, false);
    }
    EXPECT_EQ(highlighted.getPixelAt(20, 10).getARGB(), 0xFF111116u);
    // The one-pixel outline straddles the edge: half covered, in the outline's colour.
    const juce::Colour edge = highlighted.getPixelAt(20, 0);
    EXPECT_GT(edge.getAlpha(), 96);
    ExpectColourNear(edge.withAlpha(1.0f), 0xFF00BCFA, 3);
}

TEST_F(LookAndFeelTest, ScrollbarDrawsNothingWithoutThumbAndNoTransparentTrack)
{
    juce::ScrollBar bar(true);
    bar.setBounds(0, 0, 10, 100);
    bar.setLookAndFeel(&mLook);
    juce::Image image = Canvas(10, 100);
    {
        juce::Graphics g(image);
        mLook.drawScrollbar(g, bar, 0, 0, 10, 100, true, 10, 0, false, false);
    }
    EXPECT_EQ(image.getPixelAt(5, 50).getARGB(), 0u);
    {
        juce::Graphics g(image);
        mLook.drawScrollbar(g, bar, 0, 0, 10, 100, true, 20, 40, false, false);
    }
    // Indent 2 × width: the thumb is inset by 2 px on each side; the track stays transparent.
    EXPECT_EQ(image.getPixelAt(5, 40).getARGB(), 0xFF878584u);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0u);
    EXPECT_EQ(image.getPixelAt(0, 40).getARGB(), 0u);
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, MinimumThumbSizeAndScrollbarSizes)
{
    juce::ScrollBar horizontal(false);
    horizontal.setBounds(0, 0, 300, 10);
    juce::ScrollBar vertical(true);
    vertical.setBounds(0, 0, 10, 300);
    EXPECT_EQ(mLook.getMinimumScrollbarThumbSize(horizontal), 10);
    EXPECT_EQ(mLook.getMinimumScrollbarThumbSize(vertical), 20);
    EXPECT_EQ(mLook.getDefaultScrollbarWidth(), 5);
    EXPECT_EQ(mLook.getScrollbarButtonSize(vertical), 12);
}

TEST_F(LookAndFeelTest, ComboBoxArrowOnlyWhenEnabled)
{
    juce::ComboBox box;
    box.setBounds(0, 0, 100, 20);
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF202020));
    box.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xFFFF0000));
    juce::Image image = Canvas(100, 20);
    {
        juce::Graphics g(image);
        mLook.drawComboBox(g, 100, 20, false, 0, 0, 20, 20, box);
    }
    EXPECT_EQ(image.getPixelAt(50, 10).getARGB(), 0xFF202020u);
    EXPECT_EQ(image.getPixelAt(10, 13).getARGB(), 0xFFFF0000u); // the downward triangle
    EXPECT_EQ(image.getPixelAt(10, 7).getARGB(), 0xFF202020u);  // no upward one by default

    box.setEnabled(false);
    juce::Image disabled = Canvas(100, 20);
    {
        juce::Graphics g(disabled);
        mLook.drawComboBox(g, 100, 20, false, 0, 0, 20, 20, box);
    }
    EXPECT_EQ(disabled.getPixelAt(10, 13).getARGB(), 0xFF202020u);
}

TEST_F(LookAndFeelTest, PopupSeparatorIsOnePixelHigh)
{
    juce::Image image = Canvas(100, 5);
    {
        juce::Graphics g(image);
        mLook.drawPopupMenuItem(g, {0, 0, 100, 5}, true, true, false, false, false, "", "", nullptr, nullptr);
    }
    int rows = 0;
    for (int y = 0; y < 5; ++y)
        rows += image.getPixelAt(50, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(image.getPixelAt(50, 2).getARGB(), 0xFFF0F0F0u);
    EXPECT_EQ(image.getPixelAt(5, 2).getAlpha(), 0); // inset by a tenth of the width
}

TEST_F(LookAndFeelTest, PopupItemTextSizeFollowsTheItemNotTheMenuFont)
{
    const auto paint = [this](float menuFontHeight) {
        mLook.SetPopupMenuFont(juce::Font(menuFontHeight));
        juce::Image image = Canvas(200, 20);
        juce::Graphics g(image);
        mLook.drawPopupMenuItem(g, {0, 0, 200, 20}, false, true, false, false, false, "Harlowe", "", nullptr, nullptr);
        return image;
    };
    const juce::Image small = paint(8.0f);
    const juce::Image large = paint(60.0f);
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            differing += small.getPixelAt(x, y) != large.getPixelAt(x, y) ? 1 : 0;
            inked += small.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 20);
}

TEST_F(LookAndFeelTest, GradientGlowCompoundsTheAlphas)
{
    juce::ColourGradient gradient(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 10.0f, 0.0f, false);
    juce::Image image = Canvas(20, 20);
    juce::Graphics g(image);
    juce::Path path;
    path.addLineSegment({2.0f, 10.0f, 18.0f, 10.0f}, 1.0f);
    mLook.DrawGradientGlow(g, path, gradient, 4.0f);
    EXPECT_EQ(gradient.getColour(0).getAlpha(), 13);
    EXPECT_EQ(gradient.getColour(1).getAlpha(), 13);
}

} // namespace
