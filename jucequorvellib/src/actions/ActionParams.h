#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// The id of the parameter that an action's attribute names. A missing attribute throws
// "No parameter attribute for node <context>" and a name that names no parameter
// "Param id not found <name>": an action never binds a parameter that does not exist.
std::uint32_t RequireParamId(const rapidxml::xml_node<char>* node, const std::string& title, std::string_view attribute,
                             std::string_view context, DeclarativeUI::BuildContext& buildContext);

// The id of a parameter name composed by an action; throws "Param id not found <name>".
std::uint32_t RequireParamNamed(const std::string& title, const std::string& name,
                                DeclarativeUI::BuildContext& buildContext);

} // namespace Quorvel::JuceQuorvelLib
