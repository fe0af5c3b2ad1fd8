#include "jucequorvellib/src/actions/EnvelopeTabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/EnvelopeTabbedGroup";
}

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& title,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::uint32_t>& ids, bool syncedMode)
    : IViewControlled(generator, ids), ISmartComponentListener(title), mParams(ids), mSyncedMode(syncedMode)
{
}

std::unique_ptr<EnvelopeTabbedGroup> EnvelopeTabbedGroup::Create(const void* node, const std::string& title,
                                                                 DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, element);
    bool synced = true;
    if (const auto* flag = XMLUtils::FindAttribute("synced-param", element, style))
        synced = xml_tools::ParseBool(XMLUtils::ValueOf(flag), XMLUtils::NameOf(element), "synced-param");
    const std::size_t expected = synced ? 2 : 1;
    if (parameters.ids.size() != expected)
        throw CException("[Envelope tabbed group] Wrong number of parameters, expected : " + std::to_string(expected) +
                             ", actual : " + std::to_string(parameters.ids.size()),
                         kSource, __LINE__);
    auto group = std::make_unique<EnvelopeTabbedGroup>(title, context.mGenerator, parameters.ids, synced);
    for (const XmlNode* child = element->first_node("envelope"); child != nullptr;
         child = child->next_sibling("envelope")) {
        const auto* componentAttribute = child->first_attribute("component");
        const std::string name = context.SubstituteConstants(
            componentAttribute != nullptr ? std::string(XMLUtils::ValueOf(componentAttribute)) : std::string());
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            throw CException("[EnvTabbedGroup] Component " + name + " does not exist.", kSource, __LINE__);
        if (group->mComponents.size() < kMaxComponents) {
            group->mComponents.push_back(component);
            component->AddListener(group.get());
        }
    }
    return group;
}

void EnvelopeTabbedGroup::Show(std::size_t index, bool open)
{
    // Fewer components than the tabs need: the missing ones are left out.
    if (index >= mComponents.size())
        return;
    if (open)
        mComponents[index]->OpenComponent();
    else
        mComponents[index]->CloseComponent();
}

void EnvelopeTabbedGroup::OnParamChanged(std::uint32_t id)
{
    if (id == mParams.front()) {
        const int tab = GetParameterController(id).GetItemIndex();
        if (mSyncedMode && tab == 2) {
            Show(0, false);
            Show(1, false);
            Show(2, !mSynced);
            Show(3, mSynced);
            mShownTab = mSynced ? 3 : 2;
        } else if (!(mSyncedMode && tab > 2)) {
            const std::size_t last = mSyncedMode ? 3 : 2;
            for (std::size_t i = 0; i <= last; ++i)
                Show(i, tab == static_cast<int>(i));
            mShownTab = tab;
        }
    } else if (mSyncedMode && mParams.size() > 1 && id == mParams[1]) {
        const float value = GetParameterController(id).GetNormalizedValue();
        mSynced = value >= 0.5F;
        if (mShownTab >= 2) {
            Show(2, value < 0.5F);
            Show(3, mSynced);
        }
    }
}

void EnvelopeTabbedGroup::onAllGUILoaded()
{
    if (mSyncedMode && mParams.size() > 1)
        OnParamChanged(mParams[1]);
    OnParamChanged(mParams.front());
}

void EnvelopeTabbedGroup::onSmartComponentDestroyed(SmartComponent* component)
{
    std::erase(mComponents, component);
}

} // namespace Quorvel::JuceQuorvelLib
