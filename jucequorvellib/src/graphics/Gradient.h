#pragma once

#include "jucequorvellib/src/graphics/AttributesMap.h"
#include "jucequorvellib/src/graphics/GraphicsGrammar.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvel {
class BasicShared;
}

namespace Quorvel::JuceQuorvelLib {

enum class GradientType : int
{
    Linear = 0,
    Radial = 1,
    Angular = 2
};

// A platform colour gradient with its kind: JUCE's gradient knows only linear and radial, so the
// angular kind travels beside it and FillWithGradient paints it.
struct KindedGradient
{
    juce::ColourGradient gradient;
    GradientType kind = GradientType::Linear;
};

// A gradient paint independent of any size: its points are fractions of the rectangle it paints,
// turned into a platform gradient only when a shape is painted, with the painter's own colour.
class Gradient
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    std::pair<float, float> mStart{0.f, 0.f};
    std::pair<float, float> mEnd{0.f, 1.f};
    std::vector<GradientStop> mStops;
    float mSize = 1.f;
    bool mMirror = false;
    GradientType mType = GradientType::Linear;

    // Replaces every member from prefix + "gradient-color", "gradient-size", "mirror-gradient",
    // "gradient-direction", "gradient-type" / "radial-gradient", in that order (a failure leaves
    // the members read before it assigned).
    void InitFromXML(const XmlNode* node, const XmlNode* styleNode, const BasicShared& shared,
                     std::string_view componentName, std::string_view prefix);

    static bool HasGradientAttributes(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix);
    static std::vector<GradientStop> ParseColors(std::string_view text, const BasicShared* shared);
    static std::pair<std::pair<float, float>, std::pair<float, float>> ParseDirection(std::string_view text,
                                                                                      std::string_view componentName);

    // The paint for one rectangle; `base` is the painting drawable's effective colour.
    KindedGradient ToColourGradient(const juce::Rectangle<float>& bounds, juce::Colour base) const;

    std::string ColorsToString() const;
    // "x0,y0,x1,y1", six decimals each: what the "gradient-direction" attribute reads back.
    std::string DirectionToString() const;

    // Kept as stored descriptions expect: a left-hand side without stops equals any stop list,
    // single stops compare by colour only.
    bool operator!=(const Gradient& other) const;

    // The five gradient attributes of a host class: getters read the host's effective description,
    // setters edit its own one (a copy of the inherited one first) and ask for no repaint.
    template <class T>
    static void AddAttributesToMap(AttributesMap& map, Gradient& (T::*editable)(),
                                   const Gradient& (T::*effective)() const, const std::string& prefix);
};

template <class T>
void Gradient::AddAttributesToMap(AttributesMap& map, Gradient& (T::*editable)(),
                                  const Gradient& (T::*effective)() const, const std::string& prefix)
{
    const auto read = [effective](auto field) {
        return [effective, field](const T& host) -> AttributeValue { return field((host.*effective)()); };
    };
    const auto write = [editable](auto field) {
        return [editable, field](T& host, const AttributeValue& value) { field((host.*editable)(), value); };
    };
    map.DefReadWriteMembers<T>(
        prefix + "gradient-size", read([](const Gradient& g) { return AttributeValue(g.mSize); }),
        write([](Gradient& g, const AttributeValue& v) { g.mSize = v.ToFloat(); }), 1.0);
    map.DefReadWriteMembers<T>(
        prefix + "gradient-type",
        read([](const Gradient& g) { return AttributeValue(static_cast<unsigned>(g.mType)); }),
        write([](Gradient& g, const AttributeValue& v) { g.mType = static_cast<GradientType>(v.ToInt()); }), 0);
    map.DefReadWriteMembers<T>(
        prefix + "mirror-gradient", read([](const Gradient& g) { return AttributeValue(g.mMirror); }),
        write([](Gradient& g, const AttributeValue& v) { g.mMirror = v.ToBool(); }), false);
    map.DefReadWriteMembers<T>(
        prefix + "gradient-color", read([](const Gradient& g) { return AttributeValue(g.ColorsToString()); }),
        // Without the builder's context: positions naming constants evaluate against none.
        write([](Gradient& g, const AttributeValue& v) { g.mStops = ParseColors(v.ToStringView(), nullptr); }),
        std::string());
    map.DefReadWriteMembers<T>(
        prefix + "gradient-direction",
        read([](const Gradient& g) { return AttributeValue(g.DirectionToString()); }),
        write([](Gradient& g, const AttributeValue& v) {
            const auto [start, end] = ParseDirection(v.ToStringView(), {});
            g.mStart = start;
            g.mEnd = end;
        }),
        std::string("down"));
}

// Fills a rectangle or a path with a gradient of any kind. The angular kind is rendered through
// a 256-entry colour table indexed by angle into an image the size of the shape's bounds.
void FillWithGradient(juce::Graphics& g, const KindedGradient& paint, const juce::Rectangle<float>& area);
void FillWithGradient(juce::Graphics& g, const KindedGradient& paint, const juce::Path& path);

} // namespace Quorvel::JuceQuorvelLib
