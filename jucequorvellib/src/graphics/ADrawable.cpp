#include "jucequorvellib/src/graphics/ADrawable.h"

#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/graphics/GraphicsGrammar.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

using RectF = juce::Rectangle<float>;

// Two fonts differ for the caption when any of these does; other font properties do not matter.
bool FontsDiffer(const juce::Font& a, const juce::Font& b)
{
    return a.getTypefaceName() != b.getTypefaceName() || a.getStyleFlags() != b.getStyleFlags() ||
           a.getHeight() != b.getHeight() || a.getHorizontalScale() != b.getHorizontalScale() ||
           a.getExtraKerningFactor() != b.getExtraKerningFactor();
}

std::optional<std::string> ResolvedText(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode,
                                        const BasicShared& shared, const std::string& name)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, styleNode);
    if (attribute == nullptr)
        return std::nullopt;
    return XMLUtils::ResolveStringConstants(std::string_view(attribute->value(), attribute->value_size()),
                                            shared.mStringConstants, shared.mReferenceSyntax);
}

std::optional<bool> OptionalBool(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode,
                                 const BasicShared& shared, const std::string& name)
{
    if (XMLUtils::FindAttribute(name, node, styleNode) == nullptr)
        return std::nullopt;
    return XMLUtils::GetBoolAttributeOrDefault(name, node, styleNode, false, shared.mDoubleConstants);
}

std::optional<double> OptionalNumber(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode,
                                     const BasicShared& shared, const std::string& name)
{
    const auto* attribute = XMLUtils::FindAttribute(name, node, styleNode);
    if (attribute == nullptr)
        return std::nullopt;
    return XMLUtils::EvaluateWithConstants(shared, std::string_view(attribute->value(), attribute->value_size()));
}

bool StartsWithAttribute(const IDrawable::XmlNode* node, const IDrawable::XmlNode* styleNode, const std::string& prefix)
{
    return XMLUtils::HasAttributeWithPrefix(prefix, node, styleNode);
}

// One side of an open border, traced clockwise: from its start corner to its end corner.
struct BorderSide
{
    int flag;
    juce::Point<float> from, to;
    juce::Point<float> direction;
    bool horizontal;
};

} // namespace

ADrawable::ADrawable(const std::string& title) : ChainedDrawable(title)
{
}

float ADrawable::ScaledLength(std::optional<float> ADrawable::*member) const
{
    const auto [holder, value] = Find(member);
    return value ? *value * RenderScaleFrom(holder) : 0.f;
}

void ADrawable::SetParent(IDrawable* parent)
{
    ChainedDrawable::SetParent(parent);
    LinkParts();
}

void ADrawable::LinkParts()
{
    ADrawable* parent = GetParent();
    mBackground.SetParent(parent ? &parent->mBackground : nullptr);
    mBorder.SetParent(parent ? &parent->mBorder : nullptr);
    mText.SetParent(parent ? &parent->mText : nullptr);
    mForeground.SetParent(parent ? &parent->mForeground : nullptr);
}

void ADrawable::SetRenderContext(DrawableRenderContext* context)
{
    IDrawable::SetRenderContext(context);
    ForEachPart([context](IDrawable& part) { part.SetRenderContext(context); });
}

void ADrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    ForEachPart([handler](IDrawable& part) { part.SetRepaintHandler(handler); });
}

void ADrawable::GiveAreaToParts()
{
    const RectF area = GetDrawingRectangle();
    ForEachPart([&area](IDrawable& part) { part.SetBounds(area); });
}

void ADrawable::SetBounds(const RectF& area)
{
    IDrawable::SetBounds(area);
    GiveAreaToParts();
}

void ADrawable::SetAbsoluteBounds(const RectF& rectangle)
{
    IDrawable::SetAbsoluteBounds(rectangle);
    GiveAreaToParts();
}

ADrawable::Sides ADrawable::GetSidesFromAttribute(std::string_view text, std::string_view drawableName,
                                                  int maxLetters)
{
    return JuceQuorvelLib::GetSidesFromAttribute(text, drawableName, maxLetters);
}

float ADrawable::BorderThickness() const
{
    const float t = mBorder.GetThickness();
    return t > 0.f && t < 0.1f ? 0.1f : std::max(t, 0.f);
}

bool ADrawable::BorderIsDrawn() const
{
    return GetBorderEnabled() && GetBorderSides() != 0 && !mBorder.IsInvisible();
}

ComponentShape ADrawable::GetShapePath(std::optional<RectF> area) const
{
    const RectF r = area ? *area : GetDrawingRectangle();
    float radius = GetCornerSize();
    const Sides corners = GetRoundedCorners();
    const float offset = GetBorderOffset();
    const RectF inset(r.getX() + offset, r.getY() + offset, std::max(r.getWidth() - 2.f * offset, 0.f),
                      std::max(r.getHeight() - 2.f * offset, 0.f));
    if (corners == 0 || !(radius > 0.f))
        return ComponentShape::MakeRectangle(inset);
    if (BorderIsDrawn())
        radius = std::max(radius - offset + BorderThickness(), 0.f);
    const RoundedCorners c = CornersFromSides(corners);
    juce::Path path;
    path.addRoundedRectangle(inset.getX(), inset.getY(), inset.getWidth(), inset.getHeight(), radius, radius,
                             c.topLeft, c.topRight, c.bottomLeft, c.bottomRight);
    return ComponentShape::MakePath(path, r);
}

ComponentShape ADrawable::BuildBorderPath(std::optional<float> thickness, std::optional<RectF> area) const
{
    const RectF r = area ? *area : GetDrawingRectangle();
    const float radius = GetCornerSize();
    const Sides corners = GetRoundedCorners();
    const float t = thickness ? *thickness : BorderThickness();

    const float x0 = r.getX() + t / 2.f;
    const float y0 = r.getY() + t / 2.f;
    const float w0 = std::max(r.getWidth() - t, 0.f);
    const float h0 = std::max(r.getHeight() - t, 0.f);
    const float xr = x0 + w0;
    const float yb = y0 + h0;

    juce::Path path;
    const Sides sides = GetBorderSides();
    const RoundedCorners c = CornersFromSides(corners);
    if (sides == 15)
    {
        if (corners != 0)
            path.addRoundedRectangle(x0, y0, w0, h0, radius, radius, c.topLeft, c.topRight, c.bottomLeft,
                                     c.bottomRight);
        else
        {
            path.startNewSubPath(x0, yb);
            path.lineTo(x0, y0);
            path.lineTo(xr, y0);
            path.lineTo(xr, yb);
            path.closeSubPath();
        }
        return ComponentShape::MakePath(path, r);
    }

    const float rx = std::min(w0 / 2.f, radius);
    const float ry = std::min(h0 / 2.f, radius);
    // Clockwise: top, right, bottom, left; corner i lies at the end of side i.
    const std::array<BorderSide, 4> order{{
        {kSideTop, {x0, y0}, {xr, y0}, {1.f, 0.f}, true},
        {kSideRight, {xr, y0}, {xr, yb}, {0.f, 1.f}, false},
        {kSideBottom, {xr, yb}, {x0, yb}, {-1.f, 0.f}, true},
        {kSideLeft, {x0, yb}, {x0, y0}, {0.f, -1.f}, false},
    }};
    // Whether the corner at the end of side i (top-right, bottom-right, bottom-left, top-left) is rounded.
    const std::array<bool, 4> roundedEnd{c.topRight && radius > 0.f, c.bottomRight && radius > 0.f,
                                         c.bottomLeft && radius > 0.f, c.topLeft && radius > 0.f};
    const auto drawn = [sides, &order](int i) { return (sides & order[static_cast<std::size_t>(i)].flag) != 0; };

    for (int i = 0; i < 4; ++i)
    {
        if (!drawn(i))
            continue;
        const BorderSide& side = order[static_cast<std::size_t>(i)];
        const int previous = (i + 3) % 4;
        const int next = (i + 1) % 4;
        const float along = side.horizontal ? rx : ry;
        const bool startRounded = roundedEnd[static_cast<std::size_t>(previous)];
        const bool endRounded = roundedEnd[static_cast<std::size_t>(i)];
        // A square corner without its neighbour reaches out to the outer edge of the rectangle.
        const float startShift = startRounded ? along : (drawn(previous) ? 0.f : -t / 2.f);
        const float endShift = endRounded ? along : (drawn(next) ? 0.f : -t / 2.f);
        const juce::Point<float> start = side.from + side.direction * startShift;
        const juce::Point<float> end = side.to - side.direction * endShift;

        if (i == 0 || !drawn(previous))
            path.startNewSubPath(start);
        path.lineTo(end);
        if (endRounded && drawn(next))
        {
            const BorderSide& following = order[static_cast<std::size_t>(next)];
            const float followingAlong = following.horizontal ? rx : ry;
            const juce::Point<float> corner = side.to;
            path.cubicTo(corner - side.direction * (0.45f * along),
                         corner + following.direction * (0.45f * followingAlong),
                         corner + following.direction * followingAlong);
        }
    }
    return ComponentShape::MakePath(path, r);
}

ComponentShape ADrawable::GetInnerShape() const
{
    const float t = GetBorderEnabled() ? BorderThickness() : 0.f;
    ComponentShape shape = GetShape();
    if (t == 0.f)
        return shape;
    if (shape.kind != ComponentShape::Path)
    {
        const RectF& box = shape.rectangle;
        shape.rectangle = {box.getX() + t, box.getY() + t, std::max(box.getWidth() - 2.f * t, 0.f),
                           std::max(box.getHeight() - 2.f * t, 0.f)};
        return shape;
    }
    const RectF bounds = shape.path.getBounds();
    shape.path.applyTransform(juce::AffineTransform::scale(1.f - 2.f * t / std::max(bounds.getWidth(), 1.f),
                                                           1.f - 2.f * t / std::max(bounds.getHeight(), 1.f))
                                  .translated(t, t));
    shape.rectangle = shape.path.getBounds();
    return shape;
}

void ADrawable::SetTextFont(const juce::Font& font, bool alsoSetSize)
{
    const bool changed = FontsDiffer(font, mText.GetTypefaceFont());
    if (changed)
        mText.SetFont(font);
    if (changed || alsoSetSize)
    {
        const juce::Typeface::Ptr typeface = font.getTypefacePtr();
        mText.SetFontSize(font.getHeight() * (typeface != nullptr ? typeface->getHeightToPointsFactor() : 1.f));
    }
}

void ADrawable::DrawText(juce::Graphics& g)
{
    if (!GetTextDisplay() || mText.IsInvisible())
        return;
    const RectF r = GetDrawingRectangle();
    if (r.getX() == 0.f && r.getY() == 0.f)
    {
        mText.Draw(g);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(r.getX(), r.getY()));
    mText.Draw(g);
}

void ADrawable::DrawBorder(juce::Graphics& g)
{
    if (!BorderIsDrawn())
        return;
    mBorder.StrokeShape(g, BuildBorderPath());
}

void ADrawable::Draw(juce::Graphics& g)
{
    mBackground.FillShape(g, GetShapePath());
    DrawText(g);
    DrawBorder(g);
    mForeground.FillShape(g, GetShapePath());
}

void ADrawable::FillShapeWithColour(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const ComponentShape shape = GetShapePath();
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    if (shape.kind == ComponentShape::Rectangle)
        g.fillRect(shape.rectangle);
    else
        g.fillPath(ComponentShape::ToPath(shape));
}

void ADrawable::StrokeShapeWithColour(juce::Graphics& g, juce::Colour colour, const RectF& area,
                                      float thickness) const
{
    StrokeDrawable stroke;
    stroke.SetParent(const_cast<StrokeDrawable*>(&mBorder));
    stroke.SetColour(colour);
    stroke.SetUsesGradient(false);
    stroke.SetThickness(thickness);
    const bool useArea = area.getWidth() > 0.f && area.getHeight() > 0.f;
    stroke.StrokeShape(g, BuildBorderPath(thickness, useArea ? std::optional<RectF>(area) : std::nullopt));
}

void ADrawable::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                            const std::string& prefix, bool readBounds)
{
    if (StartsWithAttribute(node, styleNode, prefix + "bg-"))
        mBackground.InitFromXML(node, styleNode, shared, prefix + "bg-", false);
    if (StartsWithAttribute(node, styleNode, prefix + "border-"))
        mBorder.InitFromXML(node, styleNode, shared, prefix + "border-", false);
    if (StartsWithAttribute(node, styleNode, prefix + "text"))
        mText.InitFromXML(node, styleNode, shared, prefix, true);
    if (StartsWithAttribute(node, styleNode, prefix + "fg-"))
        mForeground.InitFromXML(node, styleNode, shared, prefix + "fg-", false);

    if (const auto corners = ResolvedText(node, styleNode, shared, prefix + "rounded-corners");
        corners && !corners->empty())
        mRoundedCorners = GetSidesFromAttribute(*corners, GetTitle(), 2);

    mCornerSize = GetPrefixedFloatWithMax("rounded-corners-size", prefix, node, styleNode, shared);
    if (mCornerSize && *mCornerSize > 0.f && GetRoundedCorners() == 0)
        mRoundedCorners = kAllSides;

    mBorderOffset = GetPrefixedFloatWithMax("border-offset", prefix, node, styleNode, shared);

    if (const auto style = ResolvedText(node, styleNode, shared, prefix + "border-style"); style && !style->empty())
        mBorderSides = GetSidesFromAttribute(*style, GetTitle(), 3);

    mBorderOn = OptionalBool(node, styleNode, shared, prefix + "border");
    // A thickness alone turns the border on, unless this look says otherwise.
    if (mBorder.GetThickness() > 0.f && !GetBorderEnabled() && !mBorderOn)
        mBorderOn = true;

    mTextDisplay = OptionalBool(node, styleNode, shared, prefix + "text-display");

    if (readBounds)
        InitBoundsFromXML(node, styleNode, shared, prefix);
    if (!prefix.empty())
        return;

    if (Gradient::HasGradientAttributes(node, styleNode, ""))
    {
        Gradient gradient;
        gradient.InitFromXML(node, styleNode, shared, GetTitle(), "");
        mBackground.SetGradient(gradient);
    }
    if (const auto font = ResolvedText(node, styleNode, shared, "font"); font && !font->empty())
    {
        const juce::Font named = AFont::Instance()->GetFont(*font);
        if (FontsDiffer(named, mText.GetTypefaceFont()))
            mText.SetFont(named);
    }
    if (const auto size = OptionalNumber(node, styleNode, shared, "fontsize"))
        mText.SetFontSize(static_cast<float>(*size));
    if (const auto ellipsize = OptionalBool(node, styleNode, shared, "ellipsize"))
        mText.SetEllipsize(*ellipsize);
    if (mText.GetLayoutMode() == TextDrawable::Fitted)
    {
        if (XMLUtils::FindAttribute("fitted-max-lines", node, styleNode) != nullptr)
            mText.SetFittedMaxLines(
                XMLUtils::GetIntAttribute("fitted-max-lines", node, styleNode, 0, shared.mDoubleConstants));
        if (const auto squeeze = OptionalNumber(node, styleNode, shared, "fitted-horizontal-squeeze"))
            mText.SetFittedMaxAmount(static_cast<float>(*squeeze));
    }
    if (const auto underline = OptionalNumber(node, styleNode, shared, "underline"))
        mText.SetUnderline(*underline != 0.0);
    if (const auto uppercase = OptionalNumber(node, styleNode, shared, "uppercase"))
        mText.SetTextCase(*uppercase != 0.0 ? TextDrawable::Upper : TextDrawable::None);
    if (const auto spacing = OptionalNumber(node, styleNode, shared, "text-spacing"))
        mText.SetCharSpacing(static_cast<float>(*spacing));
}

const AttributesMap& ADrawable::Map()
{
    static const AttributesMap map = [] {
        using T = ADrawable;
        AttributesMap built("drawable");
        built.DefSubMap("bg-", &T::mBackground, FilledDrawable::Map())
            .DefSubMap("fg-", &T::mForeground, FilledDrawable::Map())
            .DefSubMap("", &T::mText, TextDrawable::Map())
            .DefSubMap("border-", &T::mBorder, StrokeDrawable::Map());

        built.DefReadWriteMembers("title", &T::GetTitle, &T::SetTitle, std::string())
            .DefReadWriteMembers("border", &T::GetBorderEnabled, &T::SetBorderEnabled, false)
            .DefReadWriteMembers("border-style", &T::GetBorderSides, &T::SetBorderSides, 15);
        built.DefReadWriteMembers<T>(
            "rounded-corners", [](const T& d) { return AttributeValue(d.GetRoundedCorners()); },
            [](T& d, const AttributeValue& v) {
                d.SetRoundedCorners(v.Kind() == AttributeKind::String
                                        ? GetSidesFromAttribute(v.ToStringView(), d.GetTitle(), 2)
                                        : v.ToInt());
            },
            0);
        built["rounded-corners"].parser = AttributesMap::WrapParser(
            [](const std::string& text) { return GetSidesFromAttribute(text, {}, 2); });
        built.DefReadWriteMembers("rounded-corners-size", &T::GetCornerSize, &T::SetCornerSize, 0.f)
            .DefReadWriteMembers("border-offset", &T::GetBorderOffset, &T::SetBorderOffset, 0.f);
        built.DefReadWriteMembers<T>(
            "text", [](const T& d) { return AttributeValue::Reference(d.GetText()); },
            [](T& d, const AttributeValue& v) { d.SetText(v.ToStringView()); }, std::string());
        built.DefReadWriteMembers<T>(
            "ellipsize", [](const T& d) { return AttributeValue(d.mText.GetEllipsize()); },
            [](T& d, const AttributeValue& v) { d.mText.SetEllipsize(v.ToBool()); }, false);

        // The caption's rectangle, one coordinate at a time.
        const auto coordinate = [&built](const char* name, int index) {
            built.DefReadWriteMembers<T>(
                name,
                [index](const T& d) {
                    const RectF r = d.mText.GetDrawingRectangle();
                    const float values[] = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
                    return AttributeValue(values[index]);
                },
                [index](T& d, const AttributeValue& v) {
                    const float value = v.ToFloat();
                    RectF r = d.mText.GetDrawingRectangle();
                    switch (index)
                    {
                    case 0: r.setX(value); break;
                    case 1: r.setY(value); break;
                    case 2: r.setWidth(std::max(value, 0.f)); break;
                    default: r.setHeight(std::max(value, 0.f)); break;
                    }
                    d.mText.SetAbsoluteBounds(r);
                    d.RequestRepaint();
                },
                0.f);
        };
        coordinate("text-x", 0);
        coordinate("text-y", 1);
        coordinate("text-w", 2);
        coordinate("text-h", 3);

        built.DefReadWriteMembers<T>(
            "text-color", [](const T& d) { return AttributeValue(d.mText.GetColour()); },
            [](T& d, const AttributeValue& v) { d.SetTextColour(v.ToColour()); }, juce::Colours::black);
        built.DefReadWriteMembers<T>(
            "text-justify", [](const T& d) { return AttributeValue(d.mText.GetJustification()); },
            [](T& d, const AttributeValue& v) {
                d.mText.SetJustification(v.Kind() == AttributeKind::String
                                             ? GetJustificationFromAttribute(v.ToStringView(), d.GetTitle())
                                             : v.ToInt());
            },
            TextDrawable::kDefaultJustification);
        built["text-justify"].parser = AttributesMap::WrapParser(
            [](const std::string& text) { return GetJustificationFromAttribute(text, {}); });
        built.DefReadWriteMembers("text-display", &T::GetTextDisplay, &T::SetTextDisplay, true);
        built.DefReadWriteMembers<T>(
            "fitted-max-lines", [](const T& d) { return AttributeValue(d.mText.GetFittedMaxLines()); },
            [](T& d, const AttributeValue& v) { d.mText.SetFittedMaxLines(v.ToInt()); },
            TextDrawable::kDefaultFittedMaxLines);
        built.DefReadWriteMembers<T>(
            "fitted-horizontal-squeeze", [](const T& d) { return AttributeValue(d.mText.GetFittedMaxAmount()); },
            [](T& d, const AttributeValue& v) { d.mText.SetFittedMaxAmount(v.ToFloat()); }, 0.f);
        built.DefReadWriteMembers<T>(
            "fontsize", [](const T& d) { return AttributeValue(d.mText.GetFontSize()); },
            [](T& d, const AttributeValue& v) { d.mText.SetFontSize(v.ToFloat()); }, TextDrawable::kDefaultFontSize);
        built.DefReadWriteMembers<T>(
            "font",
            [](const T& d) {
                return AttributeValue(AFont::Instance()->FindAlias(d.mText.GetFont().getTypefaceName().toStdString()));
            },
            [](T& d, const AttributeValue& v) { d.SetTextFont(AFont::Instance()->GetFont(v.ToStringRef()), false); },
            juce::Font::getDefaultSansSerifFontName().toStdString());
        built.DefReadWriteMembers<T>(
            "underline", [](const T& d) { return AttributeValue(d.mText.GetUnderline()); },
            [](T& d, const AttributeValue& v) { d.mText.SetUnderline(v.ToBool()); }, false);
        built.DefReadWriteMembers<T>(
            "uppercase", [](const T& d) { return AttributeValue(d.mText.GetTextCase() == TextDrawable::Upper); },
            [](T& d, const AttributeValue& v) {
                d.mText.SetTextCase(v.ToBool() ? TextDrawable::Upper : TextDrawable::None);
            },
            false);
        return built;
    }();
    return map;
}

} // namespace Quorvel::JuceQuorvelLib
