#include "jucequorvellib/src/actions/EnvelopePanelManager.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

#include <algorithm>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/EnvelopePanelManager";
}

std::optional<std::uint32_t> EnvelopeParameterToRead(DeclarativeUI::IViewControlled& binding,
                                                     const std::vector<std::uint32_t>& params, int envelopes,
                                                     int& shownEnvelope, std::uint32_t id)
{
    const auto found = std::find(params.begin(), params.end(), id);
    if (found == params.end())
        return std::nullopt;
    const auto position = static_cast<int>(found - params.begin());
    if (position == 0) {
        const int step = binding.GetParameterController(id).GetItemIndex();
        shownEnvelope = step - 1;
        // A selector step past the envelopes names no parameter: the panels stay as they are.
        if (step < 0 || static_cast<std::size_t>(step) >= params.size())
            return std::nullopt;
        return params[static_cast<std::size_t>(step)];
    }
    if (position > envelopes || position - 1 != shownEnvelope)
        return std::nullopt;
    return id;
}

EnvelopePanelManager::EnvelopePanelManager(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<std::uint32_t>& ids, int envelopes)
    : IViewControlled(generator, ids), ISmartComponentListener(title), mParams(ids), mEnvelopes(envelopes)
{
}

std::unique_ptr<EnvelopePanelManager> EnvelopePanelManager::Create(const void* node, const std::string& title,
                                                                   DeclarativeUI::BuildContext& context,
                                                                   IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    const int envelopes = XMLUtils::GetIntAttribute("nb-env", element, nullptr, 0, context.mDoubleConstants, INT_MAX);
    auto manager = std::make_unique<EnvelopePanelManager>(title, context.mGenerator, parameters.ids, envelopes);
    if (static_cast<long long>(parameters.ids.size()) != static_cast<long long>(envelopes) + 1)
        throw CException("[Envelope Panel Manager] Wrong number of parameters, expected : " + std::to_string(envelopes + 1) +
                             ", actual : " + std::to_string(parameters.ids.size()),
                         kSource, __LINE__);
    for (const XmlNode* child = element->first_node("panel"); child != nullptr; child = child->next_sibling("panel")) {
        const auto* nameAttribute = child->first_attribute("name");
        const std::string name = nameAttribute != nullptr ? std::string(XMLUtils::ValueOf(nameAttribute)) : std::string();
        SmartComponent* panel = lookup.FindComponent(name);
        if (panel == nullptr)
            throw CException("[Env Panel Manager] Component " + name + " does not exist.", kSource, __LINE__);
        if (manager->mPanels.size() == kPanels)
            throw CException("[Envelope Panel Manager] Trying to have more than 3 panels.", kSource, __LINE__);
        manager->AddPanel(*panel);
    }
    return manager;
}

void EnvelopePanelManager::AddPanel(SmartComponent& panel)
{
    mPanels.push_back(&panel);
    panel.AddListener(this);
}

void EnvelopePanelManager::OnParamChanged(std::uint32_t id)
{
    const auto read = EnvelopeParameterToRead(*this, mParams, mEnvelopes, mShownEnvelope, id);
    if (!read)
        return;
    const int panel = GetParameterController(*read).GetItemIndex();
    if (mPanels.size() != kPanels)
        return;
    for (std::size_t i = 0; i < kPanels; ++i)
        mPanels[i]->OpenOrClose(panel == static_cast<int>(i) ? 1 : 0);
    mShownPanel = panel;
}

void EnvelopePanelManager::onAllGUILoaded()
{
    if (!mParams.empty())
        OnParamChanged(mParams.front());
}

void EnvelopePanelManager::onSmartComponentDestroyed(SmartComponent* component)
{
    std::erase(mPanels, component);
}

} // namespace Quorvel::JuceQuorvelLib
