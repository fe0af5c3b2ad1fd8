#pragma once

// The patch cables' rope without JUCE: a chain of mass points joined by springs, pulled down by
// gravity, slowed by air damping and integrated with explicit Euler steps; the fade of a cable
// the pointer rests on; the shading ramp and stroke plan of the tube; the integer geometry of the
// cable's view. The cable view on JUCE (widgets/CableStyle) draws what this computes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Quorvel::JuceQuorvelLib::cables {

// The physics of one cable manager, shared by its cables through a pointer and written by the
// manager between simulations. Screen y grows downward.
struct Physics
{
    double gravity = 0.0;
    double springDamping = 0.0; // carried, not read by the simulation
    double airDamping = 0.0;
    double springStrength = 0.0;
    double timeStep = 0.0; // seconds per Euler iteration
    double mass = 1.0;
    bool fingerActive = false; // true: the pointer pushes cables; false: hovered cables fade
    double fingerX = 0.0, fingerY = 0.0;
    double fingerStrength = 0.0; // strength of the push, and the hover distance of the fade test
    double fingerSize = 0.0;
    double cableTension = 0.0; // carried, not used by the simulation
    double bulgeFactor = 0.0;
    double bulgeCentreX = 0.0, bulgeCentreY = 0.0;
};

// One simulated point; its neighbours are the points before and after it in the rope.
struct CableNode
{
    double x = 0.0, y = 0.0;
    double vx = 0.0, vy = 0.0;
    double mass = 0.0;
    double inverseMass = 0.0;
    bool movable = true;
    double bulge = 0.0; // 0 at the ends, 50 in the middle
    double gravityScale = 1.0;
    double bendingCoefficient = 0.0;
    double bendX = 0.0, bendY = 0.0;
    double forceX = 0.0, forceY = 0.0;
};

struct IntPoint
{
    int x = 0, y = 0;
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
};

struct IntRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool IsEmpty() const { return w <= 0 || h <= 0; }
    // The smallest rectangle holding both; an empty side takes no part.
    IntRect United(const IntRect& o) const;
    bool operator==(const IntRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The rope of one cable.
class Rope
{
public:
    static constexpr std::size_t kDefaultPointCount = 40;
    // Points within this distance of a rope's end keep it opaque.
    static constexpr float kEndZone = 20.f;
    static constexpr float kOpaqueAlpha = 0.8f;
    static constexpr float kFadedAlpha = 0.2f;

    explicit Rope(const Physics* physics, std::size_t pointCount = kDefaultPointCount);

    // Rebuilds the chain evenly between the two ends, at rest; the ends do not move.
    void InitNodes(double x0, double y0, double x1, double y1);

    // Advances the rope by one 10 ms iteration per 10 ms since the previous call (at least 1, at
    // most 100), after the fade test on `alpha` (the view's current alpha). Returns the alpha the
    // view should take, or nothing when it stays.
    std::optional<float> Simulate(std::int64_t nowMs, float alpha);

    // Just the fade test of Simulate.
    std::optional<float> FadeStep(std::int64_t nowMs, float alpha);
    // The iterations Simulate runs `elapsedMs` after the previous call.
    static int IterationsFor(std::int64_t elapsedMs);
    // One Euler iteration: bending, two velocity passes, positions.
    void Step();

    // Where a point is for the pointer tests: pushed away from the bulge centre in proportion to
    // the bulge factor and its bulge profile.
    void DisplacedPosition(const CableNode& node, double& x, double& y) const;

    const std::vector<CableNode>& GetNodes() const { return mNodes; }
    std::vector<CableNode>& GetNodes() { return mNodes; }
    std::size_t GetPointCount() const { return mPointCount; }
    std::int64_t GetLastSimulationTime() const { return mLastSimulationTime; }
    void SetLastSimulationTime(std::int64_t ms) { mLastSimulationTime = ms; }
    std::int64_t GetLastUnhoveredTime() const { return mLastUnhoveredTime; }
    void SetButtonPressed(bool pressed) { mButtonPressed = pressed; }
    bool IsButtonPressed() const { return mButtonPressed; }

private:
    void VelocityPass();

    std::size_t mPointCount;
    std::vector<CableNode> mNodes;
    const Physics* mPhysics;
    std::int64_t mLastSimulationTime = 0;
    std::int64_t mLastUnhoveredTime = 0;
    bool mButtonPressed = false;
};

// One stroke of the tube, drawn in order: the palette entry (or the base colour), half alpha for
// the outer rim, the stroke's thickness.
struct CableStroke
{
    int paletteIndex = 0;
    bool useBaseColour = false;
    bool halfAlpha = false;
    float thickness = 0.f;
};

// The strokes of a rope `width` pixels wide: ceil(width / 2) of them, each one pixel thinner and
// further up the ramp. Widths of 2 or less have no ramp to climb: one stroke in the base colour.
std::vector<CableStroke> PlanCableStrokes(int width);

// The 256-entry ramp from `dark` (entry 0) to `pale` (entry 255), ARGB, alpha from `pale`.
std::array<std::uint32_t, 256> BuildCableRamp(std::uint32_t dark, std::uint32_t pale);

// The rope's points rounded to pixels (plus 0.5, truncated toward zero).
std::vector<IntPoint> RoundCablePoints(const std::vector<CableNode>& nodes);
// The union of the boxes of consecutive points grown by `width`, relative to `origin`.
IntRect SegmentBoxes(const std::vector<IntPoint>& points, IntPoint origin, int width);
// The view's new bounds around the points (10 pixels of margin), or nothing when every side of the
// points' box is within 6 pixels of the current bounds.
std::optional<IntRect> CableViewBounds(const std::vector<IntPoint>& points, const IntRect& current);

} // namespace Quorvel::JuceQuorvelLib::cables
