#pragma once

// The geometry behind the OpenGL drawing helpers: circle and arc points, flattened cubic Bézier
// curves, strips and thick polylines, and the batches of a shader-drawn curve. No JUCE and no
// OpenGL here: the point type is any type with float members x and y constructible from (x, y)
// (juce::Point<float> on the render thread, Vec2 in tools and tests), so the vertex lists are
// handed to OpenGL as they are.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::OpenGLGeometry {

struct Vec2
{
    float x = 0.f, y = 0.f;
    bool operator==(const Vec2& other) const { return x == other.x && y == other.y; }
};

namespace detail {

template <class P>
P Add(const P& a, const P& b)
{
    return P{a.x + b.x, a.y + b.y};
}
template <class P>
P Sub(const P& a, const P& b)
{
    return P{a.x - b.x, a.y - b.y};
}
template <class P>
P Scale(const P& a, float s)
{
    return P{a.x * s, a.y * s};
}
template <class P>
float Dot(const P& a, const P& b)
{
    return a.x * b.x + a.y * b.y;
}
template <class P>
float Length(const P& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}
// The unit vector; a zero vector stays zero.
template <class P>
P Normalised(const P& a)
{
    const float l = Length(a);
    return l > 0.f ? P{a.x / l, a.y / l} : P{0.f, 0.f};
}
// A quarter turn (counter-clockwise in y-up coordinates).
template <class P>
P Normal(const P& d)
{
    return P{-d.y, d.x};
}

} // namespace detail

// Segments of a full circle or ellipse: half the larger radius, at least 20, truncated.
inline int CircleSegmentCount(float radiusX, float radiusY)
{
    return static_cast<int>(std::max(0.5f * std::max(radiusX, radiusY), 20.f));
}

// The rim of a circle or ellipse for a triangle fan: the centre, then segments + 1 points starting
// at (0, 1) and turning by 2π / segments, the last one closing the rim.
template <class P>
void BuildFilledCircleFan(P centre, float radiusX, float radiusY, std::vector<P>& out)
{
    const int n = CircleSegmentCount(radiusX, radiusY);
    const float step = 2.f * static_cast<float>(M_PI) / static_cast<float>(n);
    const float cs = std::cos(step), sn = std::sin(step);
    out.clear();
    out.reserve(static_cast<std::size_t>(n) + 2);
    out.push_back(centre);
    float c = 0.f, s = 1.f;
    for (int i = 0; i <= n; ++i)
    {
        out.push_back(P{centre.x + radiusX * c, centre.y + radiusY * s});
        const float nc = c * cs - s * sn;
        s = c * sn + s * cs;
        c = nc;
    }
}

// A ring of the given thickness as a quad strip: segments + 1 pairs, outer point then inner point.
template <class P>
void BuildRingStrip(P centre, float radiusX, float radiusY, float thickness, std::vector<P>& out)
{
    const int n = CircleSegmentCount(radiusX, radiusY);
    const float step = 2.f * static_cast<float>(M_PI) / static_cast<float>(n);
    const float cs = std::cos(step), sn = std::sin(step);
    const float half = thickness * 0.5f;
    out.clear();
    out.reserve(2 * (static_cast<std::size_t>(n) + 1));
    float c = 0.f, s = 1.f;
    for (int i = 0; i <= n; ++i)
    {
        out.push_back(P{centre.x + (radiusX + half) * c, centre.y + (radiusY + half) * s});
        out.push_back(P{centre.x + (radiusX - half) * c, centre.y + (radiusY - half) * s});
        const float nc = c * cs - s * sn;
        s = c * sn + s * cs;
        c = nc;
    }
}

// Appends count + 1 points of the arc from `fromAngle` to `toAngle` (radians); none when the arc
// is empty or reversed. The capacity grows first either way.
template <class P>
void BuildArcPoints(std::vector<P>& out, int count, P centre, float radius, float fromAngle, float toAngle)
{
    if (count < 0)
        return;
    out.reserve(out.size() + static_cast<std::size_t>(count) + 1);
    if (fromAngle >= toAngle || count == 0)
        return;
    for (int i = 0; i <= count; ++i)
    {
        const float theta = fromAngle + static_cast<float>(i) * (toAngle - fromAngle) / static_cast<float>(count);
        out.push_back(P{centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta)});
    }
}

// For a strip along a polyline: for each point, the point itself then the point moved `width`
// along the normal of its averaged directions. Nothing for fewer than three points. The polyline
// is closed when its last point equals its first exactly.
template <class P>
void BuildFadingStrip(const std::vector<P>& points, float width, std::vector<P>& out)
{
    using namespace detail;
    out.clear();
    const std::size_t n = points.size();
    if (n < 3)
        return;
    const bool closed = points.front().x == points.back().x && points.front().y == points.back().y;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i)
    {
        P incoming{0.f, 0.f}, outgoing{0.f, 0.f};
        bool hasIn = i > 0, hasOut = i + 1 < n;
        if (i > 0)
            incoming = Normalised(Sub(points[i], points[i - 1]));
        else if (closed)
        {
            incoming = Normalised(Sub(points[0], points[n - 2]));
            hasIn = true;
        }
        if (i + 1 < n)
            outgoing = Normalised(Sub(points[i + 1], points[i]));
        else if (closed)
        {
            outgoing = Normalised(Sub(points[1], points[i]));
            hasOut = true;
        }
        const P direction = hasIn && hasOut ? Normalised(Add(incoming, outgoing)) : (hasIn ? incoming : outgoing);
        out.push_back(points[i]);
        out.push_back(Add(points[i], Scale(Normal(direction), width)));
    }
}

// Twenty points per cubic segment (t = 0, 0.05, ... 0.95, accumulated in single precision), then
// the end point of the last segment: 20 × segments + 1 points.
template <class P>
void FlattenCubicBeziers(const std::vector<std::array<P, 4>>& segments, std::vector<P>& out)
{
    out.clear();
    out.reserve(20 * segments.size() + 1);
    for (const auto& s : segments)
    {
        for (float t = 0.f; t < 1.f; t += 0.05f)
        {
            const float u = 1.f - t;
            const float a = u * u * u, b = 3.f * u * u * t, c = 3.f * u * t * t, d = t * t * t;
            out.push_back(P{a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
                            a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y});
        }
    }
    if (!segments.empty())
        out.push_back(segments.back()[3]);
}

template <class P>
void PushVertex(std::vector<float>& out, P point)
{
    out.push_back(point.x);
    out.push_back(point.y);
}

// The vertices (x, y pairs) of a polyline drawn `thickness` wide, for a stencil fill by triangle
// strip (as a fan, one segment's four vertices would make a bow-tie that the parity fill leaves
// half empty). Per segment A→B: a bevel triangle first when the join at A turns sharper than
// about 139° (on the outer side of the turn, covering the gap between the two offsets), then
// A + offset, A − offset, B + offset, B − offset with mitred offsets. The polyline is closed
// when its ends are less than 0.0001 apart (never with two points); open ends are extended by
// their mirror points so that they end square.
template <class P>
void BuildThickLineTriangles(const std::vector<P>& points, std::vector<float>& out, float thickness)
{
    using namespace detail;
    out.clear();
    const std::size_t n = points.size();
    if (n < 2)
        return;
    const bool closed = n > 2 && Length(Sub(points.back(), points.front())) < 0.0001f;
    std::vector<P> ext;
    ext.reserve(n + 2);
    if (closed)
    {
        ext.push_back(points[n - 2]);
        ext.insert(ext.end(), points.begin(), points.end() - 1);
        ext.push_back(points.front());
        ext.push_back(points[1]);
    }
    else
    {
        ext.push_back(Sub(Scale(points[0], 2.f), points[1]));
        ext.insert(ext.end(), points.begin(), points.end());
        ext.push_back(Sub(Scale(points[n - 1], 2.f), points[n - 2]));
    }
    const float h = thickness * 0.5f;
    // The offset of a join between directions `in` and `out`; `bevel` tells a sharp turn.
    const auto joinOffset = [h](const P& in, const P& outDir, bool& bevel) {
        bevel = Dot(in, outDir) < -0.75f;
        if (bevel)
            return Scale(Normal(outDir), h);
        const P m = Normal(Normalised(Add(in, outDir)));
        const float projection = Dot(m, Normal(outDir));
        return projection != 0.f ? Scale(m, h / projection) : Scale(Normal(outDir), h);
    };
    out.reserve(ext.size() * 14);
    for (std::size_t i = 1; i + 2 < ext.size(); ++i)
    {
        const P& prev = ext[i - 1];
        const P& a = ext[i];
        const P& b = ext[i + 1];
        const P& next = ext[i + 2];
        const P u = Normalised(Sub(a, prev)), v = Normalised(Sub(b, a)), w = Normalised(Sub(next, b));
        bool bevelA = false, bevelB = false;
        const P offsetA = joinOffset(u, v, bevelA);
        const P offsetB = joinOffset(v, w, bevelB);
        if (bevelA)
        {
            // The gap opens on the outer side of the turn.
            const float turn = u.x * v.y - u.y * v.x;
            const float side = turn > 0.f ? -h : h;
            PushVertex(out, Add(a, Scale(Normal(u), side)));
            PushVertex(out, Add(a, Scale(Normal(v), side)));
            PushVertex(out, a);
        }
        PushVertex(out, Add(a, offsetA));
        PushVertex(out, Sub(a, offsetA));
        PushVertex(out, Add(b, offsetB));
        PushVertex(out, Sub(b, offsetB));
    }
}

// One draw call of a shader-drawn curve: `count` points from `start`, the quad from x0 to xEnd,
// and its batch number.
struct CurveBatch
{
    std::size_t start = 0;
    std::size_t count = 0;
    float x0 = 0.f;
    float xEnd = 0.f;
    int iteration = 0;
};

// The batches of at most 64 points of a curve whose x grows along the points: consecutive quads
// overlap by `overlap` pixels, the next batch starting at the last point at least `overlap` left
// of where the quad ends (so the shader always sees the segments on both sides of its pixels).
template <class P>
std::vector<CurveBatch> PlanCurveBatches(const std::vector<P>& points, std::size_t count, float overlap)
{
    constexpr std::size_t kBatch = 64;
    std::vector<CurveBatch> batches;
    count = std::min(count, points.size());
    std::size_t start = 0;
    while (start < count)
    {
        const std::size_t remaining = count - start;
        const std::size_t n = std::min(remaining, kBatch);
        const float last = points[start + n - 1].x;
        CurveBatch batch{start, n, points[start].x, last + overlap, static_cast<int>(batches.size())};
        std::size_t endIndex = start + n - 1;
        if (remaining > kBatch)
        {
            while (endIndex > start && last - points[endIndex].x < overlap)
                --endIndex;
            batch.xEnd = points[endIndex].x;
        }
        batches.push_back(batch);
        if (remaining <= n)
            break;
        std::size_t next = endIndex;
        while (next > start && batch.xEnd - points[next].x < overlap)
            --next;
        // Always move on, whatever the spacing of the points.
        start = std::max(next, start + 1);
    }
    return batches;
}

// The black of an edge fade: alpha clamped to [0, 1] and rounded to a multiple of 1/255.
inline float EdgeFadeAlpha(float alpha)
{
    return std::round(std::clamp(alpha, 0.f, 1.f) * 255.f) / 255.f;
}

// The log line of one OpenGL error code.
std::string OpenGLErrorLine(unsigned int code, const char* file, int line);

} // namespace Quorvel::JuceQuorvelLib::OpenGLGeometry
