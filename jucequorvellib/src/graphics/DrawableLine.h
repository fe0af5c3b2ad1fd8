#pragma once

#include "jucequorvellib/src/graphics/StrokeDrawable.h"

#include <array>
#include <optional>

namespace Quorvel::JuceQuorvelLib {

// One straight segment stroked like a border: its end points are fractions of its area, so the
// line moves and stretches with the component. Read from a "line" element of "graphics", with
// its stroke attributes behind "line-".
class DrawableLine : public StrokeDrawable
{
public:
    // x1, y1, x2, y2: x in fractions of the area's width, y of its height.
    using EndPoints = std::array<float, 4>;

    using StrokeDrawable::StrokeDrawable;

    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     const std::string& prefix, bool readBounds) override;
    // Lines inherit their end points from a parent line.
    void SetParent(IDrawable* parent) override { IDrawable::SetParent(parent); }

    // The first set end points up the chain; all 0 when none is set.
    EndPoints GetEndPoints() const;
    void SetEndPoints(const EndPoints& points) { mEndPoints = points; }

private:
    std::optional<EndPoints> mEndPoints;
};

} // namespace Quorvel::JuceQuorvelLib
