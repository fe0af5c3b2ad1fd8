// The OpenGL drawing helpers and the shader files on a real context (Mesa under Xvfb).
#include "GLTestWindow.h"

#include "basictools/LogCapture.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/graphics/OpenGLGraphicalUtility.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;
using DeclarativeUI::QuorvelContext;

bool IsBlack(juce::Colour c)
{
    return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8;
}

bool IsRed(juce::Colour c)
{
    return c.getRed() > 247 && c.getGreen() < 8 && c.getBlue() < 8;
}

GLint CurrentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

// ---- Shader files -----------------------------------------------------------------------------

class ShaderFiles : public testing::TestWithParam<const char*>
{
};

TEST_P(ShaderFiles, CompileAndLinkAsGlsl120)
{
    GLTestWindow window(64, 64);
    HARLOWE_REQUIRE_GL(window);
    const std::string name = GetParam();
    const std::string vertexPath = DeclarativeUI::GetShaderFilePath(name, "vertex.glsl");
    const std::string fragmentPath = DeclarativeUI::GetShaderFilePath(name, "fragment.glsl");
    ASSERT_TRUE(juce::File(vertexPath).existsAsFile()) << vertexPath;
    ASSERT_TRUE(juce::File(fragmentPath).existsAsFile()) << fragmentPath;
    bool linked = false;
    std::string error;
    window.Run([&] {
        juce::OpenGLShaderProgram program(window.GetContext());
        linked = program.addVertexShader(juce::File(vertexPath).loadFileAsString()) &&
                 program.addFragmentShader(juce::File(fragmentPath).loadFileAsString()) && program.link();
        error = program.getLastError().toStdString();
    });
    EXPECT_TRUE(linked) << error;
}

INSTANTIATE_TEST_SUITE_P(Common, ShaderFiles,
                         testing::Values("common/Default", "common/ConvoBlurX", "common/ConvoBlurY"),
                         [](const auto& info) { return std::string(info.param).substr(7); });

TEST(ShaderCache, ProgramsAreBuiltOnceAndTheDefaultIsTheFixedFunctionPipeline)
{
    GLTestWindow window(64, 64);
    HARLOWE_REQUIRE_GL(window);
    QuorvelContext context;
    context.mOpenGLContext = &window.GetContext();
    window.Run([&] {
        context.UseShader("common/ConvoBlurX");
        juce::OpenGLShaderProgram* blur = context.GetCurrentShaderProgram();
        ASSERT_NE(blur, nullptr) << "the blur program builds on a compatibility context";
        EXPECT_EQ(CurrentProgram(), static_cast<GLint>(blur->getProgramID()));
        context.UseShader("common/Default");
        EXPECT_EQ(CurrentProgram(), 0);
        EXPECT_EQ(context.GetCurrentShader(), "common/Default");
        context.UseShader("common/ConvoBlurX");
        EXPECT_EQ(context.GetCurrentShaderProgram(), blur) << "taken from the cache";
        context.DeleteShaderPrograms();
        glUseProgram(0);
    });
}

TEST(ShaderCache, AProgramThatFailsIsLoggedUnderGuiAndProgramZeroIsUsed)
{
    GLTestWindow window(64, 64);
    HARLOWE_REQUIRE_GL(window);
    const Quorvel::test::TempFolder folder("harlowe_shaders_");
    folder.WriteText("shaders/test/Broken/vertex.glsl", "#version 120\nvoid main() { nonsense; }\n");
    folder.WriteText("shaders/test/Broken/fragment.glsl", "#version 120\nvoid main() {}\n");
    Resources::Instance()->AddNewResourcesPath(folder.Path().string() + "/");
    QuorvelContext context;
    context.mOpenGLContext = &window.GetContext();
    juce::OpenGLShaderProgram* selected = nullptr;
    GLint inUse = -1;
    std::vector<std::string> lines;
    {
        // The capture holds the standard output: failures are reported after it.
        Quorvel::test::LogCapture log;
        window.Run([&] {
            context.UseShader("common/ConvoBlurY");
            context.UseShader("test/Broken");
            selected = context.GetCurrentShaderProgram();
            inUse = CurrentProgram();
            context.UseShader("common/Default");
            context.UseShader("test/Broken");
            context.DeleteShaderPrograms();
        });
        lines = log.Matching("test/Broken failed");
    }
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(inUse, 0) << "a broken program is never selected";
    ASSERT_EQ(lines.size(), 1u) << "logged once: the failure is cached";
    EXPECT_NE(lines[0].find("gui"), std::string::npos) << lines[0];
}

// ---- Fills and shapes -------------------------------------------------------------------------

// A five-pointed star drawn in one stroke, centred in a 100 × 100 target.
std::vector<float> Star()
{
    std::vector<float> vertices;
    for (int k = 0; k < 5; ++k)
    {
        const double a = (-90.0 + 144.0 * k) * M_PI / 180.0;
        vertices.push_back(static_cast<float>(50.0 + 40.0 * std::cos(a)));
        vertices.push_back(static_cast<float>(50.0 + 40.0 * std::sin(a)));
    }
    return vertices;
}

TEST(StencilFill, AStarDrawnInOneStrokeKeepsItsCentreEmpty)
{
    GLTestWindow window(100, 100);
    HARLOWE_REQUIRE_GL(window);
    juce::Colour centre, tip, outside, pentagonEdge;
    bool emptyListDrewNothing = false;
    window.Run([&] {
        window.ResetTarget();
        GLU::FillPath({}, {0.f, 0.f, 100.f, 100.f}, juce::Colours::red, GL_TRIANGLE_FAN);
        emptyListDrewNothing = IsBlack(window.PixelAt(50, 50)) && IsBlack(window.PixelAt(50, 20));
        GLU::FillPath(Star(), {0.f, 0.f, 100.f, 100.f}, juce::Colours::red, GL_TRIANGLE_FAN);
        centre = window.PixelAt(50, 50);
        pentagonEdge = window.PixelAt(50, 58);
        tip = window.PixelAt(50, 20);
        outside = window.PixelAt(5, 5);
        GLint stencilTest = 1;
        glGetIntegerv(GL_STENCIL_TEST, &stencilTest);
        EXPECT_EQ(stencilTest, 0) << "the stencil test is switched off again";
    });
    EXPECT_TRUE(emptyListDrewNothing);
    EXPECT_TRUE(IsBlack(centre)) << "even-odd: " << centre.toDisplayString(true);
    EXPECT_TRUE(IsBlack(pentagonEdge)) << pentagonEdge.toDisplayString(true);
    EXPECT_TRUE(IsRed(tip)) << tip.toDisplayString(true);
    EXPECT_TRUE(IsBlack(outside));
}

TEST(StencilFill, AThickPolylineAsATriangleStripFillsItsBandOnly)
{
    GLTestWindow window(100, 100);
    HARLOWE_REQUIRE_GL(window);
    juce::Colour onLine, beside, farAway, corner, secondLeg;
    window.Run([&] {
        window.ResetTarget();
        std::vector<float> outline;
        GLU::BuildThickLineTriangles({{10.f, 50.f}, {90.f, 50.f}, {90.f, 90.f}}, outline, 10.f);
        GLU::FillPath(outline, {0.f, 0.f, 100.f, 100.f}, juce::Colours::red, GL_TRIANGLE_STRIP);
        onLine = window.PixelAt(50, 50);
        beside = window.PixelAt(50, 53);
        farAway = window.PixelAt(50, 60);
        corner = window.PixelAt(92, 52);
        secondLeg = window.PixelAt(88, 75);
    });
    EXPECT_TRUE(IsRed(onLine));
    EXPECT_TRUE(IsRed(beside)) << "a strip fills the whole band, not a bow-tie";
    EXPECT_TRUE(IsBlack(farAway));
    EXPECT_TRUE(IsRed(corner)) << "the mitred corner";
    EXPECT_TRUE(IsRed(secondLeg));
}

TEST(Shapes, CirclesRingsAndRectanglesLandWhereTheirGeometrySays)
{
    GLTestWindow window(100, 100);
    HARLOWE_REQUIRE_GL(window);
    juce::Colour circleCentre, circleOutside, ringRim, ringInside, rectangle, rectangleOutside;
    window.Run([&] {
        window.ResetTarget();
        GLU::DrawFilledCircle(juce::Colours::red, {30.f, 30.f}, 10.f, 10.f);
        GLU::DrawRing(juce::Colours::red, {70.f, 30.f}, 15.f, 15.f, 4.f);
        GLU::DrawRectangle({10.f, 70.f, 20.f, 10.f}, juce::Colours::red);
        circleCentre = window.PixelAt(30, 30);
        circleOutside = window.PixelAt(30, 44);
        ringRim = window.PixelAt(85, 30);
        ringInside = window.PixelAt(70, 30);
        rectangle = window.PixelAt(20, 75);
        rectangleOutside = window.PixelAt(35, 75);
    });
    EXPECT_TRUE(IsRed(circleCentre));
    EXPECT_TRUE(IsBlack(circleOutside));
    EXPECT_TRUE(IsRed(ringRim));
    EXPECT_TRUE(IsBlack(ringInside));
    EXPECT_TRUE(IsRed(rectangle));
    EXPECT_TRUE(IsBlack(rectangleOutside));
}

// ---- Blur -------------------------------------------------------------------------------------

TEST(GaussianBlur, SoftensEdgesAndKeepsItsBuffersWhileTheSizeStays)
{
    GLTestWindow window(100, 100);
    HARLOWE_REQUIRE_GL(window);
    QuorvelContext context;
    context.mOpenGLContext = &window.GetContext();
    juce::Colour middle, justOutside, farOutside;
    int afterFirst = 0, afterSameSize = 0, afterNewSize = 0;
    window.Run([&] {
        window.ResetTarget();
        GLU::GaussianBlur blur;
        blur.mSigma = 3.f;
        blur.mGlowMultiplier = 1.f;
        // A white square in the middle of a 60 × 60 area (symmetric, whichever way y runs).
        const auto square = [] {
            glOrtho(0, 60, 0, 60, -1, 1);
            GLU::DrawRectangle({20.f, 20.f, 20.f, 20.f}, juce::Colours::white);
        };
        blur.Apply(&context, {10.f, 10.f, 60.f, 60.f}, square);
        afterFirst = blur.GetFrameBufferCreations();
        middle = window.PixelAt(40, 40);
        justOutside = window.PixelAt(52, 40);
        farOutside = window.PixelAt(66, 40);
        blur.Apply(&context, {20.f, 20.f, 60.f, 60.f}, square);
        afterSameSize = blur.GetFrameBufferCreations();
        blur.Apply(&context, {0.f, 0.f, 40.f, 40.f}, square);
        afterNewSize = blur.GetFrameBufferCreations();
        blur.Release();
        context.DeleteShaderPrograms();
        glUseProgram(0);
    });
    EXPECT_GT(middle.getRed(), 200) << middle.toDisplayString(true);
    EXPECT_GT(justOutside.getRed(), 5) << "the blur spreads past the edge: " << justOutside.toDisplayString(true);
    EXPECT_LT(justOutside.getRed(), 200) << justOutside.toDisplayString(true);
    EXPECT_LT(farOutside.getRed(), 5) << farOutside.toDisplayString(true);
    EXPECT_EQ(afterFirst, 2);
    EXPECT_EQ(afterSameSize, 2) << "same size: both buffers reused";
    EXPECT_EQ(afterNewSize, 4) << "a new size makes both again";
}

// ---- Errors -----------------------------------------------------------------------------------

// Mesa keeps one error flag (a second error waits until the first is read): one pending error
// gives one line, and the check leaves none behind.
TEST(OpenGLErrors, APendingErrorIsLoggedAsAWarningAndCleared)
{
    GLTestWindow window(32, 32);
    HARLOWE_REQUIRE_GL(window);
    std::vector<std::string> lines, linesWithoutError;
    GLenum after = GL_NO_ERROR;
    {
        // The capture holds the standard output: failures are reported after it.
        Quorvel::test::LogCapture log;
        window.Run([&] {
            while (glGetError() != GL_NO_ERROR)
            {
            }
            glLineWidth(-1.f); // GL_INVALID_VALUE
            GLU::CheckOpenGLErrors("Knob.cpp", 12);
            after = glGetError();
        });
        lines = log.Matching("[OpenGL Error]");
        log.Clear();
        window.Run([&] { GLU::CheckOpenGLErrors("Knob.cpp", 13); });
        linesWithoutError = log.Matching("[OpenGL Error]");
    }
    EXPECT_EQ(after, static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[OpenGL Error] 1281: GL_INVALID_VALUE at Knob.cpp: 12"), std::string::npos) << lines[0];
    EXPECT_TRUE(linesWithoutError.empty());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
