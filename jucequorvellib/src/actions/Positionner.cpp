#include "jucequorvellib/src/actions/Positionner.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/actions/ActionParams.h"
#include "jucequorvellib/src/actions/core/LayoutGeometry.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

std::string RequiredName(const XmlNode* node, const char* attributeName, DeclarativeUI::BuildContext& context)
{
    const auto* attribute = node->first_attribute(attributeName);
    RequireAttribute(attribute, __FILE__, __LINE__, attributeName);
    return context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
}

// The edge on one axis: `edge` when given, else `centre` less half the size, else the current
// position; as a fraction of the parent's size.
std::optional<float> EdgeFraction(const XmlNode* node, const char* edge, const char* centre, int size, int current,
                                  int parentSize, DeclarativeUI::BuildContext& context)
{
    float position = static_cast<float>(current);
    if (const auto* attribute = node->first_attribute(edge))
        position = static_cast<float>(ArithmeticExpression(XMLUtils::ValueOf(attribute)).Evaluate(context.mDoubleConstants));
    else if (const auto* middle = node->first_attribute(centre))
        position = static_cast<float>(size) * -0.5F +
                   static_cast<float>(ArithmeticExpression(XMLUtils::ValueOf(middle)).Evaluate(context.mDoubleConstants));
    return ActionLogic::FractionOf(position, static_cast<float>(parentSize));
}

} // namespace

Positionner::Positionner(const std::string& title, std::vector<SPositionnerLayout> layouts,
                         std::vector<std::string> layoutNames, SmartComponent* parent)
    : ISmartComponentListener(title), mLayouts(std::move(layouts)), mLayoutNames(std::move(layoutNames)), mParent(parent)
{
    for (const std::string& name : mLayoutNames)
        if (std::none_of(mLayouts.begin(), mLayouts.end(), [&](const auto& layout) { return layout.mName == name; }))
            QUORVEL_THROW("[Positionner] " + title + " - layout " + name + " not found");
    if (mParent != nullptr)
        mParent->AddListener(this);
}

Positionner::~Positionner()
{
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

std::unique_ptr<Positionner> Positionner::Create(const void* node, const std::string& title,
                                                 DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const std::string parentName = RequiredName(element, "parent", context);
    SmartComponent* parent = lookup.FindComponent(parentName);
    if (parent == nullptr)
        QUORVEL_THROW(title + ": Component " + parentName + " not found.");
    context.mDoubleConstants["PW"] = parent->getWidth();
    context.mDoubleConstants["PH"] = parent->getHeight();

    std::vector<SPositionnerLayout> layouts;
    for (const XmlNode* layoutNode = element->first_node("layout"); layoutNode != nullptr;
         layoutNode = layoutNode->next_sibling("layout")) {
        SPositionnerLayout layout;
        layout.mName = RequiredName(layoutNode, "name", context);
        if (std::any_of(layouts.begin(), layouts.end(), [&](const auto& l) { return l.mName == layout.mName; }))
            QUORVEL_THROW("[Positionner] " + title + " - layout " + layout.mName + " already found");
        for (const XmlNode* item = layoutNode->first_node("component"); item != nullptr;
             item = item->next_sibling("component")) {
            SPositionnerItem entry;
            entry.mName = RequiredName(item, "name", context);
            if (std::any_of(layout.mItems.begin(), layout.mItems.end(), [&](const auto& i) { return i.mName == entry.mName; }))
                QUORVEL_THROW("[Positionner] " + title + " - layout " + layout.mName + " - component " + entry.mName +
                              " already found");
            entry.mComponent = lookup.FindComponent(entry.mName);
            if (entry.mComponent == nullptr)
                QUORVEL_THROW("Component " + entry.mName + " not found for Positionner " + title);
            const SmartComponent& c = *entry.mComponent;
            entry.mRelativeX = EdgeFraction(item, "x", "center-x", c.getWidth(), c.getX(), parent->getWidth(), context);
            entry.mRelativeY = EdgeFraction(item, "y", "center-y", c.getHeight(), c.getY(), parent->getHeight(), context);
            if (const auto* hide = item->first_attribute("hide"))
                entry.mVisible = !ResolveBoolAttribute(XMLUtils::ValueOf(hide), XMLUtils::NameOf(item), "hide",
                                                       context.mDoubleConstants);
            layout.mItems.push_back(std::move(entry));
        }
        layouts.push_back(std::move(layout));
    }
    const XmlNode* list = element->first_node("layouts");
    xml_tools::RequireNode(list, __FILE__, __LINE__, "layouts");
    std::vector<std::string> names;
    for (const XmlNode* item = list->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        names.push_back(RequiredName(item, "name", context));

    if (element->first_attribute("param") != nullptr) {
        const std::uint32_t id = RequireParamId(element, title, "param", title, context);
        return std::make_unique<PositionnerControlled>(title, context.mGenerator, id, std::move(layouts), std::move(names),
                                                       parent);
    }
    return std::make_unique<Positionner>(title, std::move(layouts), std::move(names), parent);
}

bool Positionner::RegisterSlotImpl(std::string_view name)
{
    if (name != "UseLayout")
        return false;
    RegisterSlot<void(int)>("UseLayout", e_void_int,
                            [this](int index) { ApplyLayout(static_cast<std::uint64_t>(static_cast<std::int64_t>(index))); });
    return true;
}

void Positionner::ApplyLayout(std::uint64_t index)
{
    if (index >= mLayoutNames.size())
        return;
    const auto layout = std::find_if(mLayouts.begin(), mLayouts.end(),
                                     [&](const auto& l) { return l.mName == mLayoutNames[index]; });
    if (layout == mLayouts.end())
        return;
    for (const SPositionnerItem& item : layout->mItems) {
        SmartComponent* component = item.mComponent;
        component->setVisible(item.mVisible);
        // A component outside any parent has nothing to be placed in.
        const juce::Component* parent = component->getParentComponent();
        if (parent == nullptr)
            continue;
        component->setBounds(ActionLogic::CoordinateOf(item.mRelativeX, parent->getWidth(), component->getX()),
                             ActionLogic::CoordinateOf(item.mRelativeY, parent->getHeight(), component->getY()),
                             component->getWidth(), component->getHeight());
    }
}

void Positionner::onSmartComponentDestroyed(SmartComponent*)
{
    mParent = nullptr;
}

PositionnerControlled::PositionnerControlled(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             std::uint32_t paramId, std::vector<SPositionnerLayout> layouts,
                                             std::vector<std::string> layoutNames, SmartComponent* parent)
    : Positionner(title, std::move(layouts), std::move(layoutNames), parent), IViewControlled(generator, {paramId}),
      mParamId(paramId)
{
    const auto& controller = GetParameterController(mParamId);
    if (controller.GetItemCount() <= 0)
        QUORVEL_THROW("[Positionner] " + title + " : associated parameter should be discrete");
    if (static_cast<std::size_t>(controller.GetItemCount()) != mLayoutNames.size())
        QUORVEL_THROW("[Positionner] " + title + " : expected " + std::to_string(controller.GetItemCount()) +
                      " layouts children");
}

void PositionnerControlled::OnParamChanged(std::uint32_t)
{
    ApplyLayout(static_cast<std::uint64_t>(static_cast<std::int64_t>(GetParameterController(mParamId).GetItemIndex())));
}

void PositionnerControlled::onSmartComponentResized(SmartComponent*)
{
    OnParamChanged(mParamId);
}

void PositionnerControlled::onAllGUILoaded()
{
    OnParamChanged(mParamId);
}

} // namespace Quorvel::JuceQuorvelLib
