#include "jucequorvellib/src/graphics/Gradient.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/graphics/Gradient";

// Unordered comparisons (NaN) count as equal, as stored descriptions were compared so far.
bool Differs(float a, float b)
{
    return a < b || a > b;
}

juce::Colour ToJuce(Argb colour)
{
    return juce::Colour(static_cast<juce::uint32>(colour));
}

std::string Prefixed(std::string_view prefix, std::string_view name)
{
    std::string full(prefix);
    full += name;
    return full;
}

} // namespace

void Gradient::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                           std::string_view componentName, std::string_view prefix)
{
    const std::string colours =
        XMLUtils::GetPrefixedStringAttribute(shared, "gradient-color", prefix, node, styleNode);
    mStops = ParseColors(colours, &shared);

    mSize = XMLUtils::GetFloatAttribute(Prefixed(prefix, "gradient-size"), node, styleNode, 1.f,
                                        shared.mDoubleConstants);
    mMirror = XMLUtils::GetBoolAttributeOrDefault(Prefixed(prefix, "mirror-gradient"), node, styleNode, false,
                                                  shared.mDoubleConstants);

    std::string direction =
        XMLUtils::GetPrefixedStringAttribute(shared, "gradient-direction", prefix, node, styleNode, "down");
    if (direction.empty())
        direction = "down";
    std::tie(mStart, mEnd) = ParseDirection(direction, componentName);

    const std::string type = XMLUtils::GetPrefixedStringAttribute(shared, "gradient-type", prefix, node, styleNode);
    if (type == "linear")
        mType = GradientType::Linear;
    else if (type == "radial")
        mType = GradientType::Radial;
    else if (type == "angular")
        mType = GradientType::Angular;
    else if (type.empty())
        mType = XMLUtils::GetBoolAttributeOrDefault(Prefixed(prefix, "radial-gradient"), node, styleNode, false,
                                                    shared.mDoubleConstants)
                    ? GradientType::Radial
                    : GradientType::Linear;
    else
        throw CException("Unknown gradient-type value. Authorized values are: linear, radial & angular.", kSource,
                         __LINE__);
}

bool Gradient::HasGradientAttributes(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix)
{
    static constexpr std::array<std::string_view, 6> kNames{"gradient-color", "gradient-direction", "gradient-size",
                                                            "gradient-type",  "mirror-gradient",    "radial-gradient"};
    for (const std::string_view name : kNames)
        if (XMLUtils::FindPrefixedAttribute(name, prefix, node, styleNode) != nullptr)
            return true;
    return false;
}

std::vector<GradientStop> Gradient::ParseColors(std::string_view text, const BasicShared* shared)
{
    return ParseGradientStops(text, shared);
}

std::pair<std::pair<float, float>, std::pair<float, float>> Gradient::ParseDirection(std::string_view text,
                                                                                    std::string_view componentName)
{
    const GradientDirection d = ParseGradientDirection(text, componentName);
    return {{d.x0, d.y0}, {d.x1, d.y1}};
}

KindedGradient Gradient::ToColourGradient(const juce::Rectangle<float>& bounds, juce::Colour base) const
{
    juce::ColourGradient stops;
    if (mStops.empty())
    {
        stops.addColour(0.0, base.withMultipliedBrightness(0.9f));
        stops.addColour(1.0, base.withMultipliedBrightness(1.1f));
    }
    else if (mStops.size() == 1)
    {
        stops.addColour(0.0, base);
        stops.addColour(1.0, ToJuce(mStops.front().colour));
    }
    else
    {
        for (const GradientStop& stop : mStops)
            stops.addColour(static_cast<double>(stop.position), ToJuce(stop.colour));
    }

    const juce::Point<float> start(bounds.getX() + mStart.first * bounds.getWidth(),
                                   bounds.getY() + mStart.second * bounds.getHeight());
    const juce::Point<float> end(bounds.getX() + mEnd.first * bounds.getWidth(),
                                 bounds.getY() + mEnd.second * bounds.getHeight());

    KindedGradient paint;
    paint.kind = mType;
    juce::ColourGradient& g = paint.gradient;
    g = stops;
    g.isRadial = mType == GradientType::Radial;
    g.point2 = end;
    if (!mMirror)
    {
        // With a size below 1 the colours change only over the last share of the way to the end.
        g.point1 = end + (start - end) * mSize;
        return paint;
    }
    // Mirrored around the start point: colour 0 in the middle, colour 1 at both outer points.
    g.point1 = start * 2.f - end;
    g.clearColours();
    for (int i = stops.getNumColours(); --i >= 0;)
    {
        const double p = stops.getColourPosition(i);
        const double r = 0.5 - mSize / 2.0 + p * mSize / 2.0;
        g.addColour(0.5 - r, stops.getColour(i));
        g.addColour(0.5 + r, stops.getColour(i));
    }
    return paint;
}

std::string Gradient::ColorsToString() const
{
    return GradientStopsToString(mStops);
}

std::string Gradient::DirectionToString() const
{
    char text[160];
    std::snprintf(text, sizeof text, "%f,%f,%f,%f", static_cast<double>(mStart.first),
                  static_cast<double>(mStart.second), static_cast<double>(mEnd.first),
                  static_cast<double>(mEnd.second));
    return text;
}

bool Gradient::operator!=(const Gradient& other) const
{
    if (Differs(mStart.first, other.mStart.first) || Differs(mStart.second, other.mStart.second) ||
        Differs(mEnd.first, other.mEnd.first) || Differs(mEnd.second, other.mEnd.second) ||
        Differs(mSize, other.mSize) || mMirror != other.mMirror || mType != other.mType)
        return true;
    const bool singleHere = mStops.size() == 1;
    const bool singleThere = other.mStops.size() == 1;
    if (singleHere != singleThere)
        return true;
    if (singleHere)
        return mStops.front().colour != other.mStops.front().colour;
    if (mStops.empty())
        return false;
    return mStops != other.mStops;
}

namespace {

// The angular paint over the integer rectangle `area`: a 256-entry table indexed by the angle
// around point1, measured clockwise from screen-up, position 0 pointing towards point2.
juce::Image RenderAngular(const juce::ColourGradient& gradient, const juce::Rectangle<int>& area)
{
    std::array<juce::PixelARGB, 256> table;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = gradient.getColourAtPosition(static_cast<double>(i) / 255.0).getPixelARGB();

    const auto angleOf = [&gradient](float x, float y) {
        return std::atan2(x - gradient.point1.x, gradient.point1.y - y);
    };
    const float zero = angleOf(gradient.point2.x, gradient.point2.y);
    constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const float py = static_cast<float>(area.getY() + y) + 0.5f;
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const float px = static_cast<float>(area.getX() + x) + 0.5f;
            float turn = std::fmod(angleOf(px, py) - zero, kTwoPi);
            if (turn < 0.f)
                turn += kTwoPi;
            const int index = juce::jlimit(0, 255, juce::roundToInt(turn / kTwoPi * 255.f));
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            *pixel = table[static_cast<std::size_t>(index)];
            pixel->premultiply();
        }
    }
    return image;
}

// Sets the paint for a shape whose bounds are `shapeBounds`; false when nothing would show.
bool ApplyPaint(juce::Graphics& g, const KindedGradient& paint, const juce::Rectangle<float>& shapeBounds)
{
    if (paint.kind != GradientType::Angular)
    {
        g.setGradientFill(paint.gradient);
        return true;
    }
    const auto area = shapeBounds.getSmallestIntegerContainer().getIntersection(g.getClipBounds());
    if (area.isEmpty())
        return false;
    const juce::Image image = RenderAngular(paint.gradient, area);
    g.setFillType(juce::FillType(image, juce::AffineTransform::translation(static_cast<float>(area.getX()),
                                                                           static_cast<float>(area.getY()))));
    return true;
}

} // namespace

void FillWithGradient(juce::Graphics& g, const KindedGradient& paint, const juce::Rectangle<float>& area)
{
    juce::Graphics::ScopedSaveState state(g);
    if (ApplyPaint(g, paint, area))
        g.fillRect(area);
}

void FillWithGradient(juce::Graphics& g, const KindedGradient& paint, const juce::Path& path)
{
    juce::Graphics::ScopedSaveState state(g);
    if (ApplyPaint(g, paint, path.getBounds()))
        g.fillPath(path);
}

} // namespace Quorvel::JuceQuorvelLib
