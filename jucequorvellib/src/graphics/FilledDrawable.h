#pragma once

#include "jucequorvellib/src/graphics/PaintedDrawable.h"

namespace Quorvel::JuceQuorvelLib {

// Paints the inside of an outline with a colour or a gradient: a component's background ("bg-")
// and foreground ("fg-").
class FilledDrawable : public PaintedDrawable<FilledDrawable>
{
public:
    using PaintedDrawable::PaintedDrawable;

    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map();
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;

    // Fills the outline with this drawable's paint; an outline of empty size, or a transparent
    // colour without gradient, paints nothing.
    void FillShape(juce::Graphics& g, const ComponentShape& shape) const;
};

} // namespace Quorvel::JuceQuorvelLib
