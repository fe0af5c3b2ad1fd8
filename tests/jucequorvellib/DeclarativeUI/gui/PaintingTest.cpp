#include "GuiFixture.h"

#include "jucequorvellib/src/graphics/ComponentFXStack.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

constexpr juce::uint32 kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// A widget that paints the disabled overlay after its content, as widgets do.
class Widget : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintContent(juce::Graphics& g) override
    {
        SmartComponent::PaintContent(g);
        PaintDisabledOverlay(g);
    }
};

std::unique_ptr<Widget> MakeWidget(const std::string& name, juce::Rectangle<int> bounds, juce::uint32 background)
{
    auto w = std::make_unique<Widget>(name);
    w->setBounds(bounds);
    w->GetBackground().SetColour(juce::Colour(background));
    w->setVisible(true);
    return w;
}

TEST(StateLooks, HoverAndDisabledDrawablesAndTheOverlay)
{
    juce::Component root;
    root.setSize(40, 40);
    auto w = MakeWidget("w", {0, 0, 40, 40}, kWhite);
    root.addChildComponent(*w);
    w->mHoverDrawable.GetBackground().SetColour(juce::Colour(kGreen));

    EXPECT_EQ(PaintToImage(root).getPixelAt(20, 20).getARGB(), kWhite);
    w->SetForcedHover(true);
    EXPECT_EQ(PaintToImage(root).getPixelAt(20, 20).getARGB(), kGreen);
    w->SetForcedHover(false);

    root.setEnabled(false);
    // White under dark grey 0x555555 at alpha 0xd4.
    const float a = 0xd4 / 255.f;
    const auto expected = juce::Colour::fromFloatRGBA((0x55 / 255.f) * a + (1 - a), (0x55 / 255.f) * a + (1 - a),
                                                      (0x55 / 255.f) * a + (1 - a), 1.f);
    EXPECT_TRUE(Near(PaintToImage(root).getPixelAt(20, 20), expected, 2)) << PaintToImage(root).getPixelAt(20, 20).toString();
    w->mDisabledDrawable.GetBackground().SetColour(juce::Colour(kBlue));
    w->mDisabledColour = juce::Colour(0x00ffffffu);
    EXPECT_EQ(PaintToImage(root).getPixelAt(20, 20).getARGB(), kBlue);
}

TEST(ExcludedRegion, LeavesOutTheRightHalfOfTheOwnPaintingButNotTheChildren)
{
    auto panel = MakeWidget("panel", {0, 0, 100, 40}, kRed);
    panel->mExcludedRegion = {0.5f, 0.f, 0.5f, 1.f};
    auto child = MakeWidget("child", {60, 10, 20, 20}, kBlue);
    panel->addChildComponent(*child);
    const juce::Image image = PaintToImage(*panel);
    EXPECT_EQ(image.getPixelAt(25, 5).getARGB(), kRed);
    EXPECT_EQ(image.getPixelAt(75, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(70, 20).getARGB(), kBlue);
}

TEST(BackgroundImage, AnSvgIsFittedCentredInTheTextColour)
{
    Quorvel::test::TempFolder folder;
    const auto svg = folder.WriteText("square.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                                    R"(<rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)");
    auto w = MakeWidget("icon", {0, 0, 100, 50}, 0);
    w->SetTextColour(juce::Colour(kBlue));
    ASSERT_TRUE(w->SetImageAttribute("bg-image", svg.string(), true));
    const juce::Image image = PaintToImage(*w);
    EXPECT_EQ(image.getPixelAt(50, 25).getARGB(), kBlue);
    EXPECT_EQ(image.getPixelAt(30, 25).getARGB(), kBlue);
    EXPECT_EQ(image.getPixelAt(20, 25).getAlpha(), 0) << "a square fitted into 100 x 50 spans x 25 to 75";
}

TEST(PaintingBounds, RatiosAndEffectsWidenTheBounds)
{
    SmartComponent c("c");
    c.setBounds(10, 20, 100, 50);
    c.mPaintingBoundsRatios = {-0.1, -0.1, 1.2, 1.2};
    EXPECT_EQ(c.GetPaintingBounds(), juce::Rectangle<int>(0, 15, 120, 60));

    c.mPaintingBoundsRatios = {0, 0, 0, 0};
    ShadowEffect shadow;
    shadow.enabled = true;
    shadow.colour = juce::Colours::black;
    shadow.radius = 6.f;
    shadow.offset = {4, 4};
    c.mFXStack = std::make_unique<ComponentFXStack>();
    c.mFXStack->Add(std::make_unique<ComponentDropShadow>(c, 0, shadow));
    const auto bounds = c.GetPaintingBounds();
    EXPECT_TRUE(bounds.contains(c.getBounds()));
    EXPECT_GT(bounds.getRight(), c.getRight());
}

// The fixture of the dirty-rectangle property: children with drop shadows outside their bounds,
// a child whose children are clipped to its rounded outline, a child with an excluded region.
class DirtyRectangles : public testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = MakeWidget("root", {0, 0, 160, 120}, 0xff303040);
        ShadowEffect shadow;
        shadow.enabled = true;
        shadow.colour = juce::Colour(0xc0000000);
        shadow.radius = 8.f;
        shadow.offset = {5, 6};
        for (int i = 0; i < 3; ++i)
        {
            auto card = MakeWidget("card" + std::to_string(i), {12 + 48 * i, 14, 36, 30}, 0xffd0d0e0);
            card->mFXStack = std::make_unique<ComponentFXStack>();
            card->mFXStack->Add(std::make_unique<ComponentDropShadow>(*card, 0, shadow));
            mRoot->addChildComponent(*card);
            mRoot->AddNamedChild(std::move(card));
        }
        auto clipper = MakeWidget("clipper", {20, 60, 60, 46}, 0xff406080);
        clipper->SetRoundedCorners(15);
        clipper->SetCornerSize(14.f);
        clipper->SetClipChildren(true, false);
        auto inside = MakeWidget("inside", {-10, 20, 50, 40}, 0xfff0a000);
        clipper->addChildComponent(*inside);
        clipper->AddNamedChild(std::move(inside));
        mRoot->addChildComponent(*clipper);
        mRoot->AddNamedChild(std::move(clipper));

        auto excluded = MakeWidget("excluded", {96, 62, 50, 44}, 0xff80ff80);
        excluded->mExcludedRegion = {0.25f, 0.25f, 0.5f, 0.5f};
        auto dot = MakeWidget("dot", {20, 18, 10, 10}, 0xffff00ff);
        excluded->addChildComponent(*dot);
        excluded->AddNamedChild(std::move(dot));
        mRoot->addChildComponent(*excluded);
        mRoot->AddNamedChild(std::move(excluded));
    }

    std::unique_ptr<Widget> mRoot;
};

TEST_F(DirtyRectangles, AnyDirtyRectanglePaintsTheCropOfTheFullPaint)
{
    const juce::Image full = PaintToImage(*mRoot);
    // The shadows are really drawn outside the cards.
    EXPECT_NE(full.getPixelAt(12 + 36 + 3, 30).getARGB(), juce::Colour(0xff303040).getARGB());
    std::mt19937 random(36);
    for (int trial = 0; trial < 60; ++trial)
    {
        std::uniform_int_distribution<int> x(0, 159), y(0, 119);
        const int x0 = x(random), y0 = y(random);
        const int w = std::uniform_int_distribution<int>(1, 160 - x0)(random);
        const int h = std::uniform_int_distribution<int>(1, 120 - y0)(random);
        const juce::Rectangle<int> dirty(x0, y0, w, h);
        const juce::Image part = PaintToImage(*mRoot, dirty);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                if (!Near(part.getPixelAt(px, py), full.getPixelAt(x0 + px, y0 + py), 2))
                    FAIL() << "dirty " << dirty.toString() << " differs at " << x0 + px << "," << y0 + py << ": "
                           << part.getPixelAt(px, py).toString() << " instead of "
                           << full.getPixelAt(x0 + px, y0 + py).toString();
    }
}

TEST_F(DirtyRectangles, ClippedChildrenStayInsideTheRoundedOutline)
{
    const juce::Image full = PaintToImage(*mRoot);
    // The orange child pokes out to the left of the clipper and below it: both parts are clipped.
    EXPECT_EQ(full.getPixelAt(15, 90).getARGB(), juce::Colour(0xff303040).getARGB());
    EXPECT_EQ(full.getPixelAt(35, 90).getARGB(), juce::Colour(0xfff0a000).getARGB());
    // The clipper's own rounded corner is not the child's colour.
    EXPECT_NE(full.getPixelAt(21, 104).getARGB(), juce::Colour(0xfff0a000).getARGB());
}

TEST(Snapshot, APaintInSnapshotModeDrawsTheImageStretched)
{
    auto w = MakeWidget("w", {0, 0, 20, 20}, kRed);
    juce::Image still(juce::Image::ARGB, 2, 2, true);
    still.clear(still.getBounds(), juce::Colour(kGreen));
    w->mSnapshotImage = still;
    w->SetSnapshotMode(true, false);
    EXPECT_EQ(PaintToImage(*w).getPixelAt(10, 10).getARGB(), kGreen);
    w->SetSnapshotMode(false, true);
    EXPECT_EQ(PaintToImage(*w).getPixelAt(10, 10).getARGB(), kRed);
    EXPECT_FALSE(w->GetSnapshotImage().isValid()) << "painting the content itself releases the snapshot";
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
