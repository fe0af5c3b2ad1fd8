#include "jucequorvellib/src/graphics/OpenGLGraphicalUtility.h"
#include "jucequorvellib/src/graphics/core/OpenGLGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using OpenGLGeometry::Vec2;

Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}

float Distance(Vec2 a, Vec2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// ---- Circles ----------------------------------------------------------------------------------

struct CircleCase
{
    const char* name;
    float radiusX, radiusY;
    int segments;
};

class CircleSegments : public testing::TestWithParam<CircleCase>
{
};

TEST_P(CircleSegments, FanClosesTheRimWithTheSegmentCount)
{
    const CircleCase& c = GetParam();
    std::vector<Vec2> fan;
    OpenGLGeometry::BuildFilledCircleFan(Vec2{10.f, 20.f}, c.radiusX, c.radiusY, fan);
    ASSERT_EQ(fan.size(), static_cast<std::size_t>(c.segments) + 2);
    EXPECT_EQ(fan[0], (Vec2{10.f, 20.f}));
    EXPECT_NEAR(fan[1].x, 10.f, 1e-4f) << "the rim starts at (0, 1)";
    EXPECT_NEAR(fan[1].y, 20.f + c.radiusY, 1e-4f);
    EXPECT_NEAR(Distance(fan[1], fan.back()), 0.f, 1e-2f) << "the last point closes the rim";
    for (std::size_t i = 1; i < fan.size(); ++i)
    {
        const float nx = (fan[i].x - 10.f) / c.radiusX, ny = (fan[i].y - 20.f) / c.radiusY;
        EXPECT_NEAR(nx * nx + ny * ny, 1.f, 1e-3f) << "point " << i << " lies on the ellipse";
    }

    std::vector<Vec2> ring;
    OpenGLGeometry::BuildRingStrip(Vec2{0.f, 0.f}, c.radiusX, c.radiusY, 4.f, ring);
    ASSERT_EQ(ring.size(), 2 * (static_cast<std::size_t>(c.segments) + 1));
    EXPECT_NEAR(ring[0].y, c.radiusY + 2.f, 1e-4f) << "outer first";
    EXPECT_NEAR(ring[1].y, c.radiusY - 2.f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Radii, CircleSegments,
                         testing::Values(CircleCase{"Radius10", 10.f, 10.f, 20}, CircleCase{"Radius100", 100.f, 100.f, 50},
                                         CircleCase{"Radius41", 41.f, 41.f, 20}, CircleCase{"Radius43", 43.f, 43.f, 21},
                                         CircleCase{"EllipseTakesTheLargerRadius", 30.f, 90.f, 45},
                                         CircleCase{"TinyRadius", 0.5f, 0.5f, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Arcs -------------------------------------------------------------------------------------

struct ArcCase
{
    const char* name;
    int count;
    float from, to;
    std::size_t appended;
};

class ArcPoints : public testing::TestWithParam<ArcCase>
{
};

TEST_P(ArcPoints, AppendCountPlusOnePointsOnlyForAForwardArc)
{
    const ArcCase& c = GetParam();
    std::vector<Vec2> out{Vec2{-1.f, -1.f}};
    OpenGLGeometry::BuildArcPoints(out, c.count, Vec2{5.f, 5.f}, 2.f, c.from, c.to);
    ASSERT_EQ(out.size(), 1 + c.appended);
    EXPECT_EQ(out[0], (Vec2{-1.f, -1.f})) << "points are appended, not replacing";
    EXPECT_GE(out.capacity(), 1 + static_cast<std::size_t>(std::max(c.count, 0)) + 1);
    if (c.appended == 0)
        return;
    EXPECT_NEAR(out[1].x, 5.f + 2.f * std::cos(c.from), 1e-5f);
    EXPECT_NEAR(out[1].y, 5.f + 2.f * std::sin(c.from), 1e-5f);
    EXPECT_NEAR(out.back().x, 5.f + 2.f * std::cos(c.to), 1e-5f);
    EXPECT_NEAR(out.back().y, 5.f + 2.f * std::sin(c.to), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Angles, ArcPoints,
                         testing::Values(ArcCase{"HalfTurnInFourSteps", 4, 0.f, static_cast<float>(M_PI), 5},
                                         ArcCase{"EmptyArc", 4, 1.f, 1.f, 0},
                                         ArcCase{"ReversedArc", 4, 2.f, 1.f, 0},
                                         ArcCase{"OneStep", 1, -1.f, 1.f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bézier curves ----------------------------------------------------------------------------

TEST(CubicBeziers, TwentyPointsPerSegmentThenTheLastEnd)
{
    const std::vector<std::array<Vec2, 4>> segments{
        {Vec2{0, 0}, Vec2{0, 10}, Vec2{10, 10}, Vec2{10, 0}},
        {Vec2{10, 0}, Vec2{10, -10}, Vec2{20, -10}, Vec2{20, 0}},
    };
    std::vector<Vec2> out{Vec2{99, 99}};
    OpenGLGeometry::FlattenCubicBeziers(segments, out);
    ASSERT_EQ(out.size(), 41u);
    EXPECT_EQ(out.front(), (Vec2{0, 0})) << "the list is cleared first";
    EXPECT_EQ(out.back(), (Vec2{20, 0}));
    EXPECT_EQ(out[20], (Vec2{10, 0})) << "the second segment starts at t = 0";
    // t = 0.5 of the first segment (the tenth step, accumulated in single precision).
    EXPECT_NEAR(out[10].x, 5.f, 1e-4f);
    EXPECT_NEAR(out[10].y, 7.5f, 1e-4f);

    OpenGLGeometry::FlattenCubicBeziers({}, out);
    EXPECT_TRUE(out.empty());
}

// ---- Strips -----------------------------------------------------------------------------------

TEST(FadingStrip, EdgesFollowTheAveragedNormalAndCloseOnAnExactlyRepeatedPoint)
{
    std::vector<Vec2> strip;
    OpenGLGeometry::BuildFadingStrip(std::vector<Vec2>{{0, 0}, {10, 0}}, 2.f, strip);
    EXPECT_TRUE(strip.empty()) << "fewer than three points";

    // Open: a right angle; the ends use their single segment.
    OpenGLGeometry::BuildFadingStrip(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}, 2.f, strip);
    ASSERT_EQ(strip.size(), 6u);
    EXPECT_EQ(strip[0], (Vec2{0, 0}));
    EXPECT_NEAR(strip[1].x, 0.f, 1e-5f);
    EXPECT_NEAR(strip[1].y, 2.f, 1e-5f);
    const float d = 2.f / std::sqrt(2.f);
    EXPECT_NEAR(strip[3].x, 10.f - d, 1e-5f) << "the corner takes the averaged direction";
    EXPECT_NEAR(strip[3].y, d, 1e-5f);
    EXPECT_NEAR(strip[5].x, 8.f, 1e-5f);
    EXPECT_NEAR(strip[5].y, 10.f, 1e-5f);

    // Closed square: the first point's incoming segment comes from the second-to-last point.
    OpenGLGeometry::BuildFadingStrip(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2.f, strip);
    ASSERT_EQ(strip.size(), 10u);
    EXPECT_NEAR(strip[1].x, d, 1e-5f);
    EXPECT_NEAR(strip[1].y, d, 1e-5f);
    EXPECT_NEAR(strip[9].x, strip[1].x, 1e-5f) << "both ends of a closed polyline agree";
    EXPECT_NEAR(strip[9].y, strip[1].y, 1e-5f);
}

// ---- Thick polylines --------------------------------------------------------------------------

struct ThickLineCase
{
    const char* name;
    std::vector<Vec2> points;
    std::size_t vertices;
};

class ThickLines : public testing::TestWithParam<ThickLineCase>
{
};

TEST_P(ThickLines, FourVerticesPerSegmentPlusThreePerSharpJoin)
{
    std::vector<float> out{1.f, 2.f};
    OpenGLGeometry::BuildThickLineTriangles(GetParam().points, out, 2.f);
    EXPECT_EQ(out.size(), 2 * GetParam().vertices);
}

Vec2 AtAngle(float degrees, float length)
{
    const float r = degrees * static_cast<float>(M_PI) / 180.f;
    return {length * std::cos(r), length * std::sin(r)};
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, ThickLines,
    testing::Values(ThickLineCase{"NoPoint", {}, 0}, ThickLineCase{"OnePoint", {{1, 1}}, 0},
                    ThickLineCase{"TwoPointsAreOpenEvenWhenEqual", {{1, 1}, {1, 1}}, 4},
                    ThickLineCase{"OpenL", {{0, 0}, {10, 0}, {10, 10}}, 8},
                    // 170° turn: u·v = cos 170° < −0.75.
                    ThickLineCase{"Hairpin170", {{0, 0}, {10, 0}, Vec2{10, 0} + AtAngle(170.f, 10.f)}, 8 + 3},
                    // 135° turn: u·v = cos 135° ≈ −0.707, still a mitre.
                    ThickLineCase{"Turn135IsMitred", {{0, 0}, {10, 0}, Vec2{10, 0} + AtAngle(135.f, 10.f)}, 8},
                    // Ends 0.00005 apart: closed, so three segments, no mirrored ends.
                    ThickLineCase{"NearlyClosedTriangle", {{0, 0}, {10, 0}, {0, 10}, {0.00005f, 0}}, 12},
                    ThickLineCase{"OpenWhenEndsFarther", {{0, 0}, {10, 0}, {0, 10}, {0.001f, 0}}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThickLines, OffsetsAreHalfTheThicknessAndTheBevelCoversTheOuterSide)
{
    std::vector<float> out;
    OpenGLGeometry::BuildThickLineTriangles(std::vector<Vec2>{{0, 0}, {10, 0}}, out, 4.f);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_THAT(out, testing::Pointwise(testing::FloatNear(1e-5f),
                                        std::vector<float>{0, 2, 0, -2, 10, 2, 10, -2}));

    // A hairpin turning left (counter-clockwise): the gap opens on the right of both segments.
    const Vec2 a{10, 0};
    const std::vector<Vec2> hairpin{{0, 0}, a, a + AtAngle(170.f, 10.f)};
    OpenGLGeometry::BuildThickLineTriangles(hairpin, out, 4.f);
    ASSERT_EQ(out.size(), 22u);
    // Second segment: bevel first, at its start A = (10, 0).
    const float* bevel = &out[8];
    EXPECT_NEAR(bevel[0], 10.f, 1e-4f);
    EXPECT_NEAR(bevel[1], -2.f, 1e-4f) << "the right of the incoming segment";
    EXPECT_NEAR(bevel[4], 10.f, 1e-4f);
    EXPECT_NEAR(bevel[5], 0.f, 1e-4f) << "then A itself";
}

// ---- Curve batches ----------------------------------------------------------------------------

std::vector<Vec2> Ramp(std::size_t n)
{
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({static_cast<float>(i), 0.f});
    return points;
}

struct BatchCase
{
    const char* name;
    std::size_t points;
    float overlap;
    std::vector<OpenGLGeometry::CurveBatch> batches;
};

class CurveBatches : public testing::TestWithParam<BatchCase>
{
};

TEST_P(CurveBatches, SplitIntoQuadsOfAtMost64PointsThatOverlap)
{
    const BatchCase& c = GetParam();
    const auto batches = OpenGLGeometry::PlanCurveBatches(Ramp(c.points), c.points, c.overlap);
    ASSERT_EQ(batches.size(), c.batches.size());
    for (std::size_t i = 0; i < batches.size(); ++i)
    {
        EXPECT_EQ(batches[i].start, c.batches[i].start) << "batch " << i;
        EXPECT_EQ(batches[i].count, c.batches[i].count) << "batch " << i;
        EXPECT_FLOAT_EQ(batches[i].x0, c.batches[i].x0) << "batch " << i;
        EXPECT_FLOAT_EQ(batches[i].xEnd, c.batches[i].xEnd) << "batch " << i;
        EXPECT_EQ(batches[i].iteration, static_cast<int>(i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveBatches,
    testing::Values(BatchCase{"HundredPointsShareThePoint63", 100, 0.f, {{0, 64, 0, 63, 0}, {63, 37, 63, 99, 1}}},
                    BatchCase{"SixtyFourPointsOneQuadReachingPastTheLast", 64, 3.f, {{0, 64, 0, 66, 0}}},
                    // Overlap 4: the first quad ends at 59 (63 − 4); the next starts at 55 (59 − 4).
                    BatchCase{"OverlapMovesBothEdgesBack", 100, 4.f, {{0, 64, 0, 59, 0}, {55, 45, 55, 103, 1}}},
                    BatchCase{"FourBatches", 200, 0.f,
                              {{0, 64, 0, 63, 0}, {63, 64, 63, 126, 1}, {126, 64, 126, 189, 2}, {189, 11, 189, 199, 3}}},
                    BatchCase{"NoPoints", 0, 0.f, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurveBatches, AnOverlapWiderThanTheBatchStillMovesOn)
{
    const auto batches = OpenGLGeometry::PlanCurveBatches(Ramp(130), 130, 500.f);
    ASSERT_FALSE(batches.empty());
    for (std::size_t i = 1; i < batches.size(); ++i)
        EXPECT_GT(batches[i].start, batches[i - 1].start);
    EXPECT_EQ(batches.back().start + batches.back().count, 130u);
}

// ---- Small helpers ----------------------------------------------------------------------------

TEST(EdgeFades, AlphaIsClampedAndRoundedToBytes)
{
    EXPECT_FLOAT_EQ(OpenGLGeometry::EdgeFadeAlpha(-1.f), 0.f);
    EXPECT_FLOAT_EQ(OpenGLGeometry::EdgeFadeAlpha(2.f), 1.f);
    EXPECT_FLOAT_EQ(OpenGLGeometry::EdgeFadeAlpha(0.5f), 128.f / 255.f);
}

TEST(OpenGLErrors, LinesNameTheCodeAndWhere)
{
    EXPECT_EQ(OpenGLGeometry::OpenGLErrorLine(1281, "Knob.cpp", 42), "[OpenGL Error] 1281: GL_INVALID_VALUE at Knob.cpp: 42");
    EXPECT_EQ(OpenGLGeometry::OpenGLErrorLine(1285, "a.cpp", 7), "[OpenGL Error] 1285: GL_OUT_OF_MEMORY at a.cpp: 7");
    EXPECT_EQ(OpenGLGeometry::OpenGLErrorLine(1280, "a.cpp", 1), "[OpenGL Error] 1280: GL_INVALID_ENUM at a.cpp: 1");
    EXPECT_EQ(OpenGLGeometry::OpenGLErrorLine(1282, "a.cpp", 1),
              "[OpenGL Error] 1282: GL_INVALID_OPERATION at a.cpp: 1");
    EXPECT_EQ(OpenGLGeometry::OpenGLErrorLine(1286, "a.cpp", 1), "[OpenGL Error] 1286: Unknown error at a.cpp: 1");
}

// ---- On JUCE's types --------------------------------------------------------------------------

TEST(PathToPolylines, OnePolylinePerSubPathClosedOnesEndWhereTheyStarted)
{
    std::vector<std::vector<juce::Point<float>>> out;
    OpenGLGraphicalUtility::PathToPolylines(juce::Path(), out);
    EXPECT_TRUE(out.empty());

    juce::Path path;
    path.addRectangle(0.f, 0.f, 10.f, 10.f);
    path.startNewSubPath(20.f, 0.f);
    path.lineTo(30.f, 0.f);
    path.lineTo(30.f, 10.f);
    path.closeSubPath();
    OpenGLGraphicalUtility::PathToPolylines(path, out);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), 5u);
    EXPECT_EQ(out[0].front(), out[0].back());
    EXPECT_EQ(out[1].front(), juce::Point<float>(20.f, 0.f));
    EXPECT_EQ(out[1].back(), juce::Point<float>(20.f, 0.f));
    EXPECT_EQ(out[1].size(), 4u);
}

TEST(JucePoints, TheHelpersBuildJucePointListsAsTheyAre)
{
    std::vector<juce::Point<float>> arc;
    OpenGLGraphicalUtility::BuildArcPoints(arc, 4, {0.f, 0.f}, 1.f, 0.f, static_cast<float>(M_PI));
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_NEAR(arc[2].y, 1.f, 1e-6f);
    static_assert(sizeof(juce::Point<float>) == 2 * sizeof(float), "vertex lists go to OpenGL as they are");
    std::vector<float> vertices;
    OpenGLGraphicalUtility::PushVertex(vertices, {3.f, 4.f});
    EXPECT_EQ(vertices, (std::vector<float>{3.f, 4.f}));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
