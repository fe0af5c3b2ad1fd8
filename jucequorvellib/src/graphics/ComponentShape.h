#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Quorvel::JuceQuorvelLib {

// The outline a component drawable hands to its fill and stroke parts, and that the component
// effects draw around.
struct ComponentShape
{
    enum Kind : int
    {
        Rectangle = 0,
        Ellipse = 1,
        Path = 2
    };

    int kind = Rectangle;
    juce::Path path;
    // The rectangle itself, the ellipse's bounding box, or the rectangle a path was built in
    // (the path's bounds when that rectangle is empty).
    juce::Rectangle<float> rectangle;

    static ComponentShape MakeRectangle(const juce::Rectangle<float>& r);
    static ComponentShape MakeEllipse(const juce::Rectangle<float>& r);
    static ComponentShape MakePath(const juce::Path& p, const juce::Rectangle<float>& builtIn);

    // The shared empty outline: a rectangle of (0, 0, 0, 0).
    static const ComponentShape& Default();
    // True when the outline differs from the default one.
    static bool IsSet(const ComponentShape& shape);
    static juce::Path ToPath(const ComponentShape& shape);

    bool operator==(const ComponentShape& other) const;
    bool operator!=(const ComponentShape& other) const { return !(*this == other); }
};

// True when the path holds a line or curve segment (moves and closes alone draw nothing).
bool HasDrawableSegment(const juce::Path& path);

} // namespace Quorvel::JuceQuorvelLib
