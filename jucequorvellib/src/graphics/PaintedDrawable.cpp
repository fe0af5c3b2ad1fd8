#include "jucequorvellib/src/graphics/PaintedDrawable.h"

#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"

namespace Quorvel::JuceQuorvelLib {

std::optional<Gradient> ReadGradientFromXML(const rapidxml::xml_node<char>* node,
                                            const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                                            const std::string& prefix)
{
    if (!Gradient::HasGradientAttributes(node, styleNode, prefix))
        return std::nullopt;
    Gradient gradient;
    gradient.InitFromXML(node, styleNode, shared, {}, prefix);
    return gradient;
}

void ReadPaintAttributes(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* styleNode,
                         const BasicShared& shared, const std::string& prefix, std::optional<juce::Colour>& colour,
                         std::optional<bool>& usesGradient, std::optional<Gradient>& gradient)
{
    if (const auto* attribute = XMLUtils::FindPrefixedAttribute("color", prefix, node, styleNode))
        colour = juce::Colour(static_cast<juce::uint32>(AColour::GetColourFromAttribute(attribute, shared)));
    else
        colour.reset();

    if (XMLUtils::FindPrefixedAttribute("gradient", prefix, node, styleNode) != nullptr)
        usesGradient = XMLUtils::GetBoolAttributeOrDefault(prefix + "gradient", node, styleNode, false,
                                                           shared.mDoubleConstants);
    else
        usesGradient.reset();

    gradient = ReadGradientFromXML(node, styleNode, shared, prefix);
}

void FillPathWithPaint(juce::Graphics& g, const std::optional<KindedGradient>& gradient, juce::Colour colour,
                       const juce::Path& path)
{
    if (g.getClipBounds().isEmpty() || !HasDrawableSegment(path))
        return;
    if (gradient)
        FillWithGradient(g, *gradient, path);
    else
    {
        g.setColour(colour);
        g.fillPath(path);
    }
}

} // namespace Quorvel::JuceQuorvelLib
