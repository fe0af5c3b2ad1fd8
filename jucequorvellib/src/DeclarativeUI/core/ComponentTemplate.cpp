#include "jucequorvellib/src/DeclarativeUI/core/ComponentTemplate.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/ComponentTemplate";

const rapidxml::xml_attribute<char>* Required(const rapidxml::xml_node<char>* node, const char* name, int line)
{
    const auto* attribute = node->first_attribute(name);
    RequireAttribute(attribute, kSource, line, name);
    return attribute;
}

TemplateAttributeType ParseType(const std::string& type)
{
    if (type == "double")
        return TemplateAttributeType::Double;
    if (type == "string")
        return TemplateAttributeType::String;
    if (type == "color")
        return TemplateAttributeType::Color;
    if (type == "index")
        return TemplateAttributeType::Index;
    throw CException("<attribute>: type " + type + " is not supported. Supported types: 'double', 'string', 'color'",
                     kSource, __LINE__);
}

void AddBaseTemplate(const std::string& id, rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* templates,
                     BuildContext& context)
{
    ComponentTemplate entry;
    entry.body = element;
    entry.definedIn = templates;
    for (auto* child : XMLUtils::ChildrenNamed(element, "attribute")) {
        TemplateAttribute attribute;
        attribute.type = ParseType(context.SubstituteConstants(std::string(ValueOf(Required(child, "type", __LINE__)))));
        attribute.name = context.ResolveLenient(ValueOf(Required(child, "name", __LINE__)));
        if (attribute.name == "predefined-style")
            throw CException("Template: attribute name '" + attribute.name + "' is not allowed.", kSource, __LINE__);
        if (const auto* defaultValue = child->first_attribute("default"))
            attribute.defaultValue = context.ResolveLenient(ValueOf(defaultValue));
        entry.attributes.push_back(std::move(attribute));
    }
    context.mTemplates.emplace(id, std::move(entry));
}

void AddInheritingTemplate(const std::string& id, const std::string& baseId, rapidxml::xml_node<char>* element,
                           const rapidxml::xml_node<char>* templates, BuildContext& context)
{
    const auto base = context.mTemplates.find(baseId);
    if (base == context.mTemplates.end())
        throw CException(std::string("template") + ": trying to inherit from undefined template \"" + baseId + "\"",
                         kSource, __LINE__);
    ComponentTemplate entry;
    entry.body = base->second.body;
    entry.attributes = base->second.attributes;
    entry.definedIn = templates;
    if (const auto* styleAttribute = element->first_attribute("predefined-style"))
        ComponentTemplate::ApplyInheritedDefaults(entry.attributes, UIBuilderUtils::GetStyleNode(context, styleAttribute));
    ComponentTemplate::ApplyInheritedDefaults(entry.attributes, element);
    if (element->first_node() != nullptr)
        throw CException("Template: defining extra XML nodes is not supported when inheriting from a base template.",
                         kSource, __LINE__);
    context.mTemplates.emplace(id, std::move(entry));
}

} // namespace

void ComponentTemplate::BuildTemplatesNode(XmlNode* templates, BuildContext& context)
{
    for (XmlNode* child : XMLUtils::ChildrenNamed(templates, {})) {
        const std::string_view name = NameOf(child);
        if (name == "template-xml-file") {
            if (!context.mBuildTemplateXmlFile)
                throw CException("template-xml-file: no file reader is set for included template files", kSource,
                                 __LINE__);
            context.mBuildTemplateXmlFile(child);
            continue;
        }
        if (name != "template")
            throw CException(std::string("templates") + " can only have " + "template" + " children", kSource, __LINE__);

        const std::string id = context.SubstituteConstants(std::string(ValueOf(Required(child, "id", __LINE__))));
        const std::size_t colon = id.find(':');
        if (colon == std::string::npos)
            AddBaseTemplate(id, child, templates, context);
        else
            AddInheritingTemplate(id.substr(0, colon), id.substr(colon + 1), child, templates, context);
    }
}

void ComponentTemplate::ApplyInheritedDefaults(std::vector<TemplateAttribute>& attributes, const XmlNode* element)
{
    for (const auto* attribute = element->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
        const std::string_view name = NameOf(attribute);
        if (name == "id" || name == "predefined-style" || name == "title")
            continue;
        bool found = false;
        for (TemplateAttribute& declared : attributes) {
            if (declared.name == name) {
                declared.defaultValue = std::string(ValueOf(attribute));
                found = true;
                break;
            }
        }
        if (!found)
            CLog::Instance()->Log("gui", CLog::kWarning, "Inherited template defines an attribute \"", name,
                                  "\" but this attribute is not defined in the base template.", " (", kSource, ":",
                                  __LINE__, ")");
    }
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
