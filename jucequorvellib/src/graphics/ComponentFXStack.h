#pragma once

#include "jucequorvellib/src/graphics/IComponentFX.h"

#include <memory>
#include <vector>

namespace Quorvel {
class BasicShared;
}

namespace Quorvel::JuceQuorvelLib {

// A component's ordered, owned effects, declared by numbered attributes: "fx1", "fx2", ... name
// each effect's type, and "fxN-..." its settings.
class ComponentFXStack
{
public:
    // Null when the node declares no first effect; the stack read replaces the component's whole
    // stack. An unknown type throws CException.
    static std::unique_ptr<ComponentFXStack> CreateFromXml(juce::Component& component,
                                                           const rapidxml::xml_node<char>* node,
                                                           const rapidxml::xml_node<char>* styleNode,
                                                           const BasicShared& shared);

    // Appends copies of every effect, attached to the target, to the target's stack (made when it
    // has none). A target that keeps no effects is logged and left alone.
    void CopyTo(juce::Component& target) const;

    // Paints the enabled effects of one layer in stack order over the owner's painting bounds.
    void DrawLayer(juce::Graphics& g, int layer, const juce::Rectangle<int>& bounds) const;
    // The owner's bounds united with the areas of all its effects, in its parent's coordinates.
    juce::Rectangle<int> GetPaintingBounds(const juce::Component& owner) const;

    void Add(std::unique_ptr<IComponentFX> effect) { mEffects.push_back(std::move(effect)); }
    const std::vector<std::unique_ptr<IComponentFX>>& GetEffects() const { return mEffects; }

private:
    std::vector<std::unique_ptr<IComponentFX>> mEffects;
};

} // namespace Quorvel::JuceQuorvelLib
