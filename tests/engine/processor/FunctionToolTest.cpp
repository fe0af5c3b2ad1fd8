#include "engine/processor/FunctionTool.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quorvel::dsp;

namespace {

using Curve = FunctionTool<16u, false>;

struct Point
{
    float x;
    float y;
};

struct Probe
{
    float x;
    float y;
    float position;
    float nextPoint;
};

struct CurveCase
{
    const char* name;
    unsigned last;
    std::vector<Point> points;
    std::vector<float> tensions;
    float tensionMode;
    float bipolar;
    float scale;
    std::vector<Probe> probes;
};

// Applies the parameters as a preset would, then runs one block so the arrays follow them.
void Apply(Curve& curve, const CurveCase& c)
{
    curve.SetParameterValue(Curve::kLastActivePointIndex, static_cast<float>(c.last));
    for (unsigned k = 0; k < c.points.size(); ++k)
    {
        curve.SetParameterValue(Curve::PointXIndex(k), c.points[k].x);
        curve.SetParameterValue(Curve::PointYIndex(k), c.points[k].y);
    }
    for (unsigned k = 0; k < c.tensions.size(); ++k)
        curve.SetParameterValue(Curve::TensionIndex(k), c.tensions[k]);
    curve.SetParameterValue(Curve::kTensionMode, c.tensionMode);
    curve.SetParameterValue(Curve::kBipolar, c.bipolar);
    curve.SetParameterValue(Curve::kScale, c.scale);
}

void RunBlock(Curve& curve)
{
    ModuleProcessContext context;
    context.mFrameCount = 44;
    RunModuleBlock(curve, context);
}

class CurveShape : public ::testing::TestWithParam<CurveCase>
{
};

const std::vector<Point> kIdentityPoints = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
const std::vector<Point> kRisePoints = {{0.0f, 0.2f}, {1.0f, 0.8f}};
const std::vector<Point> kUnitRise = {{0.0f, 0.0f}, {1.0f, 1.0f}};

} // namespace

TEST(FunctionTool, ParametersAndDefaults)
{
    Curve curve("VelocityCurve");
    ASSERT_EQ(curve.GetParameterCount(), 86u);
    EXPECT_EQ(curve.GetInputCount(), 0u);
    EXPECT_EQ(curve.GetOutputCount(), 0u);
    const struct
    {
        unsigned index;
        const char* name;
    } names[] = {{0, "LastActivePointIndex"}, {3, "Scale"},     {4, "FeedbackNextPoint"}, {6, "TensionMode"},
                 {7, "PointX1"},              {22, "PointX16"}, {23, "PointY1"},          {38, "PointY16"},
                 {39, "Tension1"},            {53, "Tension15"}, {54, "RandomX1"},        {85, "RandomY16"}};
    for (const auto& n : names)
    {
        char text[64];
        Quorvel::dsp::ParamNameBuffer buffer(text, sizeof text);
        curve.GetParameterName(n.index, buffer);
        EXPECT_EQ(buffer.View(), std::string("VelocityCurve_") + n.name);
    }
    EXPECT_EQ(curve.GetParameterValue(Curve::kScale), -1.0f);
    EXPECT_EQ(curve.GetParameterValue(Curve::TensionIndex(14)), -1000.0f);
    curve.SetParameterNormalized(Curve::kLastActivePointIndex, 1.0f);
    EXPECT_EQ(curve.GetParameterValue(Curve::kLastActivePointIndex), 15.0f);
}

TEST_P(CurveShape, ValuesAndReadBackAtProbes)
{
    const CurveCase& c = GetParam();
    Curve curve("VelocityCurve");
    Apply(curve, c);
    curve.Init(44, 44100.0f);
    RunBlock(curve);
    for (const Probe& p : c.probes)
    {
        EXPECT_NEAR(curve.Evaluate(p.x), p.y, 1e-4f) << c.name << " at " << p.x;
        EXPECT_NEAR(curve.GetParameterValue(Curve::kFeedbackPositionInSegment), p.position, 1e-5f)
            << c.name << " at " << p.x;
        EXPECT_EQ(curve.GetParameterValue(Curve::kFeedbackNextPoint), p.nextPoint) << c.name << " at " << p.x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveShape,
    ::testing::Values(
        CurveCase{"Identity", 2, kIdentityPoints, {0.0f, 0.0f}, 0, 0, 1,
                  {{0.3f, 0.3f, 0.6f, 1}, {0.75f, 0.75f, 0.5f, 2}, {0.0f, 0.0f, 0.0f, 1},
                   {1.0f, 1.0f, 1.0f, 2}, {1.5f, 1.0f, 1.0f, 2}, {-0.5f, 0.0f, 0.0f, 1}}},
        // No segment: the constant first value everywhere.
        CurveCase{"SinglePoint", 0, {{0.3f, 0.7f}}, {}, 0, 0, 1, {{0.0f, 0.7f, 1.0f, 0}, {0.9f, 0.7f, 1.0f, 0}}},
        // Tension 1000 holds the start value to the segment's end; -1000 jumps at its start.
        CurveCase{"HoldToEnd", 1, kRisePoints, {1000.0f}, 0, 0, 1,
                  {{0.5f, 0.2f, 0.5f, 1}, {0.99f, 0.2f, 0.99f, 1}, {1.0f, 0.8f, 1.0f, 1}}},
        CurveCase{"JumpAtStart", 1, kRisePoints, {-1000.0f}, 0, 0, 1,
                  {{0.0f, 0.8f, 0.0f, 1}, {0.01f, 0.8f, 0.01f, 1}}},
        // Exponential bends: (e^(Tt) - 1) / (e^T - 1).
        CurveCase{"ExponentialSlowStart", 1, kUnitRise, {5.0f}, 0, 0, 1,
                  {{0.5f, 0.0758582f, 0.5f, 1}, {0.9f, 0.6038615f, 0.9f, 1}}},
        CurveCase{"ExponentialFastStart", 1, kUnitRise, {-5.0f}, 0, 0, 1,
                  {{0.5f, 0.9241418f, 0.5f, 1}, {0.1f, 0.3961385f, 0.1f, 1}}},
        // S-curve without tension: (1 - cos(pi t)) / 2.
        CurveCase{"SCurve", 1, kUnitRise, {0.0f}, 1, 0, 1,
                  {{0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.1464466f, 0.25f, 1}, {0.75f, 0.8535534f, 0.75f, 1}}},
        // Large tensions steepen it at the end (positive) or at the start (negative).
        CurveCase{"SCurveLateRise", 1, kUnitRise, {200.0f}, 1, 0, 1, {{0.9f, 0.0f, 0.9f, 1}}},
        CurveCase{"SCurveEarlyRise", 1, kUnitRise, {-200.0f}, 1, 0, 1, {{0.1f, 1.0f, 0.1f, 1}}},
        // Scale -1 without "Bipolar" inverts: 1 - y.
        CurveCase{"Inverted", 2, kIdentityPoints, {0.0f, 0.0f}, 0, 0, -1, {{0.3f, 0.7f, 0.6f, 1}, {1.0f, 0.0f, 1.0f, 2}}},
        CurveCase{"Bipolar", 2, kIdentityPoints, {0.0f, 0.0f}, 0, 1, 1, {{0.5f, 0.0f, 0.0f, 2}, {1.0f, 1.0f, 1.0f, 2}}},
        CurveCase{"BipolarHalfScale", 2, kIdentityPoints, {0.0f, 0.0f}, 0, 1, 0.5f, {{0.0f, -0.5f, 0.0f, 1}}},
        // A point given left of its predecessor is moved onto it; the next segment keeps the
        // slope of its own parameters (0.2 over 0.6).
        CurveCase{"PointBehindItsPredecessor", 3, {{0.0f, 0.0f}, {0.6f, 0.6f}, {0.4f, 0.8f}, {1.0f, 1.0f}},
                  {0.0f, 0.0f, 0.0f}, 0, 0, 1, {{0.7f, 0.8f + 0.1f / 3.0f, 0.25f, 3}, {0.3f, 0.3f, 0.5f, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The velocity-curve set-up of the instrument with the construction defaults: every tension is
// -1000, so each segment jumps at its start to its end value.
TEST(FunctionTool, ConstructionDefaultsJumpAtSegmentStarts)
{
    Curve curve("VelocityCurve");
    curve.SetParameterValue(Curve::kScale, 1.0f);
    curve.SetParameterValue(Curve::kLastActivePointIndex, 2.0f);
    const Point points[] = {{0.0f, 0.1f}, {0.5f, 0.5f}, {1.0f, 0.9f}};
    for (unsigned k = 0; k < 3; ++k)
    {
        curve.SetParameterValue(Curve::PointXIndex(k), points[k].x);
        curve.SetParameterValue(Curve::PointYIndex(k), points[k].y);
    }
    curve.Init(44, 44100.0f);
    RunBlock(curve);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.2f), 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.7f), 0.9f);
}

// Later parameter changes reach the arrays at the next block: moving a point, the last point's
// index and the tension family.
TEST(FunctionTool, ChangesApplyAtTheNextUpdate)
{
    Curve curve("VelocityCurve");
    Apply(curve, {"Identity", 2, kIdentityPoints, {0.0f, 0.0f}, 0, 0, 1, {}});
    curve.Init(44, 44100.0f);
    RunBlock(curve);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.25f, 1e-6f);
    curve.SetParameterValue(Curve::PointYIndex(1), 0.9f);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.25f, 1e-6f); // not before the update
    RunBlock(curve);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.45f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(0.75f), 0.95f, 1e-6f);
    // Only the first segment left: the curve now ends at point 2, pinned at x = 1.
    curve.SetParameterValue(Curve::kLastActivePointIndex, 1.0f);
    RunBlock(curve);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.45f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.9f, 1e-6f);
    curve.SetParameterValue(Curve::kTensionMode, 1.0f);
    RunBlock(curve);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.9f * 0.1464466f, 1e-4f);
}

TEST(FunctionTool, UpdatesAndEvaluationAllocateNothing)
{
    Curve curve("VelocityCurve");
    curve.Init(44, 44100.0f);
    RunBlock(curve);
    Quorvel::test::AllocationCounter counter;
    float sum = 0.0f;
    for (unsigned n = 0; n < 2000; ++n)
    {
        curve.SetParameterNormalized(Curve::kLastActivePointIndex, 0.0625f * static_cast<float>(n % 16));
        curve.SetParameterNormalized(Curve::PointYIndex(n % 16), 0.001f * static_cast<float>(n));
        curve.SetParameterNormalized(Curve::TensionIndex(n % 15), 0.0005f * static_cast<float>(n));
        curve.SetParameterNormalized(Curve::kTensionMode, static_cast<float>((n / 100) % 2));
        RunBlock(curve);
        sum += curve.Evaluate(0.0005f * static_cast<float>(n));
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}
