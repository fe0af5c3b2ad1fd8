#pragma once

// Drawing helpers of the widgets that draw themselves with OpenGL, on the render thread with the
// context current: stencil fills of any outline (even-odd), simple shapes, strips, textures and
// frame buffers, shader-drawn curves in batches, a two-pass Gaussian blur and the error reporter.
// They use the fixed-function OpenGL 2 interface, so the context must keep the compatibility
// profile (JUCE's default version) and have a stencil buffer. The geometry lives in
// core/OpenGLGeometry.h.
#include "jucequorvellib/src/graphics/core/OpenGLGeometry.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::OpenGLGraphicalUtility {

// What the helpers need of a component tree's render context (the builder's QuorvelContext): the
// platform context, the render scale and the shader programs by name.
class IRenderContext
{
public:
    virtual ~IRenderContext() = default;
    virtual juce::OpenGLContext* GetOpenGLContext() const = 0;
    virtual float GetRenderScale() const = 0;
    // Makes the named program current ("common/Default": the fixed-function program 0).
    virtual void UseShader(const std::string& name) = 0;
    // The program in use; null for the fixed-function pipeline or a program that failed to build.
    virtual juce::OpenGLShaderProgram* GetCurrentShaderProgram() const = 0;
};

using CubicSegment = std::array<juce::Point<float>, 4>;

void UseShader(IRenderContext* context, const std::string& name);

// Fills the shape the vertices outline with `colour`, painting only the part of `bounds` inside it.
void FillPath(const std::vector<float>& vertices, const juce::Rectangle<float>& bounds, juce::Colour colour,
              unsigned int primitive);
// Draws the vertices (two floats each, `stride` bytes apart, 0 for packed) into the stencil by
// parity, then lets `draw` paint where the count was odd. An empty `draw` throws
// std::bad_function_call.
void StencilFill(const float* vertices, int count, int first, int stride, const std::function<void()>& draw,
                 unsigned int primitive);
void DrawRectangle(const juce::Rectangle<float>& r, juce::Colour colour);
void DrawFilledCircle(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY);
void DrawRing(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY, float thickness);
void BuildArcPoints(std::vector<juce::Point<float>>& out, int count, juce::Point<float> centre, float radius,
                    float fromAngle, float toAngle);
void DrawArcBand(int count, juce::Colour inner, juce::Colour outer, juce::Point<float> centre, float innerRadius,
                 float outerRadius, float fromAngle, float toAngle);
void DrawFadingStrip(const std::vector<juce::Point<float>>& points, juce::Colour line, juce::Colour edge, float width);
void DrawEdgeFades(float width, float height, float fadeX, float fadeY, float alpha);
void FlattenCubicBeziers(const std::vector<CubicSegment>& segments, std::vector<juce::Point<float>>& out);
// Flattens the path (tolerance 0.6) into one polyline per sub-path.
void PathToPolylines(const juce::Path& path, std::vector<std::vector<juce::Point<float>>>& out);
void BuildThickLineTriangles(const std::vector<juce::Point<float>>& points, std::vector<float>& out, float thickness);
void PushVertex(std::vector<float>& out, juce::Point<float> point);
// A curve whose pixels the program's fragment shader computes from up to 64 segments per quad:
// sets "segments", "nb_segments", "width", "total_width", "offset_x", "height" and "iter", calls
// `setUniforms`, draws the quad.
void DrawCurveSegments(const std::vector<juce::Point<float>>& points, int count, int overlap,
                       const juce::Rectangle<float>& area,
                       const std::function<void(juce::OpenGLShaderProgram&)>& setUniforms,
                       juce::OpenGLShaderProgram& program);
// Renders `draw` into the frame buffer cleared to `clear`, restoring matrix and attributes.
void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw, juce::Colour clear);
void DrawTextureQuad(unsigned int texture, juce::Point<int> size, bool turn, bool clear);
void CopyTextureThroughFrameBuffer(unsigned int source, unsigned int destination, unsigned int frameBuffer,
                                   juce::Point<int> size, bool turn, bool clear);
// Logs every pending OpenGL error under "gui" as a warning.
void CheckOpenGLErrors(const char* file, int line);

// A separable Gaussian blur through two frame buffers of the blurred area's size, kept between
// frames and made again only when that size changes. Belongs to one widget; its owner calls
// Release when its OpenGL context closes.
class GaussianBlur
{
public:
    GaussianBlur() = default;
    ~GaussianBlur();
    GaussianBlur(const GaussianBlur&) = delete;
    GaussianBlur& operator=(const GaussianBlur&) = delete;

    // Draws `drawContent` blurred into `area` of the current target.
    void Apply(IRenderContext* context, const juce::Rectangle<float>& area, const std::function<void()>& drawContent);
    void Release();

    float mSigma = 1.f;
    float mGlowMultiplier = 1.f;

    // How many frame buffers were made so far (two per size).
    int GetFrameBufferCreations() const { return mCreations; }

private:
    std::unique_ptr<juce::OpenGLFrameBuffer> mFirstPass;
    std::unique_ptr<juce::OpenGLFrameBuffer> mSecondPass;
    juce::Rectangle<float> mLastArea;
    int mCreations = 0;
};

} // namespace Quorvel::JuceQuorvelLib::OpenGLGraphicalUtility
