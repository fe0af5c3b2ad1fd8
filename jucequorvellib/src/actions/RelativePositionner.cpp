#include "jucequorvellib/src/actions/RelativePositionner.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

ActionLogic::IntRect BoundsOf(const SmartComponent& component)
{
    const auto b = component.getBounds();
    return {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
}

SmartComponent* FindNamed(const XmlNode* node, const char* attributeName, const std::string& title, const char* where,
                          DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const auto* attribute = node->first_attribute(attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
    SmartComponent* component = lookup.FindComponent(name);
    if (component == nullptr)
        throw CException("Component " + name + " not found for Positionner " + title, where, __LINE__);
    return component;
}

} // namespace

SRelativePositionnerInfo RelativePositionner::GetInfo(const XmlNode* node, const std::string& title,
                                                      DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    SRelativePositionnerInfo info;
    info.mReferenceComponent = FindNamed(node, "reference_comp", title, "GetInfo", context, lookup);
    info.mIfComponent = FindNamed(node, "if_comp", title, "GetInfo", context, lookup);
    bool needsReference = false;
    if (const auto* direction = node->first_attribute("direction")) {
        const std::string word = context.SubstituteConstants(std::string(XMLUtils::ValueOf(direction)));
        const auto side = ActionLogic::ParseSide(word);
        if (!side)
            throw CException("Direction " + word + " unknown for Positionner " + title, "GetInfo", __LINE__);
        info.mDirection = static_cast<int>(*side);
        needsReference = true;
    }
    if (const auto* offset = node->first_attribute("offset")) {
        info.mOffset = static_cast<float>(ActionLogic::ReadNumberPrefix(XMLUtils::ValueOf(offset)));
        needsReference = true;
    }
    if (const auto* adapt = node->first_attribute("adapt_size")) {
        info.mAdaptSize = xml_tools::ParseBool(XMLUtils::ValueOf(adapt), title, "adapt_size");
        needsReference = true;
    }
    if (const auto* adapt = node->first_attribute("adapt_visibility")) {
        info.mAdaptVisibility = xml_tools::ParseBool(XMLUtils::ValueOf(adapt), title, "adapt_visibility");
        needsReference = true;
    }
    if (needsReference && info.mReferenceComponent == nullptr)
        throw CException("reference_comp is mandatory for repositionner " + title, "GetInfo", __LINE__);
    return info;
}

std::unique_ptr<RelativePositionner> RelativePositionner::Create(const void* node, const std::string& title,
                                                                 DeclarativeUI::BuildContext& context,
                                                                 IActionLookup& lookup)
{
    const auto* element = static_cast<const XmlNode*>(node);
    RequireAttribute(element->first_attribute("comp"), __FILE__, __LINE__, "comp");
    SmartComponent* component = FindNamed(element, "comp", title, "Create", context, lookup);
    std::vector<SRelativePositionnerInfo> infos;
    for (const XmlNode* child = element->first_node("condition"); child != nullptr;
         child = child->next_sibling("condition"))
        infos.push_back(GetInfo(child, title, context, lookup));
    if (infos.empty())
        infos.push_back(GetInfo(element, title, context, lookup));
    return std::make_unique<RelativePositionner>(title, component, std::move(infos));
}

RelativePositionner::RelativePositionner(const std::string& title, SmartComponent* component,
                                         std::vector<SRelativePositionnerInfo> infos)
    : ISmartComponentListener(title), mComponent(component), mInfos(std::move(infos))
{
    RegisterSlot<void()>("reposition", e_void_void, [this] { Reposition(); });
    for (const auto& info : mInfos)
        for (SmartComponent* listened : {info.mReferenceComponent, info.mIfComponent})
            if (listened != nullptr)
                listened->AddListener(this); // adding twice keeps one link
}

RelativePositionner::~RelativePositionner()
{
    mComponent = nullptr;
    const auto infos = std::move(mInfos);
    for (const auto& info : infos)
        for (SmartComponent* listened : {info.mReferenceComponent, info.mIfComponent})
            if (listened != nullptr)
                listened->RemoveListener(this);
}

void RelativePositionner::Reposition()
{
    for (const auto& info : mInfos)
        if (ApplyInfo(info))
            return;
}

bool RelativePositionner::ApplyInfo(const SRelativePositionnerInfo& info)
{
    if (mIsDestroyed || mComponent == nullptr)
        return false;
    if (info.mIfComponent != nullptr && !info.mIfComponent->GetRequestedVisible())
        return false;
    // A condition without a reference has nothing to place the component against.
    if (info.mReferenceComponent == nullptr)
        return false;
    if (info.mAdaptVisibility)
        mComponent->setVisible(info.mReferenceComponent->GetRequestedVisible());
    if (mComponent->GetRequestedVisible()) {
        const auto bounds =
            ActionLogic::PlaceBeside(static_cast<ActionLogic::Side>(info.mDirection), info.mOffset, info.mAdaptSize,
                                     BoundsOf(*mComponent), BoundsOf(*info.mReferenceComponent));
        mComponent->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    }
    return true;
}

void RelativePositionner::onSmartComponentResized(SmartComponent*) { Reposition(); }
void RelativePositionner::onSmartComponentReserved(SmartComponent*) { Reposition(); }
void RelativePositionner::onSmartComponentMoved(SmartComponent*) { Reposition(); }
void RelativePositionner::onSmartComponentLayoutChanged(SmartComponent*, bool) { Reposition(); }
void RelativePositionner::onAllGUILoaded() { Reposition(); }

void RelativePositionner::onSmartComponentDestroyed(SmartComponent*)
{
    mIsDestroyed = true;
    mInfos.clear();
}

} // namespace Quorvel::JuceQuorvelLib
