#pragma once

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

enum class TemplateAttributeType : int
{
    Double = 0,
    String = 1,
    Color = 2,
    Index = 3,
};

// One declared parameter of a template: its name, default (empty when none) and type.
struct TemplateAttribute
{
    std::string name;
    std::string defaultValue;
    TemplateAttributeType type = TemplateAttributeType::String;
};

// A named, parameterised piece of description: `body` is the element whose children are
// expanded in place of a call ("template:ID"), with the attributes visible as constants.
struct ComponentTemplate
{
    using XmlNode = rapidxml::xml_node<char>;

    XmlNode* body = nullptr;
    std::vector<TemplateAttribute> attributes;
    const XmlNode* definedIn = nullptr;

    // Reads the `template` children of a `templates` element into the context's map ("ID" or
    // "ID:BASE"); the first definition of an id wins.
    static void BuildTemplatesNode(XmlNode* templates, BuildContext& context);
    // The element's attributes (except id, predefined-style and title) become the defaults of
    // the attributes of that name; an undeclared one is warned about and ignored.
    static void ApplyInheritedDefaults(std::vector<TemplateAttribute>& attributes, const XmlNode* element);
};

using ComponentTemplates = std::unordered_map<std::string, ComponentTemplate>;

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
