#include "jucequorvellib/src/graphics/ShadowRasteriser.h"

#include "DrawableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Quorvel::JuceQuorvelLib {
namespace {

using test::Render;

constexpr int kSize = 80;
const juce::Colour kBackground(0xFF3060A0);
const ShadowDescriptor kBlack{juce::Colours::black, 4, {}};

juce::Image RenderOnBackground(const std::function<void(juce::Graphics&)>& paint)
{
    return Render(kSize, kSize, [&](juce::Graphics& g) {
        g.fillAll(kBackground);
        paint(g);
    });
}

// 255 where the shape covers a pixel entirely, 0 where it misses it, between on its edge.
juce::Image Coverage(const juce::Path& shape)
{
    juce::Image mask(juce::Image::SingleChannel, kSize, kSize, true, juce::SoftwareImageType());
    juce::Graphics g(mask);
    g.setColour(juce::Colours::white);
    g.fillPath(shape);
    return mask;
}

juce::Path RandomShape(juce::Random& random)
{
    juce::Path path;
    const auto coordinate = [&] { return 10.f + random.nextFloat() * 60.f; };
    switch (random.nextInt(3))
    {
    case 0: path.addRectangle(juce::Rectangle<float>(coordinate(), coordinate(), 1.f, 1.f).getUnion({coordinate(), coordinate(), 1.f, 1.f})); break;
    case 1: path.addEllipse(juce::Rectangle<float>(coordinate(), coordinate(), 1.f, 1.f).getUnion({coordinate(), coordinate(), 1.f, 1.f})); break;
    default:
    {
        // A simple polygon: vertices at increasing angles around a centre, at random distances.
        const juce::Point<float> centre(30.f + random.nextFloat() * 20.f, 30.f + random.nextFloat() * 20.f);
        for (int i = 0; i < 6; ++i)
        {
            const float angle = juce::MathConstants<float>::twoPi * (i + random.nextFloat() * 0.8f) / 6.f;
            const float distance = 4.f + random.nextFloat() * 22.f;
            const juce::Point<float> vertex = centre.getPointOnCircumference(distance, angle);
            if (i == 0)
                path.startNewSubPath(vertex);
            else
                path.lineTo(vertex);
        }
        path.closeSubPath();
        break;
    }
    }
    return path;
}

// Which of the three operations draws a shape.
enum class Operation
{
    Path,
    Rectangle,
    Ellipse
};

void DrawWith(Operation operation, const ShadowDescriptor& shadow, juce::Graphics& g, const juce::Path& path,
              bool inner)
{
    switch (operation)
    {
    case Operation::Path: DrawShadowForPath(shadow, g, path, inner); break;
    case Operation::Rectangle: DrawShadowForRectangle(shadow, g, path.getBounds(), inner); break;
    case Operation::Ellipse: DrawShadowForEllipse(shadow, g, path.getBounds(), inner); break;
    }
}

struct SideCase
{
    const char* name;
    Operation operation;
    bool inner;
};

class ShadowStaysOnItsSide : public testing::TestWithParam<SideCase>
{
};

TEST_P(ShadowStaysOnItsSide, OverRandomShapes)
{
    juce::Random random(1234);
    const SideCase c = GetParam();
    for (int round = 0; round < 25; ++round)
    {
        juce::Path shape = RandomShape(random);
        if (c.operation == Operation::Rectangle)
        {
            juce::Path box;
            box.addRectangle(shape.getBounds().toNearestInt().toFloat());
            shape = box;
        }
        else if (c.operation == Operation::Ellipse)
        {
            juce::Path ellipse;
            ellipse.addEllipse(shape.getBounds());
            shape = ellipse;
        }
        const ShadowDescriptor shadow{juce::Colours::black, 1 + random.nextInt(12),
                                      {random.nextInt(13) - 6, random.nextInt(13) - 6}};
        const juce::Image image =
            RenderOnBackground([&](juce::Graphics& g) { DrawWith(c.operation, shadow, g, shape, c.inner); });
        const juce::Image coverage = Coverage(shape);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const int covered = coverage.getPixelAt(x, y).getAlpha();
                const bool protectedPixel = c.inner ? covered == 0 : covered == 255;
                if (protectedPixel)
                    ASSERT_EQ(image.getPixelAt(x, y), kBackground) << "round " << round << " at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShadowStaysOnItsSide,
                         testing::Values(SideCase{"PathOuter", Operation::Path, false},
                                         SideCase{"PathInner", Operation::Path, true},
                                         SideCase{"RectangleOuter", Operation::Rectangle, false},
                                         SideCase{"RectangleInner", Operation::Rectangle, true},
                                         SideCase{"EllipseOuter", Operation::Ellipse, false},
                                         SideCase{"EllipseInner", Operation::Ellipse, true}),
                         [](const auto& info) { return std::string(info.param.name); });

int AlphaAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha();
}

TEST(RectangleShadow, OuterBandRingsTheShrunkCore)
{
    // 10 by 10 at (30, 30), R = 4: core (32, 32, 6, 6), band 6 pixels wide around it.
    const juce::Image image = Render(kSize, kSize, [](juce::Graphics& g) {
        DrawShadowForRectangle(kBlack, g, {30.f, 30.f, 10.f, 10.f}, false);
    });
    EXPECT_EQ(AlphaAt(image, 35, 35), 0) << "the shape itself stays clear";
    EXPECT_GT(AlphaAt(image, 29, 35), AlphaAt(image, 28, 35));
    EXPECT_GT(AlphaAt(image, 28, 35), AlphaAt(image, 27, 35));
    EXPECT_GT(AlphaAt(image, 29, 35), 40);
    EXPECT_LE(AlphaAt(image, 26, 35), 3);
    EXPECT_EQ(AlphaAt(image, 25, 35), 0);
    EXPECT_EQ(AlphaAt(image, 44, 35), 0);
    EXPECT_EQ(AlphaAt(image, 35, 44), 0);
}

TEST(RectangleShadow, InnerOffsetLeavesASolidStripAtTheEdge)
{
    const auto draw = [](juce::Point<int> offset) {
        return Render(kSize, kSize, [&](juce::Graphics& g) {
            DrawShadowForRectangle({juce::Colours::black, 4, offset}, g, {20.f, 20.f, 40.f, 40.f}, true);
        });
    };
    const juce::Image shifted = draw({4, 0});
    EXPECT_EQ(AlphaAt(shifted, 20, 40), 255);
    EXPECT_EQ(AlphaAt(shifted, 21, 40), 255);
    EXPECT_LT(AlphaAt(shifted, 25, 40), 255);
    EXPECT_EQ(AlphaAt(shifted, 40, 40), 0);
    const juce::Image centred = draw({});
    EXPECT_LT(AlphaAt(centred, 20, 40), 255) << "no solid part without offset";
    EXPECT_EQ(AlphaAt(centred, 40, 40), 0);
    EXPECT_EQ(AlphaAt(centred, 19, 40), 0) << "nothing outside";
}

TEST(EllipseShadow, CircleFiguresOfRadiusFour)
{
    // A circle of diameter 20 centred at (40, 40).
    const juce::Rectangle<float> circle(30.f, 30.f, 20.f, 20.f);
    const juce::Image outer =
        Render(kSize, kSize, [&](juce::Graphics& g) { DrawShadowForEllipse(kBlack, g, circle, false); });
    // Gradient radius 14 around the centre, solid to 8 (hidden by the circle), fading out at 14.
    EXPECT_GT(AlphaAt(outer, 40, 29), AlphaAt(outer, 40, 27));
    EXPECT_GT(AlphaAt(outer, 40, 27), 0);
    EXPECT_LE(AlphaAt(outer, 40, 26), 3);
    EXPECT_EQ(AlphaAt(outer, 40, 24), 0);
    EXPECT_EQ(AlphaAt(outer, 40, 40), 0);

    const juce::Image inner =
        Render(kSize, kSize, [&](juce::Graphics& g) { DrawShadowForEllipse(kBlack, g, circle, true); });
    // Reference radius 12: clear to 6 from the centre, rising towards the edge.
    EXPECT_EQ(AlphaAt(inner, 40, 40), 0);
    EXPECT_EQ(AlphaAt(inner, 40, 35), 0);
    EXPECT_GT(AlphaAt(inner, 40, 31), AlphaAt(inner, 40, 33));
    EXPECT_GT(AlphaAt(inner, 40, 33), 0);
    EXPECT_EQ(AlphaAt(inner, 40, 28), 0);
}

bool IsBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

TEST(PathShadow, NothingForThinAreasFarShapesAndLoneMoves)
{
    juce::Path far;
    far.addRectangle(1.0e12f, 1.0e12f, 50.f, 50.f);
    juce::Path onlyMove;
    onlyMove.startNewSubPath(40.f, 40.f);
    const juce::Image image = Render(kSize, kSize, [&](juce::Graphics& g) {
        DrawShadowForPath(kBlack, g, far, false);
        DrawShadowForPath(kBlack, g, far, true);
        DrawShadowForPath(kBlack, g, onlyMove, false);
        DrawShadowForPath(kBlack, g, onlyMove, true);
        // A clip 2 pixels wide leaves an area too thin to blur.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, 0, 2, 100);
        juce::Path thin;
        thin.addRectangle(-100.f, 0.f, 50.f, 50.f);
        DrawShadowForPath({juce::Colours::black, 0, {}}, g, thin, false);
    });
    EXPECT_TRUE(IsBlank(image));
}

TEST(PathShadow, RadiusOneBlursLikeTwoAndHugeRadiiAreBounded)
{
    juce::Path square;
    square.addRectangle(30.f, 30.f, 20.f, 20.f);
    const auto draw = [&](int radius) {
        return Render(kSize, kSize, [&](juce::Graphics& g) {
            DrawShadowForPath({juce::Colours::black, radius, {}}, g, square, false);
        });
    };
    const juce::Image one = draw(1);
    const juce::Image two = draw(2);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(one.getPixelAt(x, y), two.getPixelAt(x, y));
    EXPECT_GT(AlphaAt(two, 29, 40), 0);

    const juce::Image huge = draw(1'000'000'000);
    EXPECT_GT(AlphaAt(huge, 10, 40), 0) << "blurred with the largest radius";
    EXPECT_EQ(AlphaAt(huge, 40, 40), 0);
}

TEST(PathShadow, OffsetMovesTheShadow)
{
    juce::Path square;
    square.addRectangle(20.f, 20.f, 20.f, 20.f);
    const juce::Image image = Render(kSize, kSize, [&](juce::Graphics& g) {
        DrawShadowForPath({juce::Colours::black, 3, {10, 10}}, g, square, false);
    });
    EXPECT_GT(AlphaAt(image, 45, 45), 200);
    EXPECT_EQ(AlphaAt(image, 15, 15), 0);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
