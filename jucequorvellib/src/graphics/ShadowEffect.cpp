#include "jucequorvellib/src/graphics/ShadowEffect.h"

#include "basictools/CException.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/graphics/IComponentFX.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/graphics/ShadowEffect";

juce::Colour ReadColour(const rapidxml::xml_attribute<char>* attribute, const BasicShared& shared)
{
    return juce::Colour(static_cast<juce::uint32>(AColour::GetColourFromAttribute(attribute, shared)));
}

// Truncated toward zero; an offset beyond the int range is clamped rather than undefined.
int TruncatedOffset(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

void ShadowEffect::ReadFromXml(ShadowEffect& record, const rapidxml::xml_node<char>* node,
                               const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                               const std::string& prefix)
{
    record.enabled =
        XMLUtils::GetBoolAttributeOrDefault(prefix + "shadow", node, styleNode, false, shared.mDoubleConstants);
    if (const auto* colour = XMLUtils::FindAttribute(prefix + "shadow-color", node, styleNode))
        record.colour = ReadColour(colour, shared);
    record.radius = XMLUtils::GetFloatAttribute(prefix + "shadow-radius", node, styleNode, record.radius,
                                                shared.mDoubleConstants);

    const auto* offsetAttribute = XMLUtils::FindAttribute(prefix + "shadow-offset", node, styleNode);
    if (offsetAttribute == nullptr || offsetAttribute->value_size() == 0)
        return;
    const std::string text(offsetAttribute->value(), offsetAttribute->value_size());
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text + ",")
    {
        if (c != ',')
        {
            current += c;
            continue;
        }
        if (!current.empty())
            parts.push_back(current);
        current.clear();
    }
    if (parts.size() != 2)
        throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text + "\".",
                         kSource, __LINE__);
    record.offset = {TruncatedOffset(XMLUtils::EvaluateWithConstants(shared, parts[0])),
                     TruncatedOffset(XMLUtils::EvaluateWithConstants(shared, parts[1]))};
}

juce::Colour StateColour::GetCurrent() const
{
    if (owner == nullptr)
        return normal;
    if (hasDisabled && !owner->isEnabled())
        return disabled;
    if (hasHover)
    {
        const auto* fxOwner = dynamic_cast<const ComponentFXOwner*>(owner);
        if (fxOwner != nullptr ? fxOwner->IsHovered() : owner->isMouseOver())
            return hover;
    }
    return normal;
}

void ReadStateColourAttribute(StateColour& record, const std::string& name, const rapidxml::xml_node<char>* node,
                              const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                              const juce::Component* owner)
{
    if (const auto* attribute = XMLUtils::FindAttribute(name, node, styleNode))
        record.normal = ReadColour(attribute, shared);
    const auto* hover = XMLUtils::FindAttribute("hover-" + name, node, styleNode);
    record.hover = hover ? ReadColour(hover, shared) : juce::Colour();
    record.hasHover = hover != nullptr;
    const auto* disabled = XMLUtils::FindAttribute("disable-" + name, node, styleNode);
    record.disabled = disabled ? ReadColour(disabled, shared) : juce::Colour();
    record.hasDisabled = disabled != nullptr;
    record.owner = owner;
}

} // namespace Quorvel::JuceQuorvelLib
