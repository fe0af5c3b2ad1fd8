#include "jucequorvellib/src/actions/MultiComponentListener.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/ui/XmlNodeExpansion.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

MultiComponentListener::MultiComponentListener(const std::string& title) : ISmartComponentListener(title)
{
    RegisterSignal("sendfirstvisible", e_void_int, &mSendFirstVisible);
}

MultiComponentListener::~MultiComponentListener()
{
    const auto components = std::move(mComponents);
    for (SmartComponent* component : components)
        component->RemoveListener(this);
}

void MultiComponentListener::AddComponent(SmartComponent* component)
{
    mComponents.push_back(component);
    component->AddListener(this);
}

std::unique_ptr<MultiComponentListener> MultiComponentListener::Create(const void* node, const std::string& title,
                                                                       DeclarativeUI::BuildContext& context,
                                                                       IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    auto listener = std::make_unique<MultiComponentListener>(title);
    // The aliases of array and group expansion are bound to a working copy of the constants.
    const StringConstants saved = context.mStringConstants;
    try {
        XMLUtils::ForEachExpandedChild(element, context, "", [&](XmlNode* child) {
            if (XMLUtils::NameOf(child) != "smartcomponent")
                QUORVEL_THROW("[MultiComponentListener] Unknown node " + std::string(XMLUtils::NameOf(child)));
            const auto* titleAttribute = child->first_attribute("title");
            RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
            const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
            SmartComponent* component = lookup.FindComponent(name);
            if (component == nullptr)
                QUORVEL_THROW("The component " + name + " has not been found.");
            listener->AddComponent(component);
        }, false);
    } catch (...) {
        context.mStringConstants = saved;
        throw;
    }
    context.mStringConstants = saved;
    return listener;
}

void MultiComponentListener::onSmartComponentLayoutChanged(SmartComponent*, bool)
{
    for (std::size_t i = 0; i < mComponents.size(); ++i)
        if (mComponents[i]->isVisible()) {
            mSendFirstVisible(static_cast<int>(i));
            return;
        }
}

void MultiComponentListener::onSmartComponentDestroyed(SmartComponent*)
{
    mComponents.clear();
}

} // namespace Quorvel::JuceQuorvelLib
