#pragma once

#include "jucequorvellib/src/graphics/PaintedDrawable.h"

namespace Quorvel::JuceQuorvelLib {

// Draws an outline as a line of a given thickness, solid or dashed, in a colour or a gradient: a
// component's border ("border-"). Lengths are stored unscaled and drawn times the render scale.
class StrokeDrawable : public PaintedDrawable<StrokeDrawable>
{
public:
    using PaintedDrawable::PaintedDrawable;

    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map();
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;

    // The nearest set thickness times the render scale; 0 when unset everywhere.
    float GetThickness() const;
    // Takes a scaled value: it is divided by the render scale before it is stored.
    void SetThickness(float thickness);
    float GetDashLength() const;
    void SetDashLength(float dashLength);

    // Strokes the outline centred on its path: mitered joints, flat ends, dashes of the dash
    // length drawn and left out in turn from the start of the path.
    void StrokeShape(juce::Graphics& g, const ComponentShape& shape) const;
    // True when a stroke would show nothing.
    bool IsInvisible() const;

private:
    float ScaledLength(std::optional<float> StrokeDrawable::*member) const;
    void StoreScaledLength(std::optional<float>& member, float value);

    // Unscaled lengths.
    std::optional<float> mThickness;
    std::optional<float> mDashLength;
};

// Reads a float attribute (prefix + name) as an expression over the description's constants;
// above the largest float throws "attribute <name> too big: ..." naming it without the prefix.
std::optional<float> GetPrefixedFloatWithMax(std::string_view name, const std::string& prefix,
                                             const rapidxml::xml_node<char>* node,
                                             const rapidxml::xml_node<char>* styleNode, const BasicShared& shared);

} // namespace Quorvel::JuceQuorvelLib
