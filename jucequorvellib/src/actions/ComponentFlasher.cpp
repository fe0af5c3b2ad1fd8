#include "jucequorvellib/src/actions/ComponentFlasher.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/graphics/AttributesMap.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

constexpr float kByteToUnit = 0.003921569F;

// The colour's alpha byte as the flash strength; the colour itself opaque.
void SplitColour(juce::Colour colour, juce::Colour& opaque, float& alpha)
{
    alpha = static_cast<float>(colour.getAlpha()) * kByteToUnit;
    opaque = colour.withAlpha(static_cast<juce::uint8>(255));
}

} // namespace

ComponentFlasher::ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes)
    : ISmartComponentListener(title), ComponentFlasherAttributes(attributes)
{
    RegisterSlot<void()>("FinishFlash", e_void_void, [this] { FinishFlash(); });
    RegisterSlot<void()>("FlashComponents", e_void_void, [this] { FlashComponents(); });
    RegisterSlot<void(int)>("FlashComponentsInt", e_void_int, [this](int) { FlashComponents(); });
}

ComponentFlasher::~ComponentFlasher()
{
    stopTimer();
    for (const auto& [component, entry] : mEntries)
        component->RemoveListener(this);
}

std::unique_ptr<ComponentFlasher> ComponentFlasher::Create(const void* node, const std::string& title,
                                                           DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, element);
    const auto number = [&](const char* name, double fallback) {
        return XMLUtils::GetDoubleAttribute(name, element, style, context.mDoubleConstants, fallback);
    };
    const double rate = std::trunc(number("refresh-rate", 20.0));
    const double fadeIn = std::trunc(number("fade-in", 0.0));
    const double fadeOut = std::trunc(number("fade-out", 1000.0));
    const double hold = std::trunc(number("hold", 0.0));
    // A rate of 0 divides the timer period by zero and negative values wrap the step counts.
    if (!(rate >= 1.0 && rate <= 1000.0))
        QUORVEL_THROW("[ComponentFlasher] " + title + " : refresh-rate must lie between 1 and 1000");
    const auto steps = [&](double milliseconds, const char* name) {
        const auto result = ActionLogic::FlashSequence::StepsOf(static_cast<long long>(milliseconds),
                                                                static_cast<long long>(rate));
        if (!result)
            QUORVEL_THROW("[ComponentFlasher] " + title + " : " + name + " must not be negative");
        return *result;
    };
    ComponentFlasherAttributes attributes;
    attributes.refreshRate = static_cast<std::uint32_t>(rate);
    attributes.sequence.fadeInSteps = steps(fadeIn, "fade-in");
    attributes.sequence.holdSteps = steps(hold, "hold");
    attributes.sequence.fadeOutSteps = std::max<std::uint32_t>(1U, steps(fadeOut, "fade-out"));
    if (const auto* colour = element->first_attribute("flash-color"))
        SplitColour(juce::Colour(AColour::GetColourFromAttribute(colour, context)), attributes.flashColour,
                    attributes.sequence.alpha);
    if (const auto* refresh = XMLUtils::FindAttribute("refresh-comp-color-on-flash", element, style))
        attributes.refreshColourOnFlash = ResolveBoolAttribute(XMLUtils::ValueOf(refresh), XMLUtils::NameOf(element),
                                                               "refresh-comp-color-on-flash", context.mDoubleConstants);

    auto flasher = std::make_unique<ComponentFlasher>(title, attributes);
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (XMLUtils::NameOf(child) != "smartcomponent")
            continue;
        const auto* titleAttribute = child->first_attribute("title");
        RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
        const auto* typeAttribute = child->first_attribute("flash-type");
        RequireAttribute(typeAttribute, __FILE__, __LINE__, "flash-type");
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        const std::string attribute(XMLUtils::ValueOf(typeAttribute));
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            QUORVEL_THROW("[ComponentFlasher] Unknown component " + name);
        const AttributesMap::Entry* entry = component->GetAttributesMap().Find(attribute);
        if (entry == nullptr)
            QUORVEL_THROW("[ComponentFlasher] Unknown flash-type in component-flasher " + title + ": " + attribute);
        if (entry->type != AttributeKind::Colour || (entry->flags & AttributesMap::kReadOnly) != 0 || !entry->setter)
            QUORVEL_THROW("[ComponentFlasher] Attribute " + attribute + " for SmartComponent " +
                          component->getName().toStdString() + " is not a color or is read only");
        juce::Colour colour(0x00ffffffu);
        if (const auto* own = child->first_attribute("flash-color"))
            colour = juce::Colour(AColour::GetColourFromAttribute(own, context));
        flasher->AddComponent(component, attribute, colour);
    }
    return flasher;
}

juce::Colour ComponentFlasher::ReadColour(const SmartComponent& component, const std::string& attribute)
{
    const AttributesMap::Entry* entry = component.GetAttributesMap().Find(attribute);
    if (entry == nullptr || !entry->getter)
        return {};
    return entry->getter(component).ToColour();
}

void ComponentFlasher::SetComponentColour(const std::string& attribute, SmartComponent& component, juce::Colour colour)
{
    const AttributesMap::Entry* entry = component.GetAttributesMap().Find(attribute);
    if (entry == nullptr || !entry->setter)
        return;
    entry->setter(component, AttributeValue(colour));
    component.repaint(component.GetPaintingBounds() - component.getPosition());
}

juce::Colour ComponentFlasher::MixOf(const Entry& entry) const
{
    return entry.baseColour.interpolatedWith(entry.flashColour, sequence.Mix(entry.alpha));
}

int ComponentFlasher::GetPeriod() const
{
    return static_cast<int>(1000.0F / static_cast<float>(refreshRate));
}

void ComponentFlasher::AddComponent(SmartComponent* component, const std::string& attribute, juce::Colour colour)
{
    if (component == nullptr)
        return;
    Entry entry;
    entry.attribute = attribute;
    if (colour.getARGB() == 0x00ffffffu) {
        entry.flashColour = flashColour;
        entry.alpha = sequence.alpha;
    } else {
        SplitColour(colour, entry.flashColour, entry.alpha);
    }
    entry.baseColour = ReadColour(*component, attribute);
    entry.currentColour = entry.baseColour;
    mEntries[component] = entry;
    component->AddListener(this);
}

void ComponentFlasher::RestoreActive()
{
    stopTimer();
    sequence.step = 0;
    for (auto& [component, entry] : mEntries)
        if (entry.active)
            SetComponentColour(entry.attribute, *component, entry.baseColour);
}

void ComponentFlasher::FinishFlash()
{
    RestoreActive();
}

void ComponentFlasher::FlashComponents()
{
    RestoreActive();
    sequence.Start();
    for (auto& [component, entry] : mEntries) {
        if (refreshColourOnFlash)
            entry.baseColour = ReadColour(*component, entry.attribute);
        entry.currentColour = MixOf(entry);
        entry.active = true;
        SetComponentColour(entry.attribute, *component, entry.currentColour);
    }
    startTimer(GetPeriod());
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    const auto found = mEntries.find(component);
    if (found == mEntries.end())
        return;
    RestoreActive();
    sequence.Start();
    Entry& entry = found->second;
    entry.baseColour = ReadColour(*component, entry.attribute);
    entry.currentColour = MixOf(entry);
    entry.active = true;
    SetComponentColour(entry.attribute, *component, entry.currentColour);
    startTimer(GetPeriod());
}

void ComponentFlasher::timerCallback()
{
    if (!sequence.Advance()) {
        stopTimer();
        return;
    }
    for (auto& [component, entry] : mEntries) {
        if (!entry.active)
            continue;
        if (ReadColour(*component, entry.attribute) != entry.currentColour) {
            // Somebody else set the colour: it stays, and this component leaves the flash.
            entry.active = false;
            continue;
        }
        entry.currentColour = MixOf(entry);
        SetComponentColour(entry.attribute, *component, entry.currentColour);
        if (sequence.IsAtEnd())
            entry.active = false;
    }
}

void ComponentFlasher::onSmartComponentDestroyed(SmartComponent* component)
{
    mEntries.erase(component);
}

} // namespace Quorvel::JuceQuorvelLib
