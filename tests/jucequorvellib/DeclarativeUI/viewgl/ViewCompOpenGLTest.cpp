// The root view with its OpenGL context on a real display: frames draw the OpenGL widgets of the
// tree and set the frame-rendered flag, "SetOpenGLRendering" stops and restarts them, the context
// comes and goes with the view, and the frame clock follows the rate.
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"
#include "jucequorvellib/src/graphics/OpenGLWindowEvents.h"
#include "jucequorvellib/DeclarativeUI/viewgl/FrameSettling.h"
#include "support/MessagePump.h"
#include "support/X11TestWindow.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {
namespace {

using namespace juce::gl;

// A widget drawn through OpenGL: it fills its viewport and counts its frames.
class GLWidget : public SmartComponent
{
public:
    GLWidget() : SmartComponent("GLWidget") { mUsesOpenGLRendering = true; }
    void RenderOpenGLWithinParentContext() override
    {
        glClearColor(0.9f, 0.2f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++mFrames;
    }
    std::atomic<int> mFrames{0};
};

class Background : public IOpenGLBackground
{
public:
    void DrawOpenGLBackground() override { ++mFrames; }
    std::atomic<int> mFrames{0};
};

// Pumps the message loop until `done` or the time is up; repaints the view between slices so
// frames keep coming while the test waits for them.
bool PumpUntil(BaseView& view, const std::function<bool()>& done, int ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        view.repaint();
        test::PumpMessagesFor(std::chrono::milliseconds(20));
    }
    return true;
}

class ViewCompOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::EnsureTestDisplay())
            GTEST_SKIP() << "no X11 display and no Xvfb";
        mRoot = std::make_unique<ViewComp>("Root");
        mRoot->setSize(320, 200);
        mView = std::make_unique<BaseView>(nullptr, mRoot.get(), true);
        mView->setSize(320, 200);
        mRoot->SetBaseView(mView.get());
        auto widget = std::make_unique<GLWidget>();
        mWidget = widget.get();
        mRoot->addAndMakeVisible(widget.get());
        widget->InitRenderContext();
        widget->setBounds(20, 20, 100, 80);
        mRoot->AddNamedChild(std::move(widget));
        mView->addToDesktop(0);
        mView->setVisible(true);
        test::PumpMessagesFor(std::chrono::milliseconds(50));
    }
    void TearDown() override
    {
        if (mRoot != nullptr)
            mRoot->ReleaseOpenGLContext();
        if (mView != nullptr && mView->isOnDesktop())
            mView->removeFromDesktop();
        mRoot.reset();
        mView.reset();
    }

    // Attaches the context; false when the display offers no usable OpenGL (the test skips).
    bool Attach()
    {
        mRoot->InitRenderContext();
        return mRoot->GetOpenGLContext() != nullptr;
    }

    std::unique_ptr<ViewComp> mRoot;
    std::unique_ptr<BaseView> mView;
    GLWidget* mWidget = nullptr;
};

TEST_F(ViewCompOpenGL, FramesDrawTheOpenGLWidgetsAndSetTheFlag)
{
    EXPECT_TRUE(mView->IsAwaitingFirstFrame());
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    EXPECT_GT(mView->GetOpenGLVersion().substr(0, 1), "1") << mView->GetOpenGLVersion();
    EXPECT_EQ(mRoot->GetTreeRenderContext().mOpenGLContext, mRoot->GetOpenGLContext());
    ASSERT_TRUE(PumpUntil(*mView, [&] { return mRoot->IsFrameRendered() && mWidget->mFrames > 0; }));
    EXPECT_FALSE(mView->IsAwaitingFirstFrame());
    EXPECT_GT(mRoot->GetRenderedFrameCount(), 0u);
}

TEST_F(ViewCompOpenGL, SetOpenGLRenderingOneStopsTheWidgetsAndZeroRestartsThem)
{
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    ASSERT_TRUE(PumpUntil(*mView, [&] { return mWidget->mFrames > 0; }));
    const auto& slot = *mRoot->FindSlot<void(int)>("SetOpenGLRendering");
    slot(1);
    // Let a frame that was under way finish, then count.
    PumpUntil(*mView, [] { return false; }, 200);
    const int stopped = mWidget->mFrames;
    PumpUntil(*mView, [] { return false; }, 300);
    EXPECT_EQ(mWidget->mFrames, stopped);
    slot(0);
    EXPECT_TRUE(PumpUntil(*mView, [&] { return mWidget->mFrames > stopped; }));
}

TEST_F(ViewCompOpenGL, TheContextCanBeReattachedAgainAndAgain)
{
    for (int round = 0; round < 3; ++round)
    {
        if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
        const int before = mWidget->mFrames;
        ASSERT_TRUE(PumpUntil(*mView, [&] { return mRoot->IsFrameRendered() && mWidget->mFrames > before; }))
            << "round " << round;
        mRoot->ReleaseOpenGLContext();
        // The context closed: no frame is rendered any more.
        EXPECT_FALSE(mRoot->IsFrameRendered()) << "round " << round;
        EXPECT_EQ(mRoot->GetOpenGLContext(), nullptr);
        EXPECT_EQ(mRoot->GetTreeRenderContext().mOpenGLContext, nullptr);
    }
}

TEST_F(ViewCompOpenGL, TheFrameClockRunsOnlyWithABackgroundAndARate)
{
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    EXPECT_FALSE(mRoot->IsFrameClockRunning());
    Background background;
    mRoot->SetOpenGLBackground(&background);
    EXPECT_TRUE(mRoot->IsFrameClockRunning());
    // The clock alone brings frames, with the background drawn first.
    test::PumpMessagesFor(std::chrono::milliseconds(300));
    EXPECT_GT(background.mFrames, 0);
    mRoot->SetFrameRate(0);
    EXPECT_FALSE(mRoot->IsFrameClockRunning());
    mRoot->SetFrameRate(3);
    EXPECT_TRUE(mRoot->IsFrameClockRunning());
    EXPECT_EQ(mRoot->GetFramePeriodMs(), 333);
    mRoot->SetOpenGLBackground(nullptr);
    EXPECT_FALSE(mRoot->IsFrameClockRunning());
}

TEST_F(ViewCompOpenGL, AnIdleViewWithoutABackgroundDrawsNoFrameOnceSettled)
{
    auto records = std::make_shared<FrameStatisticsRing>();
    mRoot->SetPerformanceManager(records);
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    ASSERT_TRUE(PumpUntil(*mView, [&] { return mRoot->IsFrameRendered(); }));
    // The first picture and the window system's exposures of the new windows are the first
    // render; once they stop nothing may ask for a frame: no clock, no repaint, no retried frame.
    ASSERT_TRUE(test::PumpUntilFramesSettle([&] { return mRoot->GetRenderedFrameCount(); },
                                            std::chrono::milliseconds(300), std::chrono::seconds(5)));
    records->Drain();
    const int widgetFrames = mWidget->mFrames;
    // The wake the attach sends is ignored by the window: it draws nothing either.
    ASSERT_NE(mView->getPeer(), nullptr);
    EXPECT_TRUE(WakeWindowEventLoop(reinterpret_cast<unsigned long>(mView->getPeer()->getNativeHandle())));
    test::PumpMessagesFor(std::chrono::milliseconds(800));
    EXPECT_EQ(records->Size(), 0u);
    EXPECT_EQ(mWidget->mFrames, widgetFrames);
    EXPECT_FALSE(mRoot->IsFrameClockRunning());
}

TEST_F(ViewCompOpenGL, EveryFrameReportsItsStatisticsToThePerformanceManager)
{
    const auto start = std::chrono::steady_clock::now();
    auto records = std::make_shared<FrameStatisticsRing>(start);
    mRoot->SetPerformanceManager(records);
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    ASSERT_TRUE(PumpUntil(*mView, [&] { return mWidget->mFrames >= 3 && records->Size() >= 3; }));
    const auto painted = records->GetFirstPaintSeconds();
    ASSERT_TRUE(painted.has_value());
    EXPECT_GT(*painted, 0.0);
    EXPECT_LT(*painted, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    std::vector<FrameStatistics> frames = records->Drain();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].frame, 1u);
    EXPECT_EQ(frames[0].intervalMs, 0.0);
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].frame, frames[i - 1].frame + 1);
        EXPECT_GT(frames[i].intervalMs, 0.0);
        EXPECT_GE(frames[i].end, frames[i - 1].end);
    }
    for (const FrameStatistics& frame : frames)
    {
        EXPECT_TRUE(frame.HasPaint());
        EXPECT_GE(frame.frameMs, frame.treeMs);
    }

    // With tree rendering off the frames still come and report that they painted nothing.
    (*mRoot->FindSlot<void(int)>("SetOpenGLRendering"))(1);
    PumpUntil(*mView, [] { return false; }, 200);
    records->Drain();
    ASSERT_TRUE(PumpUntil(*mView, [&] { return records->Size() >= 2; }));
    for (const FrameStatistics& frame : records->Drain())
        EXPECT_FALSE(frame.HasPaint()) << frame.frame;

    // A context made without a manager reports nothing.
    mRoot->SetPerformanceManager(nullptr);
    (*mRoot->FindSlot<void(int)>("SetOpenGLRendering"))(0);
    ASSERT_TRUE(Attach());
    const int before = mWidget->mFrames;
    ASSERT_TRUE(PumpUntil(*mView, [&] { return mWidget->mFrames > before + 2; }));
    EXPECT_EQ(records->Size(), 0u);
}

TEST_F(ViewCompOpenGL, MultisamplingIsAppliedWhileAttached)
{
    if (!Attach())
        GTEST_SKIP() << "no OpenGL context on this display";
    mRoot->SetMultisampling(true);
    mRoot->ApplyPixelFormat();
    ASSERT_NE(mRoot->GetOpenGLContext(), nullptr);
    EXPECT_TRUE(mRoot->GetOpenGLContext()->isAttached());
    const int before = mWidget->mFrames;
    EXPECT_TRUE(PumpUntil(*mView, [&] { return mWidget->mFrames > before; }));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
