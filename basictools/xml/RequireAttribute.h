#pragma once

#include <rapidxml/rapidxml.hpp>

#include <string_view>

namespace Quorvel {

// Throws CException located at the caller's file and line when `attribute` is null:
// [context + ": "] + "Attribute (" + name + ") required not defined".
void RequireAttribute(const rapidxml::xml_attribute<char>* attribute, const char* file, int line,
                      std::string_view name, std::string_view context = {});

} // namespace Quorvel
