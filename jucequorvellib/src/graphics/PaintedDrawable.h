#pragma once

#include "jucequorvellib/src/graphics/ComponentShape.h"
#include "jucequorvellib/src/graphics/Gradient.h"
#include "jucequorvellib/src/graphics/ChainedDrawable.h"

#include <optional>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

// What fills and strokes share: a colour, a gradient description with its on/off flag and an
// outline, each optional and inherited along parents of the same class (Self).
template <class Self>
class PaintedDrawable : public ChainedDrawable<Self>
{
public:
    using ChainedDrawable<Self>::ChainedDrawable;
    using ChainedDrawable<Self>::GetParent;
    using XmlNode = IDrawable::XmlNode;

    juce::Colour GetColour() const
    {
        const auto* colour = Find(&PaintedDrawable::mColour).second;
        return colour ? *colour : juce::Colour();
    }
    void SetColour(juce::Colour colour) { Store(mColour, colour); }
    bool HasOwnColour() const { return mColour.has_value(); }
    // Unsets the own colour, so the inherited one shows again.
    void ClearColour()
    {
        if (!mColour)
            return;
        mColour.reset();
        this->RequestRepaint();
    }

    bool UsesGradient() const
    {
        const auto* flag = Find(&PaintedDrawable::mUsesGradient).second;
        return flag && *flag;
    }
    void SetUsesGradient(bool uses) { Store(mUsesGradient, uses); }

    const Gradient& GetGradient() const
    {
        static const Gradient kDefault;
        const auto* gradient = Find(&PaintedDrawable::mGradient).second;
        return gradient ? *gradient : kDefault;
    }
    // The own description; an inherited one is copied in first, so editing one field keeps the
    // others as they were inherited.
    Gradient& GetEditableGradient()
    {
        if (!mGradient)
            mGradient = GetGradient();
        return *mGradient;
    }

    bool HasOwnGradient() const { return mGradient.has_value(); }
    const std::optional<Gradient>& GetOwnGradient() const { return mGradient; }
    // Stores the description when it differs from the own one and asks for a repaint.
    void SetGradient(const Gradient& gradient)
    {
        if (mGradient && !(*mGradient != gradient))
            return;
        mGradient = gradient;
        this->RequestRepaint();
    }

    const ComponentShape& GetShape() const
    {
        const auto* shape = Find(&PaintedDrawable::mShape).second;
        return shape ? *shape : ComponentShape::Default();
    }
    void SetShape(const ComponentShape& shape) { mShape = shape; }

protected:
    // "color", "gradient" and the five gradient attributes, as fills and strokes expose them.
    static void AddPaintAttributes(AttributesMap& map)
    {
        // Transparent white: what an attribute editor offers before a colour is chosen.
        map.DefReadWriteMembers<Self>("color", &Self::GetColour, &Self::SetColour, juce::Colour(0x00FFFFFFu));
        map.DefReadWriteMembers<Self>("gradient", &Self::UsesGradient, &Self::SetUsesGradient, false);
        Gradient::AddAttributesToMap<Self>(map, &Self::GetEditableGradient, &Self::GetGradient, {});
    }

    using ChainedDrawable<Self>::Find;
    using ChainedDrawable<Self>::Store;

    // The outline to paint: the own or inherited one when set, else the drawing rectangle.
    ComponentShape ShapeToDraw() const
    {
        const ComponentShape& shape = GetShape();
        return ComponentShape::IsSet(shape) ? shape : ComponentShape::MakeRectangle(this->GetDrawingRectangle());
    }

    // The paint for the outline: the gradient when its flag is on, else the colour when it shows.
    std::optional<KindedGradient> GradientPaint(const ComponentShape& shape) const
    {
        if (!UsesGradient())
            return std::nullopt;
        return GetGradient().ToColourGradient(shape.rectangle, GetColour());
    }

    void ReadPaintFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                          const std::string& prefix);

    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mUsesGradient;
    std::optional<ComponentShape> mShape;
};

// Nothing when the node and the style have no gradient attribute under the prefix; else a default
// description read from them (with no component name for the messages).
std::optional<Gradient> ReadGradientFromXML(const rapidxml::xml_node<char>* node,
                                            const rapidxml::xml_node<char>* styleNode, const BasicShared& shared,
                                            const std::string& prefix);

// Reads "color" and "gradient" (absent clears the own value) and the gradient description.
void ReadPaintAttributes(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* styleNode,
                         const BasicShared& shared, const std::string& prefix, std::optional<juce::Colour>& colour,
                         std::optional<bool>& usesGradient, std::optional<Gradient>& gradient);

// Fills the path with the gradient when given, else with the colour; skipped when the clip is
// empty or the path has no segment.
void FillPathWithPaint(juce::Graphics& g, const std::optional<KindedGradient>& gradient, juce::Colour colour,
                       const juce::Path& path);

template <class Self>
void PaintedDrawable<Self>::ReadPaintFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                                             const std::string& prefix)
{
    ReadPaintAttributes(node, styleNode, shared, prefix, mColour, mUsesGradient, mGradient);
}

} // namespace Quorvel::JuceQuorvelLib
