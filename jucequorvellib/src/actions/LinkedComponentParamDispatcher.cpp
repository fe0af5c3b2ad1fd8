#include "jucequorvellib/src/actions/LinkedComponentParamDispatcher.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

ActionLogic::LinkMode ModeOf(bool absoluteLink, bool keepDiff)
{
    if (absoluteLink)
        return ActionLogic::LinkMode::Absolute;
    return keepDiff ? ActionLogic::LinkMode::KeepDifference : ActionLogic::LinkMode::Relative;
}

const rapidxml::xml_attribute<char>* RequireLinkAttribute(const XmlNode* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        throw CException(std::string("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute ") + name, "Create", __LINE__);
    return attribute;
}

bool FlagOf(const XmlNode* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute != nullptr && ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(attribute)) == 1;
}

} // namespace

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& title,
                                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                                               const std::vector<std::uint32_t>& ids, UpdateMode mode,
                                                               bool absoluteLink, bool keepDiff)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mName(title), mUpdateMode(mode), mLinks(ModeOf(absoluteLink, keepDiff))
{
    if (ids.empty())
        Init(ids); // refuses an empty family with the binding's own message
    RegisterSignal("lcpd_updateparam", e_void_int_float, &mUpdateSignal);
    RegisterSlot<void(int, int)>("LinkedComponentParamDispatcherStatus", e_void_int_int,
                                 [this](int index, int status) { SetStatus(index, status); });
    RegisterSlot<void(int, float)>("lcpdParamChanged", e_void_int_float,
                                   [this](int id, float value) { SourceChanged(id, value); });
}

std::unique_ptr<LinkedComponentParamDispatcher> LinkedComponentParamDispatcher::Create(const void* node,
                                                                                       const std::string& title,
                                                                                       DeclarativeUI::BuildContext& context)
{
    const auto* element = static_cast<const XmlNode*>(node);
    const auto* modeAttribute = element->first_attribute("update-mode");
    const UpdateMode mode = modeAttribute != nullptr && XMLUtils::ValueOf(modeAttribute) == "signal" ? UpdateMode::Signal
                                                                                                    : UpdateMode::Write;
    const std::string prefix(XMLUtils::ValueOf(RequireLinkAttribute(element, "param_prefix")));
    const auto* suffixAttribute = element->first_attribute("param_suffix");
    const std::string suffix = suffixAttribute != nullptr ? std::string(XMLUtils::ValueOf(suffixAttribute)) : "";
    const int count = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(RequireLinkAttribute(element, "params_count")));

    std::vector<std::uint32_t> ids;
    for (const std::string& name : ActionLogic::ComposeNumberedNames(prefix, count, suffix)) {
        bool internal = false;
        const std::uint32_t id = DeclarativeUI::ResolveParamName(title, context, name, internal);
        // An entry without a parameter would leave the family with a hole that every status and
        // move then addresses.
        if (id == DeclarativeUI::kNoParameter)
            throw CException("[LINKED COMPONENT PARAM DISPATCHER] Parameter " + name + " not found for " + title,
                             "Create", __LINE__);
        ids.push_back(id);
    }
    return std::make_unique<LinkedComponentParamDispatcher>(title, context.mGenerator, ids, mode,
                                                            FlagOf(element, "absolute_link"), FlagOf(element, "keep_diff"));
}

float LinkedComponentParamDispatcher::ValueOf(std::uint32_t id) const
{
    return GetParameterController(id).GetNormalizedValue();
}

void LinkedComponentParamDispatcher::SetStatus(int index, int status)
{
    const std::uint32_t id = GetParamIdFromIdx(index);
    if (id == DeclarativeUI::kNoParamId)
        return; // logged by the binding; no other parameter of the family is touched
    mLinks.SetStatus(id, status, ValueOf(id));
}

void LinkedComponentParamDispatcher::SourceChanged(int id, float value)
{
    mLinks.OnSourceChanged(
        static_cast<std::uint32_t>(id), value, [this](std::uint32_t follower) { return ValueOf(follower); },
        [this](std::uint32_t follower, float target) {
            if (mUpdateMode == UpdateMode::Signal)
                mUpdateSignal(static_cast<int>(follower), target);
            else
                SetParamNormalizedValue(follower, false, target);
        });
}

void LinkedComponentParamDispatcher::OnParamChanged(std::uint32_t id)
{
    if (mLinks.IsFollowing(id))
        mLinks.OnFollowerChanged(id, ValueOf(id));
}

} // namespace Quorvel::JuceQuorvelLib
