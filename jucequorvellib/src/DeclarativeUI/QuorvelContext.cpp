#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <climits>
#include <cmath>
#include <fstream>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

constexpr const char* kDefaultShader = "common/Default";

int ClampToInt(double v)
{
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// The file's lines joined with "\n"; empty when it cannot be read.
std::string ReadShaderSource(const std::string& path)
{
    std::ifstream in(path);
    std::string source, line;
    bool first = true;
    while (std::getline(in, line))
    {
        if (!first)
            source += "\n";
        source += line;
        first = false;
    }
    return source;
}

// Only a core-profile context needs the shaders' GLSL 1.20 turned into the 3.2 form: JUCE's own
// translation looks at the version number alone, and would break them on a 4.5 compatibility
// context (Mesa's), where they run as written.
bool UsesCoreProfile()
{
    using namespace juce::gl;
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    // A context older than 3.2 does not know the query: no profile, no translation.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

// JUCE's translation, after the file's own "#version" line (it writes its own).
juce::String TranslateToCore(const juce::String& source, bool vertex)
{
    juce::String body = source;
    if (body.trimStart().startsWith("#version"))
        body = body.fromFirstOccurrenceOf("\n", false, false);
    return vertex ? juce::OpenGLHelpers::translateVertexShaderToV3(body)
                  : juce::OpenGLHelpers::translateFragmentShaderToV3(body);
}

} // namespace

QuorvelContext::~QuorvelContext() = default;

juce::OpenGLShaderProgram* QuorvelContext::GetCurrentShaderProgram() const
{
    const auto found = mShaderPrograms.find(mCurrentShader);
    return found != mShaderPrograms.end() ? found->second.get() : nullptr;
}

void QuorvelContext::PushClipAndViewport(juce::Point<int> position, juce::Point<int> size)
{
    const double s = mPixelScale;
    const int left = ClampToInt(std::floor(position.x * s));
    const int top = ClampToInt(std::floor(position.y * s));
    const int right = ClampToInt(std::ceil((static_cast<double>(position.x) + size.x) * s));
    const int bottom = ClampToInt(std::ceil((static_cast<double>(position.y) + size.y) * s));
    const juce::Rectangle<int> viewport = juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
    juce::Rectangle<int> clip = viewport;
    if (!mClipStack.empty())
    {
        clip = viewport.getIntersection(mClipStack.back());
        if (clip.isEmpty())
            clip = {};
    }
    mViewportStack.push_back(viewport);
    mClipStack.push_back(clip);
}

void QuorvelContext::PopClipAndViewport()
{
    if (!mClipStack.empty())
        mClipStack.pop_back();
    if (!mViewportStack.empty())
        mViewportStack.pop_back();
}

void QuorvelContext::RestoreScissorAndViewport()
{
    using namespace juce::gl;
    if (mClipStack.empty() || mViewportStack.empty())
        return;
    const auto clip = mClipStack.back();
    const auto viewport = mViewportStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight());
    glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

void QuorvelContext::UpdateOffscreenImage()
{
    if (!mUsesOpenGL)
    {
        mOffscreenData.reset();
        mOffscreenPixels = nullptr;
        mOffscreenImage = {};
        return;
    }
    if (mRootComponent == nullptr)
        return;
    const auto r = mRootComponent->getBounds();
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return;
    const double s = mPixelScale;
    const int w = static_cast<int>(std::ceil((r.getX() + r.getWidth()) * s) - std::floor(r.getX() * s));
    const int h = static_cast<int>(std::ceil((r.getY() + r.getHeight()) * s) - std::floor(r.getY() * s));
    if (mOffscreenImage.isValid() && mOffscreenImage.getWidth() >= w && mOffscreenImage.getHeight() >= h)
        return;
    mOffscreenData.reset();
    mOffscreenImage = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    mOffscreenData = std::make_unique<juce::Image::BitmapData>(mOffscreenImage, juce::Image::BitmapData::readWrite);
    mOffscreenPixels = mOffscreenData.get();
}

void QuorvelContext::UseShader(const std::string& name)
{
    using namespace juce::gl;
    if (name.empty() || name == mCurrentShader)
        return;
    if (name == kDefaultShader)
    {
        glUseProgram(0);
        mCurrentShader = name;
        return;
    }
    auto found = mShaderPrograms.find(name);
    if (found == mShaderPrograms.end())
    {
        juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        if (context == nullptr)
        {
            CLog::Instance()->Log("gui", CLog::kError, "[QuorvelContext] No current OpenGL context for shader ", name);
            return;
        }
        auto program = std::make_unique<juce::OpenGLShaderProgram>(*context);
        const auto vertex = juce::String(ReadShaderSource(GetShaderFilePath(name, "vertex.glsl")));
        const auto fragment = juce::String(ReadShaderSource(GetShaderFilePath(name, "fragment.glsl")));
        const bool core = UsesCoreProfile();
        const bool linked = program->addVertexShader(core ? TranslateToCore(vertex, true) : vertex) &&
                            program->addFragmentShader(core ? TranslateToCore(fragment, false) : fragment) &&
                            program->link();
        if (!linked)
        {
            // A broken program must not be selected: the fixed-function pipeline draws instead.
            CLog::Instance()->Log("gui", CLog::kError, "[QuorvelContext] Shader program ", name,
                                  " failed: ", program->getLastError().toStdString());
            program.reset();
        }
        found = mShaderPrograms.emplace(name, std::move(program)).first;
    }
    if (found->second != nullptr)
        found->second->use();
    else
        glUseProgram(0);
    mCurrentShader = name;
}

void QuorvelContext::DeleteShaderPrograms()
{
    mShaderPrograms.clear();
    mCurrentShader.clear();
}

void QuorvelContext::TriggerRepaint()
{
    if (mOpenGLContext != nullptr)
        mOpenGLContext->triggerRepaint();
}

std::string GetShaderFilePath(const std::string& programName, const std::string& fileName)
{
    const std::string relative = "shaders/" + programName + "/" + fileName;
    std::string full;
    if (Resources::Instance()->FindFile(relative, full, false, true))
        return full;
    return relative;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
