#include "jucequorvellib/src/actions/ActionParams.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

namespace Quorvel::JuceQuorvelLib {

std::uint32_t RequireParamId(const rapidxml::xml_node<char>* node, const std::string& title, std::string_view attribute,
                             std::string_view context, DeclarativeUI::BuildContext& buildContext)
{
    if (node->first_attribute(attribute.data(), attribute.size()) == nullptr)
        QUORVEL_THROW("No parameter attribute for node " + std::string(context));
    const auto parameter = DeclarativeUI::GetParamAttribute(node, title, attribute, buildContext);
    if (parameter.id == DeclarativeUI::kNoParameter)
        QUORVEL_THROW("Param id not found " + parameter.name);
    return parameter.id;
}

std::uint32_t RequireParamNamed(const std::string& title, const std::string& name,
                                DeclarativeUI::BuildContext& buildContext)
{
    bool internal = false;
    const std::uint32_t id = DeclarativeUI::ResolveParamName(title, buildContext, name, internal);
    if (id == DeclarativeUI::kNoParameter)
        QUORVEL_THROW("Param id not found " + name);
    return id;
}

} // namespace Quorvel::JuceQuorvelLib
