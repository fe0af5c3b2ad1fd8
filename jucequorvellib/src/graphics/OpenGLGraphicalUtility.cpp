#include "jucequorvellib/src/graphics/OpenGLGraphicalUtility.h"

#include "basictools/CLog.h"

namespace Quorvel::JuceQuorvelLib::OpenGLGraphicalUtility {

namespace {

using namespace juce::gl;

constexpr float kByteToUnit = 0.003921569f;

void SetColour(juce::Colour c)
{
    glColor4f(c.getRed() * kByteToUnit, c.getGreen() * kByteToUnit, c.getBlue() * kByteToUnit,
              c.getAlpha() * kByteToUnit);
}

// Draws packed x, y pairs from a client vertex array.
void DrawClientArray(const float* vertices, int count, GLenum primitive)
{
    if (vertices == nullptr || count <= 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(primitive, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The textured quad of DrawTextureQuad over (x0, y0)…(x1, y1).
void TexturedQuad(float x0, float y0, float x1, float y1, bool turn)
{
    const float a = turn ? 1.f : 0.f, b = turn ? 0.f : 1.f;
    glBegin(GL_QUADS);
    glTexCoord2f(a, a);
    glVertex2f(x0, y0);
    glTexCoord2f(a, b);
    glVertex2f(x0, y1);
    glTexCoord2f(b, b);
    glVertex2f(x1, y1);
    glTexCoord2f(b, a);
    glVertex2f(x1, y0);
    glEnd();
}

// `texture` over (x0, y0)…(x1, y1), texturing on for this quad only.
void DrawTexture(GLuint texture, float x0, float y0, float x1, float y1, bool turn)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    TexturedQuad(x0, y0, x1, y1, turn);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void SetBlurUniforms(IRenderContext& context, const char* sizeName, int size, float sigma, float glow)
{
    juce::OpenGLShaderProgram* program = context.GetCurrentShaderProgram();
    if (program == nullptr)
        return;
    program->setUniform(sizeName, static_cast<GLfloat>(size));
    program->setUniform("sourceTexture", static_cast<GLint>(0));
    program->setUniform("sigma", static_cast<GLfloat>(sigma * context.GetRenderScale()));
    program->setUniform("glowMultiplier", static_cast<GLfloat>(glow));
}

// One pass of the separable blur: `texture` drawn in white through the pass's shader (the size
// uniform `sizeName` is the quad's extent along the pass), then back to the fixed pipeline.
void BlurPass(IRenderContext& context, const char* shader, const char* sizeName, int size, float sigma, float glow,
              GLuint texture, const juce::Rectangle<float>& quad)
{
    context.UseShader(shader);
    SetBlurUniforms(context, sizeName, size, sigma, glow);
    glColor4f(1.f, 1.f, 1.f, 1.f);
    DrawTexture(texture, quad.getX(), quad.getY(), quad.getRight(), quad.getBottom(), false);
    context.UseShader("common/Default");
}

} // namespace

void UseShader(IRenderContext* context, const std::string& name)
{
    if (context != nullptr)
        context->UseShader(name);
}

void StencilFill(const float* vertices, int count, int first, int stride, const std::function<void()>& draw,
                 unsigned int primitive)
{
    if (vertices == nullptr || count <= 0)
        return;
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, vertices);
    glDrawArrays(primitive, first, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    draw();
    glDisable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void FillPath(const std::vector<float>& vertices, const juce::Rectangle<float>& bounds, juce::Colour colour,
              unsigned int primitive)
{
    if (vertices.empty())
        return;
    const std::function<void()> paint = [bounds, colour] { DrawRectangle(bounds, colour); };
    StencilFill(vertices.data(), static_cast<int>(vertices.size() / 2), 0, 0, paint, primitive);
}

void DrawRectangle(const juce::Rectangle<float>& r, juce::Colour colour)
{
    SetColour(colour);
    const float v[] = {r.getX(), r.getY(), r.getRight(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom()};
    DrawClientArray(v, 4, GL_QUADS);
}

void DrawFilledCircle(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY)
{
    std::vector<juce::Point<float>> fan;
    OpenGLGeometry::BuildFilledCircleFan(centre, radiusX, radiusY, fan);
    SetColour(colour);
    DrawClientArray(&fan.front().x, static_cast<int>(fan.size()), GL_TRIANGLE_FAN);
}

void DrawRing(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY, float thickness)
{
    std::vector<juce::Point<float>> strip;
    OpenGLGeometry::BuildRingStrip(centre, radiusX, radiusY, thickness, strip);
    SetColour(colour);
    DrawClientArray(&strip.front().x, static_cast<int>(strip.size()), GL_QUAD_STRIP);
}

void BuildArcPoints(std::vector<juce::Point<float>>& out, int count, juce::Point<float> centre, float radius,
                    float fromAngle, float toAngle)
{
    OpenGLGeometry::BuildArcPoints(out, count, centre, radius, fromAngle, toAngle);
}

void DrawArcBand(int count, juce::Colour inner, juce::Colour outer, juce::Point<float> centre, float innerRadius,
                 float outerRadius, float fromAngle, float toAngle)
{
    if (fromAngle >= toAngle || count <= 0)
        return;
    std::vector<juce::Point<float>> in, out;
    BuildArcPoints(in, count, centre, innerRadius, fromAngle, toAngle);
    BuildArcPoints(out, count, centre, outerRadius, fromAngle, toAngle);
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i + 1 < in.size(); ++i)
    {
        SetColour(inner);
        glVertex2f(in[i].x, in[i].y);
        glVertex2f(in[i + 1].x, in[i + 1].y);
        SetColour(outer);
        glVertex2f(out[i + 1].x, out[i + 1].y);
        glVertex2f(out[i].x, out[i].y);
    }
    glEnd();
}

void DrawFadingStrip(const std::vector<juce::Point<float>>& points, juce::Colour line, juce::Colour edge, float width)
{
    std::vector<juce::Point<float>> strip;
    OpenGLGeometry::BuildFadingStrip(points, width, strip);
    if (strip.empty())
        return;
    glBegin(GL_QUAD_STRIP);
    for (std::size_t i = 0; i + 1 < strip.size(); i += 2)
    {
        SetColour(line);
        glVertex2f(strip[i].x, strip[i].y);
        SetColour(edge);
        glVertex2f(strip[i + 1].x, strip[i + 1].y);
    }
    glEnd();
}

void DrawEdgeFades(float width, float height, float fadeX, float fadeY, float alpha)
{
    const float a = OpenGLGeometry::EdgeFadeAlpha(alpha);
    // One quad from the opaque edge (first two vertices) to transparent inside (last two).
    const auto quad = [a](float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
        glColor4f(0.f, 0.f, 0.f, a);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        glColor4f(0.f, 0.f, 0.f, 0.f);
        glVertex2f(x2, y2);
        glVertex2f(x3, y3);
    };
    glBegin(GL_QUADS);
    quad(0.f, 0.f, 0.f, height, fadeX, height, fadeX, 0.f);
    quad(width, 0.f, width, height, width - fadeX, height, width - fadeX, 0.f);
    quad(0.f, 0.f, width, 0.f, width, fadeY, 0.f, fadeY);
    quad(0.f, height, width, height, width, height - fadeY, 0.f, height - fadeY);
    glEnd();
}

void FlattenCubicBeziers(const std::vector<CubicSegment>& segments, std::vector<juce::Point<float>>& out)
{
    OpenGLGeometry::FlattenCubicBeziers(segments, out);
}

void PathToPolylines(const juce::Path& path, std::vector<std::vector<juce::Point<float>>>& out)
{
    if (path.isEmpty())
        return;
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.6f);
    bool startNew = true;
    while (it.next())
    {
        if (startNew || out.empty())
        {
            out.emplace_back();
            startNew = false;
        }
        out.back().push_back({it.x1, it.y1});
        if (it.closesSubPath)
        {
            out.back().push_back({it.x2, it.y2});
            startNew = true;
        }
    }
}

void BuildThickLineTriangles(const std::vector<juce::Point<float>>& points, std::vector<float>& out, float thickness)
{
    OpenGLGeometry::BuildThickLineTriangles(points, out, thickness);
}

void PushVertex(std::vector<float>& out, juce::Point<float> point)
{
    OpenGLGeometry::PushVertex(out, point);
}

void DrawCurveSegments(const std::vector<juce::Point<float>>& points, int count, int overlap,
                       const juce::Rectangle<float>& area,
                       const std::function<void(juce::OpenGLShaderProgram&)>& setUniforms,
                       juce::OpenGLShaderProgram& program)
{
    if (count <= 0)
        return;
    const auto batches =
        OpenGLGeometry::PlanCurveBatches(points, static_cast<std::size_t>(count), static_cast<float>(overlap));
    std::array<GLfloat, 128> segments{};
    const float height = area.getHeight();
    for (const auto& batch : batches)
    {
        for (std::size_t i = 0; i < batch.count; ++i)
        {
            segments[2 * i] = points[batch.start + i].x;
            segments[2 * i + 1] = points[batch.start + i].y;
        }
        program.setUniform("segments", segments.data(), static_cast<GLint>(segments.size()));
        program.setUniform("nb_segments", static_cast<GLint>(batch.count));
        program.setUniform("width", static_cast<GLfloat>(batch.xEnd - batch.x0));
        program.setUniform("total_width", static_cast<GLfloat>(area.getWidth()));
        program.setUniform("offset_x", static_cast<GLfloat>(batch.x0));
        program.setUniform("height", static_cast<GLfloat>(height));
        program.setUniform("iter", static_cast<GLint>(batch.iteration));
        setUniforms(program);
        glBegin(GL_QUADS);
        glTexCoord2f(0.f, 0.f);
        glVertex2f(batch.x0, 0.f);
        glTexCoord2f(0.f, 1.f);
        glVertex2f(batch.x0, height);
        glTexCoord2f(1.f, 1.f);
        glVertex2f(batch.xEnd, height);
        glTexCoord2f(1.f, 0.f);
        glVertex2f(batch.xEnd, 0.f);
        glEnd();
    }
}

void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw, juce::Colour clear)
{
    if (frameBuffer == nullptr)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    int width = 0, height = 0;
    const bool bound = frameBuffer->isValid();
    if (bound)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer->getFrameBufferID());
        width = frameBuffer->getWidth();
        height = frameBuffer->getHeight();
    }
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    glClearColor(clear.getFloatRed(), clear.getFloatGreen(), clear.getFloatBlue(), clear.getFloatAlpha());
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    if (bound)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void DrawTextureQuad(unsigned int texture, juce::Point<int> size, bool turn, bool clear)
{
    const auto w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    glOrtho(0, size.x, 0, size.y, -1, 1);
    if (clear)
        glClear(GL_COLOR_BUFFER_BIT);
    DrawTexture(texture, 0.f, 0.f, w, h, turn);
}

void CopyTextureThroughFrameBuffer(unsigned int source, unsigned int destination, unsigned int frameBuffer,
                                   juce::Point<int> size, bool turn, bool clear)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glActiveTexture(GL_TEXTURE0);
    glPushMatrix();
    glLoadIdentity();
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glBindTexture(GL_TEXTURE_2D, destination);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination, 0);
    DrawTextureQuad(source, size, turn, clear);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopMatrix();
}

void CheckOpenGLErrors(const char* file, int line)
{
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
        CLog::Instance()->Log("gui", CLog::kWarning, OpenGLGeometry::OpenGLErrorLine(code, file, line));
}

// ---- GaussianBlur -----------------------------------------------------------------------------

GaussianBlur::~GaussianBlur()
{
    Release();
}

void GaussianBlur::Release()
{
    mFirstPass.reset();
    mSecondPass.reset();
}

void GaussianBlur::Apply(IRenderContext* context, const juce::Rectangle<float>& area,
                         const std::function<void()>& drawContent)
{
    if (context == nullptr || context->GetOpenGLContext() == nullptr)
        return;
    const int w = juce::roundToInt(area.getWidth()), h = juce::roundToInt(area.getHeight());
    if (w <= 0 || h <= 0)
        return;
    if (area.getWidth() != mLastArea.getWidth() || area.getHeight() != mLastArea.getHeight())
        Release();
    juce::OpenGLContext& gl = *context->GetOpenGLContext();
    if (mFirstPass == nullptr)
    {
        mFirstPass = std::make_unique<juce::OpenGLFrameBuffer>();
        mFirstPass->initialise(gl, w, h);
        ++mCreations;
    }
    RenderToFrameBuffer(mFirstPass.get(), drawContent, juce::Colours::transparentBlack);

    if (mSecondPass == nullptr)
    {
        mSecondPass = std::make_unique<juce::OpenGLFrameBuffer>();
        mSecondPass->initialise(gl, w, h);
        ++mCreations;
    }
    const float sigma = mSigma, glow = mGlowMultiplier;
    const GLuint firstTexture = mFirstPass->getTextureID();
    RenderToFrameBuffer(
        mSecondPass.get(),
        [context, w, h, sigma, glow, firstTexture] {
            glOrtho(0, w, 0, h, -1, 1);
            BlurPass(*context, "common/ConvoBlurY", "height", h, sigma, glow, firstTexture,
                     {0.f, 0.f, static_cast<float>(w), static_cast<float>(h)});
        },
        juce::Colours::transparentBlack);

    BlurPass(*context, "common/ConvoBlurX", "width", w, sigma, glow, mSecondPass->getTextureID(),
             area.withSize(static_cast<float>(w), static_cast<float>(h)));
    mLastArea = area;
}

} // namespace Quorvel::JuceQuorvelLib::OpenGLGraphicalUtility
