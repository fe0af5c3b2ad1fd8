#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/graphics/DrawableImage.h"
#include "jucequorvellib/src/graphics/DrawableLine.h"

#include "DrawableTestSupport.h"
#include "basictools/CException.h"
#include "support/ExceptionText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Render;
using test::Shared;
using test::XmlElement;

// A line read from a "graphics" child as a component sets it up: laid out first, then read.
std::unique_ptr<DrawableLine> ReadLine(const char* xml, float w, float h)
{
    XmlElement element(xml);
    auto line = std::make_unique<DrawableLine>("line");
    line->SetBounds({0.f, 0.f, w, h});
    line->InitFromXML(element.Node(), nullptr, Shared(), "", true);
    return line;
}

juce::Image PaintLine(DrawableLine& line, int w, int h)
{
    line.SetBounds({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)});
    return Render(w, h, [&](juce::Graphics& g) { line.Draw(g); });
}

TEST(DrawableLine, EndPointsAreFractionsThatFollowTheArea)
{
    auto line = ReadLine("<line title='l' x2='100' y2='50' line-thickness='2' line-color='#FFFFFFFF'/>", 200.f, 100.f);
    const juce::Image small = PaintLine(*line, 200, 100);
    EXPECT_GT(small.getPixelAt(50, 25).getAlpha(), 100);
    EXPECT_GT(small.getPixelAt(99, 49).getAlpha(), 100);
    EXPECT_EQ(small.getPixelAt(150, 75).getAlpha(), 0) << "ends at the centre";
    const juce::Image big = PaintLine(*line, 400, 200);
    EXPECT_GT(big.getPixelAt(150, 75).getAlpha(), 100) << "still ends at the centre";
    EXPECT_EQ(big.getPixelAt(250, 125).getAlpha(), 0);
}

TEST(DrawableLine, OnlyTheLinePrefixedStrokeIsRead)
{
    auto line = ReadLine("<line title='l' x2='100' y2='0' thickness='5' line-color='#FFFFFFFF'/>", 100.f, 100.f);
    EXPECT_FLOAT_EQ(line->GetThickness(), 0.f);
    auto none = ReadLine("<line title='l' line-thickness='3' line-color='#FFFFFFFF'/>", 100.f, 100.f);
    EXPECT_EQ(none->GetEndPoints(), (DrawableLine::EndPoints{0.f, 0.f, 0.f, 0.f}));
    const juce::Image image = PaintLine(*none, 100, 100);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);
}

class DrawableImageTest : public testing::Test
{
protected:
    DrawableImageTest()
    {
        juce::Image picture(juce::Image::ARGB, 4, 2, true);
        picture.clear({0, 0, 2, 2}, juce::Colours::red);
        picture.clear({2, 0, 2, 2}, juce::Colours::blue);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(picture, png);
        mPath = (mFolder.Path() / "picture.png").string();
        std::ofstream(mPath, std::ios::binary)
            .write(static_cast<const char*>(png.getData()), static_cast<std::streamsize>(png.getDataSize()));
    }
    ~DrawableImageTest() override { QuorvelImageManager::DeleteInstance(); }

    juce::Image Paint(const std::string& attributes)
    {
        XmlElement element("<drawable-image title='img' bg-image='" + mPath + "' " + attributes + "/>");
        DrawableImage image("img");
        image.SetBounds({0.f, 0.f, 40.f, 20.f});
        image.InitFromXML(element.Node(), nullptr, Shared(), "", true);
        return Render(40, 20, [&](juce::Graphics& g) { image.Draw(g); });
    }

    Quorvel::test::TempFolder mFolder;
    std::string mPath;
};

TEST_F(DrawableImageTest, StretchedToTheRectangleAndClippedToRoundedCorners)
{
    const juce::Image square = Paint("");
    EXPECT_EQ(square.getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(square.getPixelAt(10, 19), juce::Colours::red);
    EXPECT_TRUE(test::Near(square.getPixelAt(39, 19), juce::Colours::blue)) << "stretched without keeping proportions";
    const juce::Image rounded = Paint("rounded-corners-size='8'");
    EXPECT_EQ(rounded.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(rounded.getPixelAt(10, 10), juce::Colours::red);
    const juce::Image zeroSize = Paint("rounded-corners='a' rounded-corners-size='0'");
    EXPECT_EQ(zeroSize.getPixelAt(0, 0), juce::Colours::red);
}

TEST_F(DrawableImageTest, EmptyOrUnknownNamesDrawNoImage)
{
    XmlElement empty("<drawable-image title='img' bg-image='' bg-color='#FF00FF00'/>");
    DrawableImage image("img");
    image.SetImageName(mPath);
    image.InitFromXML(empty.Node(), nullptr, Shared(), "", true);
    EXPECT_EQ(image.GetImageName(), "");

    XmlElement missing("<drawable-image title='img' bg-image='nowhere/none.png' bg-color='#FF00FF00'/>");
    image.InitFromXML(missing.Node(), nullptr, Shared(), "", true);
    EXPECT_EQ(image.GetImageName(), "") << "a name that does not load keeps the previous one";
    image.SetBounds({0.f, 0.f, 10.f, 10.f});
    const juce::Image painted = Render(10, 10, [&](juce::Graphics& g) { image.Draw(g); });
    EXPECT_EQ(painted.getPixelAt(5, 5), juce::Colour(0xFF00FF00));
}

TEST(CopyDrawable, KeepsTheClassTheSettingsAndTheParent)
{
    EXPECT_EQ(CopyDrawable(nullptr), nullptr);

    ADrawable main("main");
    DrawableImage image("img");
    image.SetParent(&main);
    image.SetImageName("picture");
    image.SetBackgroundColour(juce::Colours::red);
    const std::unique_ptr<IDrawable> copy = CopyDrawable(&image);
    auto* copied = dynamic_cast<DrawableImage*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetImageName(), "picture");
    EXPECT_EQ(copied->GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(copied->GetParent(), &main) << "inherits from the same parent until re-parented";
    main.GetTextPart().SetText("from main");
    EXPECT_EQ(copied->GetText(), "from main");

    ADrawable withFont("font");
    withFont.SetTextFont(juce::Font(20.f, juce::Font::bold), true);
    const std::unique_ptr<IDrawable> fontCopy = CopyDrawable(&withFont);
    withFont.SetTextFont(juce::Font(20.f, juce::Font::italic), true);
    EXPECT_TRUE(dynamic_cast<ADrawable&>(*fontCopy).GetTextPart().GetFont().isBold());

    DrawableLine line("rule");
    line.SetEndPoints({0.f, 0.f, 1.f, 1.f});
    EXPECT_EQ(dynamic_cast<DrawableLine&>(*CopyDrawable(&line)).GetEndPoints(), line.GetEndPoints());
}

TEST(CopyDrawable, LonePartsCannotBeCopied)
{
    TextDrawable caption("caption");
    EXPECT_EQ(Quorvel::test::ThrownMessage([&] { (void)CopyDrawable(&caption); }),
              "Can't copy drawable caption: Unknown drawable type.");
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
