#include "jucequorvellib/src/graphics/ComponentShape.h"

namespace Quorvel::JuceQuorvelLib {

ComponentShape ComponentShape::MakeRectangle(const juce::Rectangle<float>& r)
{
    ComponentShape shape;
    shape.kind = Rectangle;
    shape.rectangle = r;
    return shape;
}

ComponentShape ComponentShape::MakeEllipse(const juce::Rectangle<float>& r)
{
    ComponentShape shape;
    shape.kind = Ellipse;
    shape.rectangle = r;
    return shape;
}

ComponentShape ComponentShape::MakePath(const juce::Path& p, const juce::Rectangle<float>& builtIn)
{
    ComponentShape shape;
    shape.kind = Path;
    shape.path = p;
    shape.rectangle = builtIn.getWidth() > 0.f && builtIn.getHeight() > 0.f ? builtIn : p.getBounds();
    return shape;
}

const ComponentShape& ComponentShape::Default()
{
    static const ComponentShape kDefault;
    return kDefault;
}

bool ComponentShape::IsSet(const ComponentShape& shape)
{
    return shape != Default();
}

juce::Path ComponentShape::ToPath(const ComponentShape& shape)
{
    if (shape.kind == Path)
        return shape.path;
    juce::Path path;
    if (shape.kind == Rectangle)
        path.addRectangle(shape.rectangle);
    else
        path.addEllipse(shape.rectangle);
    return path;
}

bool ComponentShape::operator==(const ComponentShape& other) const
{
    if (kind != other.kind || kind < Rectangle || kind > Path)
        return false;
    if (kind == Path)
        return path == other.path;
    return rectangle.getX() == other.rectangle.getX() && rectangle.getY() == other.rectangle.getY() &&
           rectangle.getWidth() == other.rectangle.getWidth() && rectangle.getHeight() == other.rectangle.getHeight();
}

bool HasDrawableSegment(const juce::Path& path)
{
    juce::Path::Iterator it(path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo ||
            it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}

} // namespace Quorvel::JuceQuorvelLib
