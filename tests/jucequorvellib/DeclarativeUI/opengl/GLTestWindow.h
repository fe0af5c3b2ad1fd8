#pragma once

// A window with a bare OpenGL context (JUCE's default version: compatibility profile; a stencil
// buffer requested) that runs test code on its render thread and reads the pixels back.
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::JuceQuorvelLib::test {

// Runs the message loop (X events included) until `done` answers true or `ms` ran out.
template <class Done>
bool PumpMessagesUntil(Done&& done, int ms)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        for (int k = 0; k < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++k)
        {
        }
        if (done())
            return true;
        juce::Thread::sleep(2);
    }
    return done();
}

inline void PumpMessages(int ms)
{
    PumpMessagesUntil([] { return false; }, ms);
}

class GLTestWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    GLTestWindow(int width, int height)
    {
        setOpaque(true);
        setBounds(20, 20, width, height);
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
        mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        mContext.setContinuousRepainting(false);
        mContext.attachTo(*this);
        PumpMessagesUntil([this] { return mCreated.load(); }, 10000);
    }

    ~GLTestWindow() override
    {
        mContext.detach();
        if (isOnDesktop())
            removeFromDesktop();
    }

    bool IsReady() const { return mCreated; }
    juce::OpenGLContext& GetContext() { return mContext; }

    // Runs `f` on the render thread with the context current, and waits for it.
    void Run(const std::function<void()>& f)
    {
        mContext.executeOnGLThread([&f](juce::OpenGLContext&) { f(); }, true);
    }

    // On the render thread: clears to opaque black and sets a pixel projection with y down.
    void ResetTarget()
    {
        using namespace juce::gl;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_TEXTURE_2D);
        glUseProgram(0);
        glViewport(0, 0, getWidth(), getHeight());
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, getWidth(), getHeight(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
    }

    // On the render thread: the colour at (x, y) of the current target, y counted from the top.
    juce::Colour PixelAt(int x, int y, int targetHeight = -1)
    {
        using namespace juce::gl;
        const int h = targetHeight < 0 ? getHeight() : targetHeight;
        std::uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return juce::Colour(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

private:
    void newOpenGLContextCreated() override { mCreated = true; }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::OpenGLContext mContext;
    std::atomic<bool> mCreated{false};
};

// Skips the test without a display or an OpenGL context.
#define HARLOWE_REQUIRE_GL(window)                                                                                     \
    if (!(window).IsReady())                                                                                           \
    GTEST_SKIP() << "no X display or no OpenGL context"

} // namespace Quorvel::JuceQuorvelLib::test
