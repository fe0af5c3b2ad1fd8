// What a smart component does with a real display: its image with OpenGL content read back, the
// space below it on screen, the cursor put back after an unbounded drag.
#include "GLTestWindow.h"

#include "jucequorvellib/DeclarativeUI/gui/GuiFixture.h"
#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using namespace juce::gl;
using DeclarativeUI::QuorvelContext;

bool HasDisplay()
{
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// A widget that fills its viewport with OpenGL.
class GLFilledWidget : public SmartComponent
{
public:
    explicit GLFilledWidget(juce::Colour colour) : SmartComponent("gl"), mColour(colour) { mUsesOpenGLRendering = true; }

    void RenderOpenGLWithinParentContext() override
    {
        glColor4f(mColour.getFloatRed(), mColour.getFloatGreen(), mColour.getFloatBlue(), mColour.getFloatAlpha());
        glBegin(GL_QUADS);
        glVertex2f(-1.f, -1.f);
        glVertex2f(1.f, -1.f);
        glVertex2f(1.f, 1.f);
        glVertex2f(-1.f, 1.f);
        glEnd();
    }

private:
    juce::Colour mColour;
};

template <class T, class... Args>
T& AddChild(SmartComponent& parent, juce::Rectangle<int> bounds, Args&&... args)
{
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *child;
    child->setBounds(bounds);
    parent.addAndMakeVisible(*child);
    parent.AddNamedChild(std::move(child));
    return ref;
}

// A blue root with a frame holding a green widget, and a red corner box drawn by software. The
// widget is drawn through OpenGL or, for the reference, painted in software.
struct Tree
{
    SmartComponent root{"root"};
    SmartComponent* frame = nullptr;
    SmartComponent* widget = nullptr;

    explicit Tree(bool throughOpenGL)
    {
        root.setBounds(0, 0, 120, 90);
        root.setVisible(true);
        root.GetBackground().SetColour(juce::Colour(0xff2040c0));
        frame = &AddChild<SmartComponent>(root, {10, 12, 70, 60}, "frame");
        auto& corner = AddChild<SmartComponent>(root, {90, 5, 20, 20}, "corner");
        corner.GetBackground().SetColour(juce::Colour(0xffd02020));
        const juce::Colour green(0xff20c040);
        if (throughOpenGL)
            widget = &AddChild<GLFilledWidget>(*frame, {6, 8, 40, 30}, green);
        else
        {
            widget = &AddChild<SmartComponent>(*frame, {6, 8, 40, 30}, "gl");
            widget->GetBackground().SetColour(green);
        }
    }
};

int CountDifferentPixels(const juce::Image& a, const juce::Image& b, int tolerance)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            if (std::abs(p.getRed() - q.getRed()) > tolerance || std::abs(p.getGreen() - q.getGreen()) > tolerance ||
                std::abs(p.getBlue() - q.getBlue()) > tolerance || std::abs(p.getAlpha() - q.getAlpha()) > tolerance)
                ++different;
        }
    return different;
}

TEST(SmartComponentOnScreen, RenderToImageReadsTheOpenGLChildBackEqualToTheSoftwarePaint)
{
    GLTestWindow window(200, 160);
    HARLOWE_REQUIRE_GL(window);
    Tree software(false);
    const juce::Image reference = PaintToImage(software.root);

    Tree tree(true);
    QuorvelContext context;
    context.mRootComponent = &tree.root;
    context.mOpenGLContext = &window.GetContext();
    tree.root.SetRenderContext(&context);
    tree.frame->InitRenderContext();
    tree.widget->InitRenderContext();
    ASSERT_TRUE(context.mUsesOpenGL);

    // The software paint alone leaves the widget's area to OpenGL.
    const juce::Image withoutOpenGL = PaintToImage(tree.root);
    EXPECT_EQ(withoutOpenGL.getPixelAt(30, 40).getAlpha(), 0);

    const juce::Image image = tree.root.RenderToImage();
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getBounds(), reference.getBounds());
    EXPECT_EQ(image.getPixelAt(30, 40).getARGB(), 0xff20c040u) << "the OpenGL-drawn widget";
    EXPECT_EQ(image.getPixelAt(100, 15).getARGB(), 0xffd02020u) << "the software-drawn box";
    EXPECT_EQ(image.getPixelAt(5, 80).getARGB(), 0xff2040c0u) << "the root";
    EXPECT_LE(CountDifferentPixels(image, reference, 8), 2 * (40 + 30)) << "at most the widget's edge pixels differ";
}

TEST(SmartComponentOnScreen, RenderToImageWithoutOpenGLIsTheSnapshot)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    Tree tree(false);
    const juce::Image image = tree.root.RenderToImage();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(CountDifferentPixels(image, PaintToImage(tree.root), 0), 0);
}

TEST(SmartComponentOnScreen, SpaceBelowIsTheDisplaysUserAreaLessTheComponentsY)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    SmartComponent popup("popup");
    popup.setBounds(40, 100, 50, 50);
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint({40, 100});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(popup.GetSpaceBelowOnScreen(), display->userArea.getHeight() - 100);
    EXPECT_GT(popup.GetSpaceBelowOnScreen(), 0);
    EXPECT_LT(popup.GetSpaceBelowOnScreen(), 2147483647);
    popup.removeFromDesktop();
}

juce::Point<int> ScreenPosition()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

TEST(SmartComponentOnScreen, AnUnboundedDragPutsTheCursorBackWhereThePressWas)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    SmartComponent window("window");
    window.setBounds(200, 150, 300, 200);
    auto& knob = AddChild<SmartComponent>(window, {50, 40, 60, 60}, "knob");
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    PumpMessages(50);

    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent press(source, {10.f, 20.f}, {}, 0.f, 0.f, 0.f, 0.f, 0.f, &knob, &knob,
                                 juce::Time::getCurrentTime(), {10.f, 20.f}, juce::Time::getCurrentTime(), 1, false);
    source.enableUnboundedMouseMovement(true);
    source.setScreenPosition({600.f, 500.f});
    PumpMessages(20);

    knob.RestoreMousePosition(press, {}, false);
    PumpMessages(20);
    EXPECT_FALSE(source.isUnboundedMouseMovementEnabled());
    EXPECT_EQ(ScreenPosition(), juce::Point<int>(200 + 50 + 10, 150 + 40 + 20)) << "the press, on screen";

    knob.RestoreMousePosition(press, {333, 222}, true);
    PumpMessages(20);
    EXPECT_EQ(ScreenPosition(), juce::Point<int>(333, 222)) << "the given point";
    window.removeFromDesktop();
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
