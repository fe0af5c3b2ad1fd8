#include "jucequorvellib/src/graphics/core/CableSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Quorvel::JuceQuorvelLib::cables::test {
namespace {

Physics Settled()
{
    Physics p;
    p.gravity = 400.0;
    p.airDamping = 8.0;
    p.springStrength = 1000.0;
    p.timeStep = 0.01;
    p.mass = 1.0;
    p.fingerStrength = 30.0;
    p.fingerSize = 4.0;
    return p;
}

// ---- Iterations -------------------------------------------------------------------------------

struct IterationCase
{
    const char* name;
    std::int64_t elapsed;
    int iterations;
};

class Iterations : public testing::TestWithParam<IterationCase>
{
};

TEST_P(Iterations, OnePer10MsAtLeastOneAtMost100)
{
    EXPECT_EQ(Rope::IterationsFor(GetParam().elapsed), GetParam().iterations);
}

INSTANTIATE_TEST_SUITE_P(Gaps, Iterations,
                         testing::Values(IterationCase{"Same", 0, 1}, IterationCase{"FiveMs", 5, 1},
                                         IterationCase{"NineteenMs", 19, 1}, IterationCase{"OneTick", 25, 2},
                                         IterationCase{"JustUnderOneSecond", 999, 99},
                                         IterationCase{"OneSecond", 1000, 100}, IterationCase{"TwoSeconds", 2000, 100},
                                         IterationCase{"ClockWentBack", -50, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rope stepped by hand `steps` times equals the simulated one.
void ExpectSimulateRuns(std::int64_t elapsed, int steps)
{
    const Physics physics = Settled();
    Rope simulated(&physics), stepped(&physics);
    simulated.InitNodes(0, 0, 200, 0);
    stepped.InitNodes(0, 0, 200, 0);
    simulated.SetLastSimulationTime(10'000);
    simulated.Simulate(10'000 + elapsed, 0.8f);
    for (int i = 0; i < steps; ++i)
        stepped.Step();
    for (std::size_t i = 0; i < simulated.GetNodes().size(); ++i)
    {
        EXPECT_DOUBLE_EQ(simulated.GetNodes()[i].y, stepped.GetNodes()[i].y) << "point " << i;
        EXPECT_DOUBLE_EQ(simulated.GetNodes()[i].vy, stepped.GetNodes()[i].vy) << "point " << i;
    }
    EXPECT_EQ(simulated.GetLastSimulationTime(), 10'000 + elapsed);
}

TEST(RopeSimulation, FiveMsRunsOneIterationTwoSecondsRunAHundred)
{
    ExpectSimulateRuns(5, 1);
    ExpectSimulateRuns(2000, 100);
}

// ---- The rope ---------------------------------------------------------------------------------

TEST(RopeSimulation, PointsAreSpacedEvenlyWithABulgeProfileAndFixedEnds)
{
    const Physics physics = Settled();
    Rope rope(&physics);
    rope.InitNodes(100, 100, 300, 100);
    const auto& nodes = rope.GetNodes();
    ASSERT_EQ(nodes.size(), 40u);
    for (std::size_t i = 1; i < nodes.size(); ++i)
        EXPECT_NEAR(nodes[i].x - nodes[i - 1].x, 200.0 / 39.0, 1e-9) << "point " << i;
    EXPECT_DOUBLE_EQ(nodes.front().x, 100.0);
    EXPECT_DOUBLE_EQ(nodes.back().x, 300.0);
    EXPECT_FALSE(nodes.front().movable);
    EXPECT_FALSE(nodes.back().movable);
    EXPECT_TRUE(nodes[20].movable);
    EXPECT_DOUBLE_EQ(nodes.front().bulge, 0.0);
    EXPECT_NEAR(nodes.back().bulge, 0.0, 1e-6);
    EXPECT_GT(nodes[19].bulge, 49.9);
    EXPECT_DOUBLE_EQ(nodes[5].inverseMass, 1.0);

    Physics weightless = physics;
    weightless.mass = 0.0;
    Rope still(&weightless);
    still.InitNodes(0, 0, 10, 0);
    EXPECT_DOUBLE_EQ(still.GetNodes()[3].inverseMass, 0.0) << "no division by a zero mass";
}

TEST(RopeSimulation, GravitySagsTheMiddleWhichSettlesWhileTheEndsStay)
{
    const Physics physics = Settled();
    Rope rope(&physics);
    rope.InitNodes(100, 100, 300, 100);
    std::int64_t now = 1000;
    rope.SetLastSimulationTime(now);
    for (int i = 0; i < 600; ++i)
        rope.Simulate(now += 25, 0.8f);
    const auto& nodes = rope.GetNodes();
    EXPECT_DOUBLE_EQ(nodes.front().x, 100.0);
    EXPECT_DOUBLE_EQ(nodes.front().y, 100.0);
    EXPECT_DOUBLE_EQ(nodes.back().y, 100.0);
    const double sag = nodes[20].y - 100.0;
    EXPECT_GT(sag, 5.0) << "the middle hangs below the straight line";
    for (std::size_t i = 1; i + 1 < nodes.size(); ++i)
        EXPECT_GT(nodes[i].y, 100.0) << "point " << i;
    EXPECT_LT(std::abs(nodes[20].vy), 1.0) << "air damping bled the motion off";
    for (int i = 0; i < 40; ++i)
        rope.Simulate(now += 25, 0.8f);
    EXPECT_NEAR(nodes[20].y - 100.0, sag, 0.05) << "settled";
}

TEST(RopeSimulation, AnActiveFingerPushesTheMiddleAsideAndNeverFades)
{
    Physics physics = Settled();
    Rope free(&physics);
    free.InitNodes(100, 100, 300, 100);
    Physics pushing = physics;
    pushing.fingerActive = true;
    pushing.fingerStrength = 4000.0;
    pushing.fingerX = 200.0;
    pushing.fingerY = 96.0; // just above the middle
    Rope pushed(&pushing);
    pushed.InitNodes(100, 100, 300, 100);
    std::int64_t now = 0;
    for (int i = 0; i < 40; ++i)
    {
        now += 25;
        free.Simulate(now, 0.8f);
        EXPECT_FALSE(pushed.Simulate(now, 0.8f).has_value()) << "an active finger never fades a cable";
    }
    EXPECT_GT(pushed.GetNodes()[20].y, free.GetNodes()[20].y + 1.0) << "pushed down, away from the pointer";
    EXPECT_DOUBLE_EQ(pushed.GetNodes().front().y, 100.0);
}

// ---- Fading -----------------------------------------------------------------------------------

struct FadeFixture
{
    Physics physics = Settled();
    Rope rope{&physics};
    FadeFixture()
    {
        physics.fingerStrength = 15.0;
        rope.InitNodes(100, 100, 300, 100);
    }
    void PointAt(double x, double y)
    {
        physics.fingerX = x;
        physics.fingerY = y;
    }
};

TEST(CableFade, ARopeSettlesAt08AndFadesInStepsWhileThePointerRestsOnItsMiddle)
{
    FadeFixture f;
    f.PointAt(0, 0);
    float alpha = 1.f;
    alpha = f.rope.FadeStep(0, alpha).value();
    EXPECT_FLOAT_EQ(alpha, 0.8f);
    alpha = f.rope.FadeStep(25, alpha).value();
    EXPECT_FLOAT_EQ(alpha, 0.8f) << "never above 0.8";

    f.PointAt(200, 102);
    EXPECT_FALSE(f.rope.FadeStep(50, alpha).has_value()) << "hovered for 25 ms";
    EXPECT_FALSE(f.rope.FadeStep(325, alpha).has_value()) << "300 ms is not yet enough";
    const float expected[] = {0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.2f};
    std::int64_t now = 326;
    for (float e : expected)
    {
        alpha = f.rope.FadeStep(now, alpha).value();
        EXPECT_NEAR(alpha, e, 1e-6f);
        now += 25;
    }

    f.PointAt(200, 300);
    EXPECT_NEAR(f.rope.FadeStep(now, alpha).value(), 0.3f, 1e-6f) << "the pointer left: back up";
}

TEST(CableFade, NearAnEndOrWithAButtonHeldTheCableStays)
{
    FadeFixture f;
    f.PointAt(105, 100); // on the rope, within 20 of its first point
    for (std::int64_t now = 0; now < 1000; now += 25)
        EXPECT_FLOAT_EQ(f.rope.FadeStep(now, 0.8f).value(), 0.8f);

    f.PointAt(200, 100);
    f.rope.SetButtonPressed(true);
    for (std::int64_t now = 1000; now < 2000; now += 25)
        EXPECT_FALSE(f.rope.FadeStep(now, 0.8f).has_value());
}

TEST(CableFade, PointerTestsUseTheBulgedPositions)
{
    FadeFixture f;
    f.physics.bulgeFactor = 0.01;
    f.physics.bulgeCentreX = 200.0;
    f.physics.bulgeCentreY = 150.0;
    // The middle is pushed 50 × 0.01 × 50 = 25 up from (200, 100) to (200, 75); the ends stay.
    double x = 0, y = 0;
    f.rope.DisplacedPosition(f.rope.GetNodes()[0], x, y);
    EXPECT_DOUBLE_EQ(y, 100.0);
    f.PointAt(200, 75);
    EXPECT_FALSE(f.rope.FadeStep(0, 0.8f).has_value());
    f.PointAt(200, 100);
    EXPECT_FLOAT_EQ(f.rope.FadeStep(400, 0.8f).value(), 0.8f) << "the straight rope is not where it is tested";
}

// ---- Tube strokes and ramp --------------------------------------------------------------------

struct StrokeCase
{
    const char* name;
    int width;
    std::vector<CableStroke> strokes;
};

class Strokes : public testing::TestWithParam<StrokeCase>
{
};

TEST_P(Strokes, ClimbTheRampOnePixelThinnerEachTime)
{
    const auto strokes = PlanCableStrokes(GetParam().width);
    const auto& expected = GetParam().strokes;
    ASSERT_EQ(strokes.size(), expected.size());
    for (std::size_t i = 0; i < strokes.size(); ++i)
    {
        EXPECT_EQ(strokes[i].paletteIndex, expected[i].paletteIndex) << "stroke " << i;
        EXPECT_EQ(strokes[i].useBaseColour, expected[i].useBaseColour) << "stroke " << i;
        EXPECT_EQ(strokes[i].halfAlpha, expected[i].halfAlpha) << "stroke " << i;
        EXPECT_NEAR(strokes[i].thickness, expected[i].thickness, 1e-4f) << "stroke " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Strokes,
    testing::Values(StrokeCase{"Five", 5, {{0, false, true, 3.333333f}, {170, false, false, 2.333333f}, {255, false, false, 1.333333f}}},
                    StrokeCase{"Three", 3, {{0, false, true, 2.f}, {255, false, false, 1.f}}},
                    StrokeCase{"Eight", 8,
                               {{0, false, true, 5.333333f}, {85, false, false, 4.333333f},
                                {170, false, false, 3.333333f}, {255, false, false, 2.333333f}}},
                    // No ramp to divide: the base colour, as it is.
                    StrokeCase{"TwoUsesTheBaseColour", 2, {{0, true, false, 1.333333f}}},
                    StrokeCase{"OneUsesTheBaseColour", 1, {{0, true, false, 0.6666667f}}},
                    StrokeCase{"ZeroDrawsNothing", 0, {}}, StrokeCase{"NegativeDrawsNothing", -4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CableRamp, RunsFromDarkToPaleWithPaleAlphaTruncatingEachChannel)
{
    const auto ramp = BuildCableRamp(0xff204060u, 0x80ffeeddu);
    EXPECT_EQ(ramp[0], 0x80204060u);
    EXPECT_EQ(ramp[255], 0x80ffeeddu);
    // red: 255 − (255 − 32) × 127 / 255 = 255 − 111 (111.06 truncated) = 144.
    EXPECT_EQ((ramp[128] >> 16) & 0xffu, 144u);
    for (std::size_t i = 1; i < ramp.size(); ++i)
        EXPECT_GE(ramp[i] & 0xffu, ramp[i - 1] & 0xffu) << "entry " << i;
}

// ---- View geometry ----------------------------------------------------------------------------

TEST(CableView, BoundsFollowThePointsWithAMarginOnlyWhenTheyDrift)
{
    const Physics physics = Settled();
    Rope rope(&physics);
    rope.InitNodes(100, 100, 300, 100);
    const auto points = RoundCablePoints(rope.GetNodes());
    EXPECT_EQ(points[1], (IntPoint{105, 100})) << "5.128 plus 0.5, truncated";
    const auto bounds = CableViewBounds(points, {});
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, (IntRect{90, 90, 220, 20}));
    // Bounds within 6 of the points' box on every side stay.
    EXPECT_FALSE(CableViewBounds(points, {95, 95, 210, 10}).has_value());
    EXPECT_TRUE(CableViewBounds(points, {94, 95, 211, 10}).has_value());

    const IntRect boxes = SegmentBoxes(points, {90, 90}, 5);
    EXPECT_EQ(boxes, (IntRect{5, 5, 210, 10}));
    EXPECT_TRUE(SegmentBoxes({}, {0, 0}, 5).IsEmpty());
    // Consecutive equal points give boxes of 2W a side.
    EXPECT_EQ(SegmentBoxes({{10, 10}, {10, 10}}, {0, 0}, 3), (IntRect{7, 7, 6, 6}));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::cables::test
