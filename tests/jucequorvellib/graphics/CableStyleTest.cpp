// The cable's view on JUCE: its placement around the rope, its ramp and the painted tube.
#include "jucequorvellib/src/widgets/Cable.h"
#include "jucequorvellib/src/widgets/CableStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

cables::Physics StillPhysics()
{
    cables::Physics p;
    p.mass = 1.0;
    p.timeStep = 0.01;
    p.fingerStrength = 15.0;
    return p;
}

juce::Image Paint(CableStyle& view)
{
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    view.paintEntireComponent(g, false);
    return image;
}

bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

TEST(CableStyle, APlacedCableWrapsItsRopeAndPathsRelativeToItself)
{
    const auto physics = StillPhysics();
    Cable cable("cable", &physics, 100, 100, 300, 100);
    CableStyle& view = cable.GetView();
    EXPECT_EQ(view.GetRopeWidth(), 5);
    bool self = true, children = true;
    view.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    view.SetPoints(cable.GetNodes());
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(90, 90, 220, 20));
    EXPECT_EQ(view.GetIntegerPoints().size(), 40u);
    const auto box = view.GetPath().getBounds();
    EXPECT_FLOAT_EQ(box.getX(), 10.f);
    EXPECT_FLOAT_EQ(box.getY(), 10.f);
    EXPECT_FLOAT_EQ(box.getWidth(), 200.f);

    // The width setter is the rope's: the component keeps its size.
    view.SetWidth(9);
    EXPECT_EQ(view.GetRopeWidth(), 9);
    EXPECT_EQ(view.getWidth(), 220);
}

TEST(CableStyle, TheRampRunsFromHalfBrightnessToAPaleDoubleBrightness)
{
    CableStyle view("v");
    const juce::Colour base = juce::Colour::fromHSV(0.f, 0.8f, 0.5f, 1.f);
    view.SetColour(base);
    const auto& palette = view.GetPalette();
    EXPECT_TRUE(Near(palette[0], juce::Colour::fromHSV(0.f, 0.8f, 0.25f, 1.f), 1));
    EXPECT_TRUE(Near(palette[255], juce::Colour::fromHSV(0.f, 0.4f, 1.f, 1.f), 1));
    EXPECT_GT(palette[128].getBrightness(), palette[0].getBrightness());
    EXPECT_LT(palette[128].getBrightness(), palette[255].getBrightness());
}

TEST(CableStyle, PaintsAPaleAxisADarkerRimAndNothingOutside)
{
    const auto physics = StillPhysics();
    Cable cable("cable", &physics, 100, 100, 300, 100);
    CableStyle& view = cable.GetView();
    view.SetColour(juce::Colour(0xff3060c0));
    view.SetWidth(8);
    view.SetPoints(cable.GetNodes());
    const juce::Image image = Paint(view);
    const juce::Colour pale = view.GetPalette()[255];
    // The axis runs along y = 10 (local); the innermost stroke (2.33 wide) covers rows 9 and 10.
    for (int x : {30, 110, 190})
    {
        EXPECT_TRUE(Near(image.getPixelAt(x, 9), pale, 3)) << x << ": " << image.getPixelAt(x, 9).toDisplayString(true);
        EXPECT_TRUE(Near(image.getPixelAt(x, 10), pale, 3)) << x;
        const juce::Colour rim = image.getPixelAt(x, 12);
        EXPECT_GT(rim.getAlpha(), 0) << x;
        EXPECT_LT(rim.getBrightness(), pale.getBrightness()) << "the rim is darker, at " << x;
        for (int y : {0, 5, 14, 19})
            EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    }
    EXPECT_EQ(image.getPixelAt(5, 10).getAlpha(), 0) << "left of the first point, beyond the round cap";
}

TEST(CableStyle, WidthsOfTwoOrLessPaintTheBaseColour)
{
    const auto physics = StillPhysics();
    for (int width : {1, 2})
    {
        Cable cable("cable", &physics, 100, 100, 300, 100);
        CableStyle& view = cable.GetView();
        const juce::Colour base(0xffd02020);
        view.SetColour(base);
        view.SetWidth(width);
        view.SetPoints(cable.GetNodes());
        const juce::Image image = Paint(view);
        const juce::Colour axis = image.getPixelAt(110, 9).getAlpha() >= image.getPixelAt(110, 10).getAlpha()
                                      ? image.getPixelAt(110, 9)
                                      : image.getPixelAt(110, 10);
        EXPECT_GT(axis.getAlpha(), 0) << "width " << width;
        EXPECT_TRUE(Near(axis.withAlpha(base.getAlpha()), base, 3)) << "width " << width << ": "
                                                                    << axis.toDisplayString(true);
    }
}

TEST(Cable, SimulationFadesTheViewWhileThePointerRestsOnItsMiddle)
{
    auto physics = StillPhysics();
    Cable cable("cable", &physics, 100, 100, 300, 100);
    cable.GetRope().SetLastSimulationTime(0);
    physics.fingerX = physics.fingerY = 0.0;
    cable.Simulate(25);
    EXPECT_FLOAT_EQ(cable.GetView().getAlpha(), 0.8f);
    physics.fingerX = 200.0;
    physics.fingerY = 100.0;
    cable.Simulate(50);
    EXPECT_FLOAT_EQ(cable.GetView().getAlpha(), 0.8f);
    cable.Simulate(400);
    EXPECT_NEAR(cable.GetView().getAlpha(), 0.7f, 1.f / 255.f);
    cable.Simulate(425);
    EXPECT_NEAR(cable.GetView().getAlpha(), 0.6f, 1.f / 255.f);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
