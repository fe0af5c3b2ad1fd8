#include "jucequorvellib/src/graphics/StrokeDrawable.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"

#include <cfloat>
#include <cstdio>

namespace Quorvel::JuceQuorvelLib {

namespace {

// A positive line thinner than this would vanish on screen.
constexpr float kThinnestLine = 0.1f;

std::string SixDecimals(double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

std::optional<float> GetPrefixedFloatWithMax(std::string_view name, const std::string& prefix,
                                             const rapidxml::xml_node<char>* node,
                                             const rapidxml::xml_node<char>* styleNode, const BasicShared& shared)
{
    const auto* attribute = XMLUtils::FindPrefixedAttribute(name, prefix, node, styleNode);
    if (attribute == nullptr)
        return std::nullopt;
    const double value =
        XMLUtils::EvaluateWithConstants(shared, std::string_view(attribute->value(), attribute->value_size()));
    // Compared before narrowing: a double beyond the float range has no float value.
    if (value > static_cast<double>(FLT_MAX))
        throw CException("attribute " + std::string(name) + " too big: " + SixDecimals(value) + " (max " +
                             SixDecimals(FLT_MAX) + ")",
                         "jucequorvellib/src/Utils/XMLUtils", __LINE__);
    return static_cast<float>(value);
}

const AttributesMap& StrokeDrawable::Map()
{
    static const AttributesMap map = [] {
        AttributesMap built("stroke-drawable");
        built.DefReadWriteMembers("thickness", &StrokeDrawable::GetThickness, &StrokeDrawable::SetThickness, 0.f);
        AddPaintAttributes(built);
        built.DefReadWriteMembers("dash-length", &StrokeDrawable::GetDashLength, &StrokeDrawable::SetDashLength, 0.f);
        return built;
    }();
    return map;
}

float StrokeDrawable::ScaledLength(std::optional<float> StrokeDrawable::*member) const
{
    const auto [holder, value] = Find(member);
    return value ? *value * RenderScaleFrom(holder) : 0.f;
}

void StrokeDrawable::StoreScaledLength(std::optional<float>& member, float value)
{
    Store(member, value / GetRenderScale());
}

float StrokeDrawable::GetThickness() const
{
    return ScaledLength(&StrokeDrawable::mThickness);
}

void StrokeDrawable::SetThickness(float thickness)
{
    StoreScaledLength(mThickness, thickness);
}

float StrokeDrawable::GetDashLength() const
{
    return ScaledLength(&StrokeDrawable::mDashLength);
}

void StrokeDrawable::SetDashLength(float dashLength)
{
    StoreScaledLength(mDashLength, dashLength);
}

void StrokeDrawable::Draw(juce::Graphics& g)
{
    StrokeShape(g, ShapeToDraw());
}

void StrokeDrawable::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    mThickness = GetPrefixedFloatWithMax("thickness", prefix, node, styleNode, shared);
    ReadPaintFromXML(node, styleNode, shared, prefix);
    mDashLength = GetPrefixedFloatWithMax("dash-length", prefix, node, styleNode, shared);
    if (readBounds)
        InitBoundsFromXML(node, styleNode, shared, prefix);
}

void StrokeDrawable::StrokeShape(juce::Graphics& g, const ComponentShape& shape) const
{
    float thickness = GetThickness();
    if (thickness > 0.f && thickness < kThinnestLine)
        thickness = kThinnestLine;
    if (shape.rectangle.getWidth() <= 0.f || shape.rectangle.getHeight() <= 0.f || thickness <= 0.f)
        return;
    const auto gradient = GradientPaint(shape);
    const juce::Colour colour = GetColour();
    if (!gradient && colour.getAlpha() == 0)
        return;

    juce::Graphics::ScopedSaveState state(g);
    // Rectangles start at the bottom-left corner and go up first; paths stay open or closed.
    const juce::Path path = ComponentShape::ToPath(shape);
    const juce::PathStrokeType style(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path outline;
    const float dash = GetDashLength();
    if (dash > 0.f)
    {
        const float pattern[] = {dash, dash};
        style.createDashedStroke(outline, path, pattern, 2);
    }
    else
        style.createStrokedPath(outline, path);
    FillPathWithPaint(g, gradient, colour, outline);
}

bool StrokeDrawable::IsInvisible() const
{
    if (GetThickness() <= 0.f)
        return true;
    const juce::uint8 alpha = GetColour().getAlpha();
    if (!UsesGradient())
        return alpha == 0;
    const auto& stops = GetGradient().mStops;
    for (const GradientStop& stop : stops)
        if ((stop.colour >> 24) != 0)
            return false;
    return !(stops.size() == 1 && alpha != 0);
}

} // namespace Quorvel::JuceQuorvelLib
