#include "jucequorvellib/src/graphics/ShadowRasteriser.h"

#include "jucequorvellib/src/graphics/ComponentShape.h"
#include "jucequorvellib/src/graphics/StackBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

using RectF = juce::Rectangle<float>;

// The soft-edge ramp: 0.05, 0.15, ... 0.95, accumulated in single precision as the shadows have
// always been drawn (the last value is 0.950000107).
const std::array<float, 10>& Ramp()
{
    static const std::array<float, 10> kRamp = [] {
        std::array<float, 10> values{};
        std::size_t n = 0;
        for (float i = 0.05f; i < 1.f && n < values.size(); i += 0.1f)
            values[n++] = i;
        return values;
    }();
    return kRamp;
}

juce::Colour WithAlphaFactor(juce::Colour colour, double factor)
{
    const int alpha = std::min(255, juce::roundToInt(colour.getAlpha() * factor));
    return colour.withAlpha(static_cast<juce::uint8>(std::max(0, alpha)));
}

// Far beyond any clip, yet small enough that widths and the margins added below cannot overflow.
constexpr double kCoordinateLimit = 1 << 29;

int ClampToInt(double value)
{
    return static_cast<int>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// A huge radius from a description would overflow the mask arithmetic; beyond the blur's cap a
// larger margin changes nothing visible.
int BoundedRadius(int radius)
{
    return std::clamp(radius, 0, kStackBlurMaxRadius);
}

RectF Normalised(RectF r)
{
    if (r.getWidth() < 0.f)
        r = {r.getX() + r.getWidth(), r.getY(), -r.getWidth(), r.getHeight()};
    if (r.getHeight() < 0.f)
        r = {r.getX(), r.getY() + r.getHeight(), r.getWidth(), -r.getHeight()};
    return r;
}

// The JUCE rectangle operations as they behave with negative amounts (an inner shadow passes
// negative extents on purpose): the amount is limited by the extent only from above.
RectF RemoveFromTop(RectF& r, float amount)
{
    const float t = std::min(amount, r.getHeight());
    const RectF strip(r.getX(), r.getY(), r.getWidth(), t);
    r = {r.getX(), r.getY() + t, r.getWidth(), r.getHeight() - t};
    return strip;
}

RectF RemoveFromBottom(RectF& r, float amount)
{
    const float t = std::min(amount, r.getHeight());
    const RectF strip(r.getX(), r.getY() + r.getHeight() - t, r.getWidth(), t);
    r = {r.getX(), r.getY(), r.getWidth(), r.getHeight() - t};
    return strip;
}

RectF RemoveFromLeft(RectF& r, float amount)
{
    const float t = std::min(amount, r.getWidth());
    const RectF strip(r.getX(), r.getY(), t, r.getHeight());
    r = {r.getX() + t, r.getY(), r.getWidth() - t, r.getHeight()};
    return strip;
}

RectF RemoveFromRight(RectF& r, float amount)
{
    const float t = std::min(amount, r.getWidth());
    const RectF strip(r.getX() + r.getWidth() - t, r.getY(), t, r.getHeight());
    r = {r.getX(), r.getY(), r.getWidth() - t, r.getHeight()};
    return strip;
}

RectF Expanded(const RectF& r, float d)
{
    return {r.getX() - d, r.getY() - d, std::max(0.f, r.getWidth() + 2.f * d), std::max(0.f, r.getHeight() + 2.f * d)};
}

juce::Point<float> RelativePoint(const RectF& r, float u, float v)
{
    return {r.getX() + r.getWidth() * u, r.getY() + r.getHeight() * v};
}

juce::Rectangle<int> Rounded(const RectF& r)
{
    return {juce::roundToInt(r.getX()), juce::roundToInt(r.getY()), juce::roundToInt(r.getWidth()),
            juce::roundToInt(r.getHeight())};
}

void FillSection(juce::Graphics& g, juce::ColourGradient gradient, const RectF& section, bool radial,
                 juce::Point<float> u1, juce::Point<float> u2)
{
    gradient.isRadial = radial;
    gradient.point1 = RelativePoint(section, u1.x, u1.y);
    gradient.point2 = RelativePoint(section, u2.x, u2.y);
    g.setGradientFill(gradient);
    g.fillRect(Normalised(section));
}

// Each pixel the colour with its alpha scaled by the mask value, premultiplied as JUCE stores it.
juce::Image ColourThroughMask(const juce::Image& mask, juce::Colour colour)
{
    const int w = mask.getWidth();
    const int h = mask.getHeight();
    juce::Image coloured(juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData source(mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target(coloured, juce::Image::BitmapData::writeOnly);
    std::array<juce::PixelARGB, 256> table;
    for (int value = 0; value < 256; ++value)
    {
        table[static_cast<std::size_t>(value)] =
            colour.withAlpha(static_cast<juce::uint8>((colour.getAlpha() * value + 127) / 255)).getPixelARGB();
    }
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = source.getLinePointer(y);
        auto* out = reinterpret_cast<juce::PixelARGB*>(target.getLinePointer(y));
        for (int x = 0; x < w; ++x)
            out[x] = table[in[x * source.pixelStride]];
    }
    return coloured;
}

} // namespace

void DrawShadowForPath(const ShadowDescriptor& shadow, juce::Graphics& g, const juce::Path& path, bool inner)
{
    const int radius = BoundedRadius(shadow.radius);
    const RectF bounds = path.getBounds();
    const int left = ClampToInt(std::floor(bounds.getX()));
    const int top = ClampToInt(std::floor(bounds.getY()));
    const int right = ClampToInt(std::ceil(bounds.getRight()));
    const int bottom = ClampToInt(std::ceil(bounds.getBottom()));
    const auto shapeBox = juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);

    juce::Rectangle<int> area = shapeBox.translated(shadow.offset.x, shadow.offset.y)
                                    .expanded(radius + 1)
                                    .getIntersection(g.getClipBounds().expanded(radius + 1));
    if (inner)
        area = area.isEmpty() ? shapeBox : (shapeBox.isEmpty() ? area : area.getUnion(shapeBox));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        const auto moved = juce::AffineTransform::translation(static_cast<float>(shadow.offset.x - area.getX()),
                                                              static_cast<float>(shadow.offset.y - area.getY()));
        if (!inner)
        {
            if (!mg.getClipBounds().isEmpty() && HasDrawableSegment(path))
                mg.fillPath(path, moved);
        }
        else
        {
            juce::Path outside;
            outside.setUsingNonZeroWinding(false);
            outside.addRectangle(0.f, 0.f, static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()));
            outside.addPath(path, moved);
            mg.reduceClipRegion(outside);
            mg.fillAll();
        }
    }
    {
        juce::Image::BitmapData pixels(mask, juce::Image::BitmapData::readWrite);
        StackBlurSingleChannel(pixels.data, pixels.width, pixels.height, pixels.lineStride, shadow.radius);
    }

    juce::Graphics::ScopedSaveState state(g);
    if (!inner)
    {
        juce::Path around;
        around.setUsingNonZeroWinding(false);
        around.addRectangle(area.toFloat());
        around.addPath(path);
        g.reduceClipRegion(around);
    }
    else
        g.reduceClipRegion(path);
    if (g.getClipBounds().isEmpty())
        return;
    // The colour through the blurred mask. JUCE's own alpha-image clip turns every distinct mask
    // value into an edge and slows to milliseconds, so the shadow is coloured here and drawn as a
    // plain image.
    g.setOpacity(1.f);
    g.drawImageAt(ColourThroughMask(mask, shadow.colour), area.getX(), area.getY(), false);
}

void DrawShadowForRectangle(const ShadowDescriptor& shadow, juce::Graphics& g, const RectF& shape, bool inner)
{
    const float r = static_cast<float>(inner ? -shadow.radius : shadow.radius);
    const juce::Colour colour = shadow.colour;

    juce::ColourGradient gradient(colour, 0.f, 0.f, colour.withAlpha(static_cast<juce::uint8>(0)), 1.f, 0.f, false);
    for (const float i : Ramp())
        gradient.addColour(1.0 - static_cast<double>(i), WithAlphaFactor(colour, static_cast<double>(i) * i));

    juce::Graphics::ScopedSaveState state(g);
    if (inner)
        g.reduceClipRegion(Rounded(shape));
    else
        g.excludeClipRegion(Rounded(shape));

    const RectF core = Expanded(shape, -r / 2.f).translated(static_cast<float>(shadow.offset.x),
                                                            static_cast<float>(shadow.offset.y));
    const float e = 1.5f * r;
    RectF rest = Expanded(core, e);
    RectF top = RemoveFromTop(rest, e);
    RectF bottom = RemoveFromBottom(rest, e);
    RectF middle = rest;

    FillSection(g, gradient, RemoveFromLeft(top, e), true, {1.f, 1.f}, {0.f, 1.f});
    FillSection(g, gradient, RemoveFromRight(top, e), true, {0.f, 1.f}, {1.f, 1.f});
    FillSection(g, gradient, top, false, {0.f, 1.f}, {0.f, 0.f});
    FillSection(g, gradient, RemoveFromLeft(bottom, e), true, {1.f, 0.f}, {0.f, 0.f});
    FillSection(g, gradient, RemoveFromRight(bottom, e), true, {0.f, 0.f}, {1.f, 0.f});
    FillSection(g, gradient, bottom, false, {0.f, 0.f}, {0.f, 1.f});
    FillSection(g, gradient, RemoveFromLeft(middle, e), false, {1.f, 0.f}, {0.f, 0.f});
    FillSection(g, gradient, RemoveFromRight(middle, e), false, {0.f, 0.f}, {1.f, 0.f});

    g.setColour(colour);
    if (!inner)
        g.fillRect(core);
    else
    {
        // Only what the shifted core leaves uncovered gets the solid colour.
        g.excludeClipRegion(Rounded(middle));
        g.fillRect(shape);
    }
}

void DrawShadowForEllipse(const ShadowDescriptor& shadow, juce::Graphics& g, const RectF& box, bool inner)
{
    const float radius = static_cast<float>(shadow.radius);
    const float r = inner ? -radius : radius;
    const float t = inner ? 0.f : 1.f;
    const RectF core = Expanded(box, -r / 2.f).translated(static_cast<float>(shadow.offset.x),
                                                          static_cast<float>(shadow.offset.y));
    const RectF extended = Expanded(core, 1.5f * r);
    const RectF reference = inner ? core : extended;
    if (reference.getWidth() <= 0.f || reference.getHeight() <= 0.f)
        return;
    const float f = 3.f * radius / reference.getWidth();

    const juce::Colour colour = shadow.colour;
    juce::ColourGradient gradient(WithAlphaFactor(colour, t), reference.getCentre(),
                                  WithAlphaFactor(colour, 1.f - t),
                                  {reference.getCentreX(), reference.getBottom()}, true);
    for (const float i : Ramp())
    {
        const double k = static_cast<double>(i) * i;
        gradient.addColour(1.0 - static_cast<double>(f) * i, WithAlphaFactor(colour, inner ? 1.0 - k : k));
    }
    gradient.addColour(1.0 - static_cast<double>(f), WithAlphaFactor(colour, t));

    juce::Graphics::ScopedSaveState state(g);
    juce::Path clip;
    if (!inner)
    {
        clip.setUsingNonZeroWinding(false);
        clip.addRectangle(extended);
    }
    clip.addEllipse(box);
    g.reduceClipRegion(clip);
    g.setGradientFill(gradient);
    g.fillRect(inner ? box : extended);
}

} // namespace Quorvel::JuceQuorvelLib
