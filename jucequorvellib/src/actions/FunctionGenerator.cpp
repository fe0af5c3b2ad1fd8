#include "jucequorvellib/src/actions/FunctionGenerator.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

std::string_view RequiredText(const XmlNode* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    RequireAttribute(attribute, __FILE__, __LINE__, name);
    return XMLUtils::ValueOf(attribute);
}

} // namespace

FunctionGenerator::FunctionGenerator(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::uint32_t>& ids, const ActionLogic::FunctionSettings& settings)
    : IViewControlled(generator, ids), ISmartComponentListener(title), mIds(ids), mFunction(settings)
{
}

FunctionGenerator::~FunctionGenerator()
{
    stopTimer();
}

std::unique_ptr<FunctionGenerator> FunctionGenerator::Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty() && parameters.id != DeclarativeUI::kNoParameter)
        ids.push_back(parameters.id);
    ids.erase(std::remove(ids.begin(), ids.end(), DeclarativeUI::kNoParameter), ids.end());

    ActionLogic::FunctionSettings settings;
    settings.incrementTime = ActionLogic::ReadIntegerPrefix(RequiredText(element, "increment-time"));
    settings.functionTime = ActionLogic::ReadIntegerPrefix(RequiredText(element, "function-time"));
    // Below 1 ms the step count divides by zero and the timer spins.
    if (!ActionLogic::PeriodicFunction::IsValidIncrement(settings.incrementTime, settings.functionTime))
        QUORVEL_THROW("Invalid increment time for this action");
    const std::string typeName(RequiredText(element, "function-type"));
    const auto type = ActionLogic::ParseFunctionType(typeName);
    if (!type)
        QUORVEL_THROW("Invalid function type : " + typeName);
    settings.type = *type;
    if (const auto* reverse = element->first_attribute("reverse"))
        settings.reverse = xml_tools::ParseBool(XMLUtils::ValueOf(reverse), XMLUtils::NameOf(element), "reverse");
    if (const auto* maxTime = element->first_attribute("max-time"))
        settings.maxTime = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(maxTime));
    if (const auto* minimum = element->first_attribute("min-val")) {
        const float low = static_cast<float>(ActionLogic::ReadNumberPrefix(XMLUtils::ValueOf(minimum)));
        const float high = static_cast<float>(ActionLogic::ReadNumberPrefix(RequiredText(element, "max-val")));
        if (high < low)
            QUORVEL_THROW("Invalid range : min is higher than max");
        settings.minimum = std::max(low, 0.0F);
        settings.maximum = std::min(high, 1.0F);
    }
    if (ids.size() > 2)
        QUORVEL_THROW("Too many parameters attached to this function, only 2 parameters can be used");
    // Without a parameter there is nothing to drive.
    if (ids.empty())
        QUORVEL_THROW("[FunctionGenerator] " + title + " : no parameter to drive");
    auto function = std::make_unique<FunctionGenerator>(title, context.mGenerator, ids, settings);
    function->startTimer(settings.incrementTime);
    return function;
}

void FunctionGenerator::timerCallback()
{
    std::optional<float> periodControl;
    if (mIds.size() == 2)
        periodControl = GetParameterController(mIds[1]).GetNormalizedValue();
    const float value = mFunction.Tick(periodControl, [] { return juce::Random::getSystemRandom().nextFloat(); });
    SetParamNormalizedValue(mIds.front(), true, value);
}

} // namespace Quorvel::JuceQuorvelLib
