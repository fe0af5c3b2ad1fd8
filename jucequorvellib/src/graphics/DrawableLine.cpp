#include "jucequorvellib/src/graphics/DrawableLine.h"

#include "basictools/ui/BasicShared.h"

namespace Quorvel::JuceQuorvelLib {

DrawableLine::EndPoints DrawableLine::GetEndPoints() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (const auto* line = dynamic_cast<const DrawableLine*>(d); line != nullptr && line->mEndPoints)
            return *line->mEndPoints;
    return {0.f, 0.f, 0.f, 0.f};
}

void DrawableLine::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                               const std::string&, bool)
{
    StrokeDrawable::InitFromXML(node, styleNode, shared, "line-", false);
    const auto x1 = GetPrefixedFloatWithMax("x1", {}, node, styleNode, shared);
    const auto x2 = GetPrefixedFloatWithMax("x2", {}, node, styleNode, shared);
    const auto y1 = GetPrefixedFloatWithMax("y1", {}, node, styleNode, shared);
    const auto y2 = GetPrefixedFloatWithMax("y2", {}, node, styleNode, shared);
    if (!x1 && !x2 && !y1 && !y2)
        return;
    const juce::Rectangle<float>* area = InheritedArea();
    if (area != nullptr && area->getWidth() > 0.f && area->getHeight() > 0.f)
        mEndPoints = EndPoints{x1.value_or(0.f) / area->getWidth(), y1.value_or(0.f) / area->getHeight(),
                               x2.value_or(0.f) / area->getWidth(), y2.value_or(0.f) / area->getHeight()};
    else
        mEndPoints = EndPoints{0.f, 0.f, 0.f, 0.f};
}

void DrawableLine::Draw(juce::Graphics& g)
{
    const juce::Rectangle<float>* area = InheritedArea();
    const float w = area ? area->getWidth() : 0.f;
    const float h = area ? area->getHeight() : 0.f;
    const EndPoints p = GetEndPoints();
    juce::Path path;
    path.startNewSubPath(p[0] * w, p[1] * h);
    path.lineTo(p[2] * w, p[3] * h);
    StrokeShape(g, ComponentShape::MakePath(path, GetDrawingRectangle()));
}

} // namespace Quorvel::JuceQuorvelLib
