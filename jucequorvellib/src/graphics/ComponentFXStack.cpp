#include "jucequorvellib/src/graphics/ComponentFXStack.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/graphics/ComponentFXStack";

bool ReadBool(const std::string& name, const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
              const BasicShared& shared, bool fallback)
{
    return XMLUtils::GetBoolAttributeOrDefault(name, node, style, fallback, shared.mDoubleConstants);
}

// The record every effect starts from: enabled, opaque black, no radius, no offset.
ShadowEffect StartRecord(bool inner)
{
    ShadowEffect record;
    record.enabled = true;
    record.colour = juce::Colours::black;
    record.inner = inner;
    return record;
}

ShadowEffect ReadRecord(bool inner, const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                        const BasicShared& shared, const std::string& prefix)
{
    ShadowEffect record = StartRecord(inner);
    ShadowEffect::ReadFromXml(record, node, style, shared, prefix);
    // Declaring the effect is what turns it on.
    record.enabled = true;
    return record;
}

} // namespace

std::unique_ptr<ComponentFXStack> ComponentFXStack::CreateFromXml(juce::Component& component,
                                                                  const rapidxml::xml_node<char>* node,
                                                                  const rapidxml::xml_node<char>* styleNode,
                                                                  const BasicShared& shared)
{
    const auto typeOf = [&](int n) {
        return XMLUtils::GetStringAttribute(shared, "fx" + std::to_string(n), node, styleNode);
    };
    std::string type = typeOf(1);
    if (type.empty())
        return nullptr;

    auto stack = std::make_unique<ComponentFXStack>();
    for (int n = 1; !type.empty(); type = typeOf(++n))
    {
        const std::string prefix = "fx" + std::to_string(n) + "-";
        std::unique_ptr<IComponentFX> effect;
        if (type == "drop-shadow")
        {
            auto drop = std::make_unique<ComponentDropShadow>(
                component, 0, ReadRecord(false, node, styleNode, shared, prefix + "drop-"));
            drop->mAllowApproximation = ReadBool(prefix + "drop-shadow-allow-approximation", node, styleNode, shared, true);
            effect = std::move(drop);
        }
        else if (type == "inner-shadow")
        {
            const int layer = 1 + (ReadBool(prefix + "inner-shadow-over-children", node, styleNode, shared, false) ? 1 : 0);
            auto inner = std::make_unique<ComponentInnerShadow>(
                component, layer, ReadRecord(true, node, styleNode, shared, prefix + "inner-"));
            inner->mAllowApproximation =
                ReadBool(prefix + "inner-shadow-allow-approximation", node, styleNode, shared, true);
            effect = std::move(inner);
        }
        else if (type == "dual-inner-shadow")
        {
            const int layer =
                1 + (ReadBool(prefix + "dual-inner-shadow-over-children", node, styleNode, shared, false) ? 1 : 0);
            auto dual = std::make_unique<ComponentDualInnerShadow>(
                component, layer, ReadRecord(true, node, styleNode, shared, prefix + "dual-inner-"));
            dual->mAllowApproximation =
                ReadBool(prefix + "dual-inner-shadow-allow-approximation", node, styleNode, shared, true);
            effect = std::move(dual);
        }
        else
            throw CException("[ComponentFXStack] Unknown fx type : " + type, kSource, __LINE__);

        effect->SetUseCache(ReadBool(prefix + "use-cache", node, styleNode, shared, true));
        effect->SetEnabled(ReadBool(prefix + "on", node, styleNode, shared, true));
        effect->DropCache();
        stack->Add(std::move(effect));
    }
    return stack;
}

void ComponentFXStack::CopyTo(juce::Component& target) const
{
    auto* owner = dynamic_cast<ComponentFXOwner*>(&target);
    if (owner == nullptr)
    {
        QUORVEL_LOG("gui", CLog::kError, "Trying to copy component FX onto a component that keeps none.");
        return;
    }
    std::unique_ptr<ComponentFXStack>& stack = owner->GetFXStack();
    if (stack == nullptr)
        stack = std::make_unique<ComponentFXStack>();
    for (const auto& effect : mEffects)
    {
        const std::string type = effect->GetTypeName();
        std::unique_ptr<IComponentFX> copy;
        if (type == "drop-shadow")
            copy = std::make_unique<ComponentDropShadow>(target, effect->GetLayer());
        else if (type == "inner-shadow")
            copy = std::make_unique<ComponentInnerShadow>(target, effect->GetLayer());
        else if (type == "dual-inner-shadow")
            copy = std::make_unique<ComponentDualInnerShadow>(target, effect->GetLayer());
        else
        {
            QUORVEL_LOG("gui", CLog::kError, "Trying to copy unknown FX type :", type,
                        ". Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");
            continue;
        }
        copy->SetUseCache(effect->UsesCache());
        copy->SetEnabled(effect->IsEnabled());
        copy->DropCache();
        effect->CopyToImpl(*copy);
        stack->Add(std::move(copy));
    }
}

void ComponentFXStack::DrawLayer(juce::Graphics& g, int layer, const juce::Rectangle<int>& bounds) const
{
    for (const auto& effect : mEffects)
        if (effect->GetLayer() == layer)
            effect->Draw(g, bounds);
}

juce::Rectangle<int> ComponentFXStack::GetPaintingBounds(const juce::Component& owner) const
{
    juce::Rectangle<int> bounds = owner.getBounds();
    for (const auto& effect : mEffects)
    {
        const juce::Rectangle<int> area = effect->GetArea();
        if (!area.isEmpty())
            bounds = bounds.getUnion(area);
    }
    return bounds;
}

} // namespace Quorvel::JuceQuorvelLib
