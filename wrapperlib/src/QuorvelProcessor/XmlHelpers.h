#pragma once

#include "basictools/xml/xml_tools.h"

#include <string>
#include <string_view>

namespace Quorvel::WrapperLib::XmlHelpers {

using xml_tools::XmlAttribute;
using xml_tools::XmlNode;

inline std::string_view Name(const rapidxml::xml_base<char>* base)
{
    return {base->name(), base->name_size()};
}

inline std::string_view Value(const rapidxml::xml_base<char>* base)
{
    return {base->value(), base->value_size()};
}

inline std::string ValueText(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(Value(attribute)) : std::string();
}

inline bool IsNamed(const XmlNode* node, std::string_view name)
{
    return Name(node) == name;
}

// Element children only: the text and comment nodes of a description are not part of it.
inline XmlNode* FirstElement(const XmlNode& parent)
{
    XmlNode* child = parent.first_node();
    while (child != nullptr && child->type() != rapidxml::node_element)
        child = child->next_sibling();
    return child;
}

inline XmlNode* NextElement(const XmlNode* node)
{
    XmlNode* next = node->next_sibling();
    while (next != nullptr && next->type() != rapidxml::node_element)
        next = next->next_sibling();
    return next;
}

inline XmlNode* FirstElementNamed(const XmlNode& parent, std::string_view name)
{
    for (XmlNode* c = FirstElement(parent); c != nullptr; c = NextElement(c))
        if (IsNamed(c, name))
            return c;
    return nullptr;
}

inline XmlNode* NextElementNamed(const XmlNode* node, std::string_view name)
{
    for (XmlNode* c = NextElement(node); c != nullptr; c = NextElement(c))
        if (IsNamed(c, name))
            return c;
    return nullptr;
}

inline const XmlAttribute* Attribute(const XmlNode& node, std::string_view name)
{
    return node.first_attribute(name.data(), name.size());
}

} // namespace Quorvel::WrapperLib::XmlHelpers
