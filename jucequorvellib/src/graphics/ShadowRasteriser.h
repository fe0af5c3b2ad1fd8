#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Quorvel::JuceQuorvelLib {

// What a soft shadow looks like: its colour (whose alpha is the strongest the shadow reaches),
// the extent of its soft edge in pixels of the graphics' space, and its displacement.
struct ShadowDescriptor
{
    juce::Colour colour;
    int radius = 1;
    juce::Point<int> offset;
};

// Each draws an outer shadow, clipped so that it never covers the shape, or an inner one, clipped
// to the inside of the shape; the graphics state is restored afterwards. None keeps any state.

// Renders the moved shape into a one-channel mask the size of its bounds grown by the radius
// (within the clip grown likewise), blurs it with Stack Blur and paints through it.
void DrawShadowForPath(const ShadowDescriptor& shadow, juce::Graphics& g, const juce::Path& path, bool inner);
// Gradient approximations that allocate no image.
void DrawShadowForRectangle(const ShadowDescriptor& shadow, juce::Graphics& g, const juce::Rectangle<float>& shape,
                            bool inner);
void DrawShadowForEllipse(const ShadowDescriptor& shadow, juce::Graphics& g, const juce::Rectangle<float>& box,
                          bool inner);

} // namespace Quorvel::JuceQuorvelLib
