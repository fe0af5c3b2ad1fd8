#pragma once

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

namespace Quorvel::JuceQuorvelLib {

class SmartComponent;

namespace DeclarativeUI {
class BuildContext;

// Reads the attributes every widget element shares (flex item, background image, position and
// size, bounds checks, state drawables, mouse flags, colours, tooltip, clipping, fitting to the
// text, popup position, own look and feel, effects, extra drawables) into the component, handing
// the element to the widget's own SetWidgetAttributes on the way. The component is already in its
// parent. Throws CException with the description's messages; what earlier steps did stays done.
void LoadCommonAttributes(const rapidxml::xml_node<char>* node, SmartComponent& component, BuildContext& context);

// "PXB", "PXE", "PXC", "PYB", "PYE", "PYC": the edges and centre of the sibling placed last, which
// the next element's placement may name.
void SetPreviousBoundsConstants(BuildContext& context, const juce::Rectangle<int>& previous);

} // namespace DeclarativeUI
} // namespace Quorvel::JuceQuorvelLib
