#pragma once

#include "jucequorvellib/src/graphics/IDrawable.h"
#include "jucequorvellib/src/graphics/OpenGLGraphicalUtility.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The render context of one component tree: created by the editor's root view, reached by every
// component through its main drawable. It carries the render scales, and for an OpenGL rendering
// of the tree the transform, the scissor and viewport stacks, the shader programs and the
// read-back image. The OpenGL parts run on the rendering thread with the context current.
class QuorvelContext : public DrawableRenderContext, public OpenGLGraphicalUtility::IRenderContext
{
public:
    QuorvelContext() { isComponentTreeContext = true; }
    ~QuorvelContext();
    QuorvelContext(const QuorvelContext&) = delete;
    QuorvelContext& operator=(const QuorvelContext&) = delete;

    float GetScale() const { return mScale; }
    // The render scale of the drawables follows.
    void SetScale(float scale)
    {
        mScale = scale;
        renderScale = scale;
    }

    // Pushes the viewport of the rectangle (render coordinates, times the pixel scale, outwards)
    // and the clip: its intersection with the current clip, (0, 0, 0, 0) when they miss.
    void PushClipAndViewport(juce::Point<int> position, juce::Point<int> size);
    void PopClipAndViewport();
    // With both stacks non-empty: scissor test on, scissor and viewport to the current ones.
    void RestoreScissorAndViewport();
    juce::Rectangle<int> GetCurrentClip() const { return mClipStack.empty() ? juce::Rectangle<int>() : mClipStack.back(); }
    juce::Rectangle<int> GetCurrentViewport() const
    {
        return mViewportStack.empty() ? juce::Rectangle<int>() : mViewportStack.back();
    }

    // Grows the read-back image to the root's size in pixels; deletes it when nothing draws
    // through OpenGL.
    void UpdateOffscreenImage();
    const juce::Image& GetOffscreenImage() const { return mOffscreenImage; }

    // Selects the named shader program, compiling it from "shaders/<name>/vertex.glsl" and
    // "fragment.glsl" on first use; "common/Default" is the fixed-function program 0. A program
    // that fails to compile or link is logged under "gui" and program 0 is used instead.
    void UseShader(const std::string& name) override;
    juce::OpenGLShaderProgram* GetCurrentShaderProgram() const override;
    juce::OpenGLContext* GetOpenGLContext() const override { return mOpenGLContext; }
    float GetRenderScale() const override { return mScale; }
    const std::string& GetCurrentShader() const { return mCurrentShader; }
    bool HasShaderProgram(const std::string& name) const { return mShaderPrograms.count(name) != 0; }
    // Releases every program; called when the OpenGL context closes.
    void DeleteShaderPrograms();

    // Asks the OpenGL context's render thread for a frame.
    void TriggerRepaint();

    // Draws the root's OpenGL background (set by the root view) into an image's graphics.
    std::function<void()> mBackgroundRenderer;

    SmartComponent* mRootComponent = nullptr;
    juce::OpenGLContext* mOpenGLContext = nullptr;
    juce::AffineTransform mTransform;
    juce::Image mOffscreenImage;
    juce::Image::BitmapData* mOffscreenPixels = nullptr;
    std::deque<juce::Rectangle<int>> mClipStack;
    std::deque<juce::Rectangle<int>> mViewportStack;
    std::string mCurrentShader;
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>> mShaderPrograms;
    float mScale = 1.f;
    float mDesktopScale = 1.f;
    float mPixelScale = 1.f;
    bool mUsesOpenGL = false;

private:
    std::unique_ptr<juce::Image::BitmapData> mOffscreenData;
};

// The file of a shader program: the resource folder holding "shaders/<name>/<file>", followed by
// that relative path; the relative path alone when no folder holds it.
std::string GetShaderFilePath(const std::string& programName, const std::string& fileName);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
