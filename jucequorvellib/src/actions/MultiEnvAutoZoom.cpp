#include "jucequorvellib/src/actions/MultiEnvAutoZoom.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/MultiEnvAutoZoom";
}

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& title) : ISmartComponentListener(title)
{
    RegisterSignal("SendLastPtPosition", e_void_double, &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", e_void_void, [this] { OnLastPtPositionAsked(); });
}

std::unique_ptr<MultiEnvAutoZoom> MultiEnvAutoZoom::Create(const void* node, const std::string& title,
                                                           DeclarativeUI::BuildContext&, IActionLookup& lookup)
{
    const auto* element = static_cast<const XmlNode*>(node);
    auto zoom = std::make_unique<MultiEnvAutoZoom>(title);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag(XMLUtils::NameOf(child));
        const auto* nameAttribute = child->first_attribute("name");
        if (tag != "comp" || nameAttribute == nullptr)
            throw CException("[MultiEnvAutoZoom] Unknown node " + tag + ", or missing name attribute", kSource, __LINE__);
        const std::string name(XMLUtils::ValueOf(nameAttribute));
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            throw CException("The component " + name + " has not been found.", kSource, __LINE__);
        auto* owner = dynamic_cast<DraggablePoint::Owner*>(component);
        if (owner == nullptr)
            throw CException("[MultiEnvAutoZoom] Node " + tag + " is not a DraggablePoint::Owner", kSource, __LINE__);
        zoom->AddOwner(*component, *owner);
    }
    return zoom;
}

void MultiEnvAutoZoom::AddOwner(SmartComponent& component, DraggablePoint::Owner& owner)
{
    mOwners.emplace_back(&component, &owner);
}

void MultiEnvAutoZoom::OnLastPtPositionAsked()
{
    float position = 0.0F;
    for (const auto& [component, owner] : mOwners)
        if (component != nullptr)
            position = std::max(position, owner->GetLastPointPosition());
    mSendLastPtPosition(static_cast<double>(position));
}

} // namespace Quorvel::JuceQuorvelLib
