#include "jucequorvellib/src/graphics/FilledDrawable.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

// A path is filled as if closed.
juce::Path ClosedPath(const juce::Path& source)
{
    juce::Path path(source);
    bool endsClosed = false;
    juce::Path::Iterator it(path);
    while (it.next())
        endsClosed = it.elementType == juce::Path::Iterator::closePath;
    if (!endsClosed)
        path.closeSubPath();
    return path;
}

} // namespace

const AttributesMap& FilledDrawable::Map()
{
    static const AttributesMap map = [] {
        AttributesMap built("filled-drawable");
        AddPaintAttributes(built);
        return built;
    }();
    return map;
}

void FilledDrawable::Draw(juce::Graphics& g)
{
    FillShape(g, ShapeToDraw());
}

void FilledDrawable::InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    ReadPaintFromXML(node, styleNode, shared, prefix);
    if (readBounds)
        InitBoundsFromXML(node, styleNode, shared, prefix);
}

void FilledDrawable::FillShape(juce::Graphics& g, const ComponentShape& shape) const
{
    if (shape.rectangle.getWidth() <= 0.f || shape.rectangle.getHeight() <= 0.f)
        return;
    const auto gradient = GradientPaint(shape);
    const juce::Colour colour = GetColour();
    if (!gradient && colour.getAlpha() == 0)
        return;

    juce::Graphics::ScopedSaveState state(g);
    if (shape.kind == ComponentShape::Rectangle)
    {
        if (gradient)
            FillWithGradient(g, *gradient, shape.rectangle);
        else
        {
            g.setColour(colour);
            g.fillRect(shape.rectangle);
        }
        return;
    }
    const juce::Path path = shape.kind == ComponentShape::Path ? ClosedPath(shape.path) : ComponentShape::ToPath(shape);
    FillPathWithPaint(g, gradient, colour, path);
}

} // namespace Quorvel::JuceQuorvelLib
