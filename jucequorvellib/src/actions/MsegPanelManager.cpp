#include "jucequorvellib/src/actions/MsegPanelManager.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/EnvelopePanelManager.h"

#include <algorithm>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/MsegPanelManager";
}

MsegPanelManager::MsegPanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids, int envelopes)
    : IViewControlled(generator, ids), ISmartComponentListener(title), mParams(ids), mEnvelopes(envelopes)
{
}

std::unique_ptr<MsegPanelManager> MsegPanelManager::Create(const void* node, const std::string& title,
                                                           DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, element);
    const int envelopes = XMLUtils::GetIntAttribute("nb-envs", element, style, 0, context.mDoubleConstants, INT_MAX);
    auto manager = std::make_unique<MsegPanelManager>(title, context.mGenerator, parameters.ids, envelopes);
    if (static_cast<long long>(parameters.ids.size()) != static_cast<long long>(envelopes) + 1)
        throw CException("[Envelope Panel Manager] Wrong number of parameters, expected : " + std::to_string(envelopes + 1) +
                             ", actual : " + std::to_string(parameters.ids.size()),
                         kSource, __LINE__);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        const auto tag = XMLUtils::NameOf(child);
        if (tag != "panel" && tag != "presets")
            continue;
        const auto* nameAttribute = child->first_attribute("name");
        const std::string name = nameAttribute != nullptr ? std::string(XMLUtils::ValueOf(nameAttribute)) : std::string();
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            throw CException("[Mseg Panel Manager] Component " + name + " does not exist.", kSource, __LINE__);
        auto& list = tag == "panel" ? manager->mPanels : manager->mPresets;
        if (list.size() == kPanels)
            throw CException(tag == "panel" ? "[Envelope Panel Manager] Trying to have more than 2 panels."
                                            : "[Envelope Panel Manager] Trying to have more than 2 presets.",
                             kSource, __LINE__);
        list.push_back(component);
        component->AddListener(manager.get());
    }
    return manager;
}

void MsegPanelManager::OnParamChanged(std::uint32_t id)
{
    const auto read = EnvelopeParameterToRead(*this, mParams, mEnvelopes, mShownEnvelope, id);
    if (!read)
        return;
    const bool on = GetParameterController(*read).GetNormalizedValue() > 0.0F; // NaN is not above
    if (mPanels.size() != kPanels)
        return;
    mPanels[0]->OpenOrClose(on ? 0 : 1);
    if (!mPresets.empty())
        mPresets[0]->OpenOrClose(on ? 0 : 1);
    mPanels[1]->OpenOrClose(on ? 1 : 0);
    if (mPresets.size() > 1)
        mPresets[1]->OpenOrClose(on ? 1 : 0);
    mMsegShown = on;
}

void MsegPanelManager::onAllGUILoaded()
{
    if (!mParams.empty())
        OnParamChanged(mParams.front());
}

void MsegPanelManager::onSmartComponentDestroyed(SmartComponent* component)
{
    std::erase(mPanels, component);
    std::erase(mPresets, component);
}

} // namespace Quorvel::JuceQuorvelLib
