#include "GuiFixture.h"

#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"

#include <gtest/gtest.h>

#include <climits>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

TEST(RenderContext, ViewportsRoundOutwardsAndClipsIntersect)
{
    QuorvelContext context;
    context.mPixelScale = 1.5f;
    context.PushClipAndViewport({1, 1}, {11, 7});
    EXPECT_EQ(context.GetCurrentViewport(), juce::Rectangle<int>::leftTopRightBottom(1, 1, 18, 12));
    EXPECT_EQ(context.GetCurrentClip(), context.GetCurrentViewport());

    context.PushClipAndViewport({10, 6}, {20, 20});
    EXPECT_EQ(context.GetCurrentClip(), juce::Rectangle<int>::leftTopRightBottom(15, 9, 18, 12));
    context.PushClipAndViewport({100, 100}, {5, 5});
    EXPECT_EQ(context.GetCurrentClip(), juce::Rectangle<int>()) << "disjoint rectangles leave nothing to draw";
    context.PopClipAndViewport();
    context.PopClipAndViewport();
    EXPECT_EQ(context.GetCurrentClip(), juce::Rectangle<int>::leftTopRightBottom(1, 1, 18, 12));
}

TEST(RenderContext, ComponentsReachItThroughTheirDrawablesAndScale)
{
    QuorvelContext context;
    context.SetScale(2.f);
    SmartComponent root("root");
    SmartComponent child("child");
    root.addAndMakeVisible(child);
    root.SetRenderContext(&context);
    child.InitRenderContext();
    EXPECT_EQ(child.GetRenderContext(), &context);
    EXPECT_FLOAT_EQ(child.GetScale(), 2.f);
    EXPECT_FLOAT_EQ(child.GetTextPart().GetRenderScale(), 2.f);
    child.setBounds(1, 2, 3, 4);
    EXPECT_EQ(child.GetScaledBounds(), juce::Rectangle<int>(2, 4, 6, 8));

    // A plain drawable context is not a component tree's.
    DrawableRenderContext plain{3.f};
    child.SetRenderContext(&plain);
    EXPECT_EQ(child.GetRenderContext(), nullptr);
}

TEST(RenderContext, AncestorsLeaveOutTheAreasDrawnThroughOpenGL)
{
    QuorvelContext context;
    SmartComponent root("root"), frame("frame"), gl("gl");
    root.setBounds(0, 0, 40, 40);
    root.GetBackground().SetColour(juce::Colour(0xffff0000));
    root.addAndMakeVisible(frame);
    frame.setBounds(10, 10, 20, 20);
    frame.addAndMakeVisible(gl);
    gl.setBounds(5, 5, 10, 10);
    gl.mUsesOpenGLRendering = true;
    root.SetRenderContext(&context);
    frame.InitRenderContext();
    gl.InitRenderContext();
    EXPECT_TRUE(context.mUsesOpenGL);
    const juce::Image image = JuceQuorvelLib::test::PaintToImage(root);
    EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 0) << "the OpenGL rendering shows through";
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xffff0000u);
}

TEST(RenderContext, WithoutADisplayThereIsNoSnapshotAndNoScreenBelow)
{
    if (!juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "a display is present";
    SmartComponent c("c");
    c.setSize(10, 10);
    EXPECT_FALSE(c.RenderToImage().isValid());
    EXPECT_EQ(c.GetSpaceBelowOnScreen(), INT_MAX);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
