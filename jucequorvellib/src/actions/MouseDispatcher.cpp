#include "jucequorvellib/src/actions/MouseDispatcher.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

MouseDispatcher::MouseDispatcher(const std::string& title, SmartComponent* mask)
    : ISmartComponentListener(title), mMaskComponent(mask)
{
    if (mMaskComponent != nullptr)
        mMaskComponent->AddListener(this);
}

MouseDispatcher::~MouseDispatcher()
{
    if (mMaskComponent != nullptr)
        mMaskComponent->RemoveListener(this);
}

void MouseDispatcher::AddTarget(SmartComponent* component, int eventType)
{
    mTargets.push_back({component, eventType});
    if (component != mMaskComponent)
        component->AddListener(this);
}

std::unique_ptr<MouseDispatcher> MouseDispatcher::Create(const void* node, const std::string& title,
                                                         DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const auto* element = static_cast<const XmlNode*>(node);
    const auto* maskAttribute = element->first_attribute("mask-name");
    RequireAttribute(maskAttribute, __FILE__, __LINE__, "mask-name");
    const std::string maskName = context.SubstituteConstants(std::string(XMLUtils::ValueOf(maskAttribute)));
    SmartComponent* mask = lookup.FindComponent(maskName);
    if (mask == nullptr)
        throw CException("Maskcomponent " + maskName + " not found for MouseDispatcher " + title, "Create", __LINE__);
    auto dispatcher = std::make_unique<MouseDispatcher>(title, mask);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (XMLUtils::NameOf(child) != "smartcomponent")
            throw CException("[MOUSE DISPATCHER] Unknown node " + std::string(XMLUtils::NameOf(child)),
                             "GetDispatcherTargets", __LINE__);
        const auto* titleAttribute = child->first_attribute("title");
        RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        SmartComponent* target = lookup.FindComponent(name);
        if (target == nullptr)
            QUORVEL_THROW("The MouseDispatcher target component " + name + " has not been found.");
        const auto* typeAttribute = child->first_attribute("event_type");
        RequireAttribute(typeAttribute, __FILE__, __LINE__, "event_type");
        dispatcher->AddTarget(target, XMLUtils::ValueOf(typeAttribute) == "right_click" ? kRightClick : kLeftButton);
    }
    return dispatcher;
}

void MouseDispatcher::Forward(Target target, const juce::MouseEvent& event, Gesture gesture)
{
    switch (gesture) {
    case Gesture::Down:
        target.mComponent->mouseDown(event);
        break;
    case Gesture::Up:
        target.mComponent->mouseUp(event);
        break;
    case Gesture::Drag:
        target.mComponent->toFront(true);
        target.mComponent->mouseDrag(event);
        if (mMaskComponent != nullptr)
            mMaskComponent->toFront(true);
        break;
    }
}

void MouseDispatcher::Dispatch(SmartComponent* source, const juce::MouseEvent& event, Gesture gesture)
{
    // Only the mask's own gestures are passed on; the targets are watched for their destruction.
    if (source == nullptr || source != mMaskComponent || mDispatching)
        return;
    mDispatching = true;
    const int flags = event.mods.getRawFlags();
    // A copy: a forwarded gesture may destroy a target, which edits the list.
    const std::vector<Target> targets = mTargets;
    const auto stillThere = [this](const Target& target) {
        return std::any_of(mTargets.begin(), mTargets.end(),
                           [&](const Target& t) { return t.mComponent == target.mComponent; });
    };
    if ((flags & (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier)) != 0)
        for (const Target& target : targets)
            if (target.mEventType == kRightClick && stillThere(target))
                Forward(target, event, gesture);
    if ((flags & juce::ModifierKeys::leftButtonModifier) != 0)
        for (const Target& target : targets)
            if (target.mEventType == kLeftButton && stillThere(target))
                Forward(target, event, gesture);
    mDispatching = false;
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(component, event, Gesture::Down);
}

void MouseDispatcher::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(component, event, Gesture::Up);
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    Dispatch(component, event, Gesture::Drag);
}

void MouseDispatcher::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component == mMaskComponent) {
        mMaskComponent = nullptr;
        mTargets.clear();
        return;
    }
    std::erase_if(mTargets, [component](const Target& target) { return target.mComponent == component; });
}

} // namespace Quorvel::JuceQuorvelLib
