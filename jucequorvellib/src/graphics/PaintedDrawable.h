#pragma once

#include "jucequorvellib/src/graphics/ComponentShape.h"
#include "jucequorvellib/src/graphics/Gradient.h"
#include "jucequorvellib/src/graphics/IDrawable.h"

#include <optional>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

// What fills and strokes share: a colour, a gradient description with its on/off flag and an
// outline, each optional and inherited along parents of the same class (Self).
template <class Self>
class PaintedDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;

    // Only a drawable of the same class can be a parent: its properties are the ones inherited.
    void SetParent(IDrawable* parent) override { IDrawable::SetParent(dynamic_cast<Self*>(parent)); }
    Self* GetParent() const { return static_cast<Self*>(IDrawable::GetParent()); }

    juce::Colour GetColour() const
    {
        const auto* colour = Find(&PaintedDrawable::mColour).second;
        return colour ? *colour : juce::Colour();
    }
    void SetColour(juce::Colour colour) { Store(mColour, colour); }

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

    const ComponentShape& GetShape() const
    {
        const auto* shape = Find(&PaintedDrawable::mShape).second;
        return shape ? *shape : ComponentShape::Default();
    }
    void SetShape(const ComponentShape& shape) { mShape = shape; }

protected:
    // The nearest drawable holding the member, and the member's value there.
    template <class T, class Owner>
    std::pair<const Self*, const T*> Find(std::optional<T> Owner::*member) const
    {
        for (const Self* d = static_cast<const Self*>(this); d != nullptr; d = d->GetParent())
            if ((d->*member).has_value())
                return {d, &*(d->*member)};
        return {nullptr, nullptr};
    }

    // Setters do nothing for the value already held; otherwise they store it and ask for a repaint.
    template <class T>
    void Store(std::optional<T>& member, const T& value)
    {
        if (member && *member == value)
            return;
        member = value;
        RequestRepaint();
    }

    // The outline to paint: the own or inherited one when set, else the drawing rectangle.
    ComponentShape ShapeToDraw() const
    {
        const ComponentShape& shape = GetShape();
        return ComponentShape::IsSet(shape) ? shape : ComponentShape::MakeRectangle(GetDrawingRectangle());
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
