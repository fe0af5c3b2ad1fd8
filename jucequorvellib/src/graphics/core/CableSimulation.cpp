#include "jucequorvellib/src/graphics/core/CableSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quorvel::JuceQuorvelLib::cables {

namespace {

// The unit vector; shorter than 0.0001 counts as zero.
void Unit(double dx, double dy, double& ux, double& uy)
{
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l < 0.0001)
    {
        ux = uy = 0.0;
        return;
    }
    ux = dx / l;
    uy = dy / l;
}

} // namespace

IntRect IntRect::United(const IntRect& o) const
{
    if (o.IsEmpty())
        return *this;
    if (IsEmpty())
        return o;
    const int left = std::min(x, o.x), top = std::min(y, o.y);
    const int right = std::max(x + w, o.x + o.w), bottom = std::max(y + h, o.y + o.h);
    return {left, top, right - left, bottom - top};
}

Rope::Rope(const Physics* physics, std::size_t pointCount) : mPointCount(std::max<std::size_t>(pointCount, 2)), mPhysics(physics)
{
}

void Rope::InitNodes(double x0, double y0, double x1, double y1)
{
    mNodes.clear();
    mNodes.resize(mPointCount);
    const double last = static_cast<double>(mPointCount - 1);
    const double half = last / 2.0;
    const double mass = mPhysics != nullptr ? mPhysics->mass : 1.0;
    for (std::size_t i = 0; i < mPointCount; ++i)
    {
        CableNode& node = mNodes[i];
        const double l = (half - static_cast<double>(i)) / half;
        const double t = static_cast<double>(i) / last;
        node.x = x0 + t * (x1 - x0);
        node.y = y0 + t * (y1 - y0);
        node.bulge = 50.0 * std::sqrt(std::max(0.0, 1.0 - l * l));
        node.mass = mass;
        node.inverseMass = mass <= 1e-25 ? 0.0 : 1.0 / mass;
        node.movable = i != 0 && i + 1 != mPointCount;
    }
}

void Rope::DisplacedPosition(const CableNode& node, double& x, double& y) const
{
    const double k = mPhysics != nullptr ? mPhysics->bulgeFactor : 0.0;
    const double cx = mPhysics != nullptr ? mPhysics->bulgeCentreX : 0.0;
    const double cy = mPhysics != nullptr ? mPhysics->bulgeCentreY : 0.0;
    x = node.x + k * node.bulge * (node.x - cx);
    y = node.y + k * node.bulge * (node.y - cy);
}

int Rope::IterationsFor(std::int64_t elapsedMs)
{
    const double n = std::trunc(static_cast<double>(elapsedMs) * 0.1);
    return static_cast<int>(std::clamp(n, 1.0, 100.0));
}

std::optional<float> Rope::FadeStep(std::int64_t nowMs, float alpha)
{
    if (mPhysics == nullptr || mPhysics->fingerActive || mButtonPressed || mNodes.empty())
        return std::nullopt;
    const float fx = static_cast<float>(mPhysics->fingerX), fy = static_cast<float>(mPhysics->fingerY);
    const auto distanceTo = [&](const CableNode& node) {
        double x = 0, y = 0;
        DisplacedPosition(node, x, y);
        const float dx = static_cast<float>(x) - fx, dy = static_cast<float>(y) - fy;
        return std::sqrt(dx * dx + dy * dy);
    };
    float least = 2147483648.f;
    for (const CableNode& node : mNodes)
        least = std::min(least, distanceTo(node));
    const bool away = least >= static_cast<float>(mPhysics->fingerStrength);
    const bool nearAnEnd = distanceTo(mNodes.front()) < kEndZone || distanceTo(mNodes.back()) < kEndZone;
    if (away || nearAnEnd)
    {
        mLastUnhoveredTime = nowMs;
        return std::min(alpha + 0.1f, kOpaqueAlpha);
    }
    if (nowMs - mLastUnhoveredTime < 301)
        return std::nullopt;
    return std::max(alpha - 0.1f, kFadedAlpha);
}

std::optional<float> Rope::Simulate(std::int64_t nowMs, float alpha)
{
    const int iterations = IterationsFor(nowMs - mLastSimulationTime);
    mLastSimulationTime = nowMs;
    const std::optional<float> target = FadeStep(nowMs, alpha);
    for (int i = 0; i < iterations; ++i)
        Step();
    return target;
}

void Rope::Step()
{
    if (mPhysics == nullptr || mNodes.empty())
        return;
    const std::size_t n = mNodes.size();
    // Bending: each point bends its neighbours towards the straight line through it.
    for (std::size_t i = 0; i < n; ++i)
    {
        CableNode& q = mNodes[i];
        const double c = q.bendingCoefficient;
        if (c == 0.0)
            continue;
        const bool hasPrevious = i > 0, hasNext = i + 1 < n;
        double ax = 0, ay = 0, bx = 0, by = 0;
        if (hasPrevious)
            Unit(q.x - mNodes[i - 1].x, q.y - mNodes[i - 1].y, ax, ay);
        else
            Unit(0.0, -1.0, ax, ay);
        if (hasNext)
        {
            Unit(mNodes[i + 1].x - q.x, mNodes[i + 1].y - q.y, bx, by);
            const double cross = (ax * by - ay * bx) * c;
            mNodes[i + 1].bendX += by * cross;
            mNodes[i + 1].bendY += -bx * cross;
        }
        if (hasPrevious)
        {
            double ex = 0, ey = 0, dx = 0, dy = 0;
            if (hasNext)
                Unit(q.x - mNodes[i + 1].x, q.y - mNodes[i + 1].y, ex, ey);
            else
                Unit(0.0, -1.0, ex, ey);
            Unit(mNodes[i - 1].x - q.x, mNodes[i - 1].y - q.y, dx, dy);
            const double cross = (ex * dy - ey * dx) * c;
            mNodes[i - 1].bendX += dy * cross;
            mNodes[i - 1].bendY += -dx * cross;
        }
    }
    VelocityPass();
    VelocityPass();
    const double dt = mPhysics->timeStep;
    for (CableNode& node : mNodes)
    {
        node.x += dt * node.vx;
        node.y += dt * node.vy;
        node.bendX = node.bendY = 0.0;
    }
}

void Rope::VelocityPass()
{
    const Physics& p = *mPhysics;
    const std::size_t n = mNodes.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        CableNode& node = mNodes[i];
        if (!node.movable || i == 0 || i + 1 == n)
        {
            node.forceX = node.forceY = 0.0;
            continue;
        }
        const CableNode& previous = mNodes[i - 1];
        const CableNode& next = mNodes[i + 1];
        double fx = node.bendX + p.springStrength * (previous.x - node.x) + p.springStrength * (next.x - node.x) -
                    p.airDamping * node.vx;
        double fy = node.bendY + p.springStrength * (previous.y - node.y) + p.springStrength * (next.y - node.y) -
                    p.airDamping * node.vy + node.mass * p.gravity * node.gravityScale;
        if (p.fingerActive)
        {
            double px = 0, py = 0;
            DisplacedPosition(node, px, py);
            const double dx = px - p.fingerX, dy = py - p.fingerY;
            const double s2 = dx * dx + dy * dy;
            const double reach =
                std::sqrt(std::abs(previous.x - next.x) + std::abs(previous.y - next.y)) * p.fingerSize;
            if (s2 < reach * reach && s2 > 1e-25)
            {
                const double s = std::sqrt(s2);
                const double push = (1.0 - s / reach) * p.fingerStrength / s;
                fx += push * dx;
                fy += push * dy;
            }
        }
        node.vx += node.inverseMass * p.timeStep * fx;
        node.vy += node.inverseMass * p.timeStep * fy;
        node.forceX = fx;
        node.forceY = fy;
    }
}

std::vector<CableStroke> PlanCableStrokes(int width)
{
    std::vector<CableStroke> strokes;
    const float w = static_cast<float>(width);
    for (int k = 0; static_cast<float>(k) < w * 0.5f; ++k)
    {
        CableStroke stroke;
        stroke.thickness = w * 0.6666667f - static_cast<float>(k);
        if (width <= 2)
            stroke.useBaseColour = true;
        else
        {
            const float index = 512.f * static_cast<float>(k) / (w - 2.f);
            stroke.paletteIndex = std::min(static_cast<int>(index), 255);
            stroke.halfAlpha = k == 0;
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

std::array<std::uint32_t, 256> BuildCableRamp(std::uint32_t dark, std::uint32_t pale)
{
    std::array<std::uint32_t, 256> ramp{};
    const auto channel = [](std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xffu); };
    for (int i = 0; i < 256; ++i)
    {
        std::uint32_t entry = pale & 0xff000000u;
        for (int shift : {16, 8, 0})
        {
            const int p = channel(pale, shift), d = channel(dark, shift);
            const int value = p - (p - d) * (255 - i) / 255;
            entry |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << shift;
        }
        ramp[static_cast<std::size_t>(i)] = entry;
    }
    return ramp;
}

std::vector<IntPoint> RoundCablePoints(const std::vector<CableNode>& nodes)
{
    std::vector<IntPoint> points;
    points.reserve(nodes.size());
    for (const CableNode& node : nodes)
        points.push_back({static_cast<int>(node.x + 0.5), static_cast<int>(node.y + 0.5)});
    return points;
}

IntRect SegmentBoxes(const std::vector<IntPoint>& points, IntPoint origin, int width)
{
    IntRect area;
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const IntPoint& p = points[i - 1];
        const IntPoint& q = points[i];
        const IntRect box{std::min(p.x, q.x) - origin.x - width, std::min(p.y, q.y) - origin.y - width,
                          std::abs(q.x - p.x) + 2 * width, std::abs(q.y - p.y) + 2 * width};
        area = area.United(box);
    }
    return area;
}

std::optional<IntRect> CableViewBounds(const std::vector<IntPoint>& points, const IntRect& current)
{
    if (points.empty())
        return std::nullopt;
    int minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const IntPoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const bool close = std::abs(minX - current.x) < 6 && std::abs(minY - current.y) < 6 &&
                       std::abs(maxX - (current.x + current.w)) < 6 && std::abs(maxY - (current.y + current.h)) < 6;
    if (close)
        return std::nullopt;
    return IntRect{minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20};
}

} // namespace Quorvel::JuceQuorvelLib::cables
