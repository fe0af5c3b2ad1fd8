#include "jucequorvellib/src/DeclarativeUI/core/PredefinedStyles.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/ui/XmlNodeExpansion.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <cmath>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/UIBuilder";

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using XmlDoc = rapidxml::xml_document<char>;

const XmlAttribute* RequiredTitle(const XmlNode* element)
{
    const XmlAttribute* title = element->first_attribute("title");
    RequireAttribute(title, kSource, __LINE__, "title");
    return title;
}

XmlAttribute* NewAttribute(XmlDoc& document, std::string_view name, std::string_view value)
{
    return document.allocate_attribute(document.allocate_string(name.data(), name.size()),
                                       document.allocate_string(value.data(), value.size()), name.size(), value.size());
}

void CopyResolved(XmlDoc& document, XmlNode* parent, const XmlNode* source, const BuildContext& context)
{
    XmlNode* copy = xml_tools::AppendChild(document, NameOf(source), parent);
    for (const XmlAttribute* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        xml_tools::AppendAttribute(document, copy, NameOf(attribute), context.ResolveLenient(ValueOf(attribute)));
    for (const XmlNode* child : XMLUtils::ChildrenNamed(source, {}))
        CopyResolved(document, copy, child, context);
}

[[noreturn]] void UnknownChild(const XmlNode* child, int line)
{
    throw CException("predefined-styles    - Node not existing    " + std::string(NameOf(child)), kSource, line);
}

} // namespace

PredefinedStyles::PredefinedStyles() = default;
PredefinedStyles::~PredefinedStyles() = default;

XmlNode* PredefinedStyles::Find(std::string_view name) const
{
    const auto found = mTable.find(std::string(name));
    return found == mTable.end() ? nullptr : found->second;
}

void PredefinedStyles::Clear()
{
    mTable.clear();
    mDocuments.clear();
}

XmlNode* PredefinedStyles::NewRoot(std::string_view name)
{
    mDocuments.push_back(std::make_unique<XmlDocument>());
    XmlDoc& document = mDocuments.back()->Document();
    return xml_tools::AppendChild(document, name, &document);
}

XmlNode* PredefinedStyles::CopyNodeWithConstants(const BuildContext& context, const XmlNode* element)
{
    mDocuments.push_back(std::make_unique<XmlDocument>());
    XmlDoc& document = mDocuments.back()->Document();
    CopyResolved(document, &document, element, context);
    return document.first_node();
}

void PredefinedStyles::BuildPredefinedStylesNode(BuildContext& context, XmlNode* element)
{
    for (XmlNode* child : XMLUtils::ChildrenNamed(element, {})) {
        const std::string_view name = NameOf(child);
        if (name == "predef-xml-file") {
            if (!context.mBuildPredefXmlFile)
                throw CException("predef-xml-file: no file reader is set for included style files", kSource, __LINE__);
            context.mBuildPredefXmlFile(child);
        } else if (name == "predefined-style") {
            AddPredefinedStyle(context, child);
        } else if (name == "array") {
            for (const XMLUtils::AliasMapEntry& instance : XMLUtils::ReplaceNodeGetListOfAliasMap(child, context)) {
                XMLUtils::SetStringConstants(instance.aliases, context.mStringConstants, context.mReferenceSyntax);
                const XmlNode* styles = XMLUtils::ChildrenNamed(instance.node, "predefined-styles").First();
                xml_tools::RequireNode(styles, kSource, __LINE__, "predefined-styles");
                BuildPredefinedStylesNode(context, CopyNodeWithConstants(context, styles));
            }
        } else if (name == "for") {
            std::vector<XMLUtils::XmlForSource> sources = XMLUtils::ParseForLoop(child, context);
            while (XMLUtils::ApplyForIterations(sources, context, true))
                BuildPredefinedStylesNode(context, CopyNodeWithConstants(context, child));
        } else if (name == "if") {
            const XmlAttribute* constant = child->first_attribute("constant");
            RequireAttribute(constant, kSource, __LINE__, "constant", "if");
            const std::string resolved = context.SubstituteConstants(std::string(ValueOf(constant)));
            const double value = std::trunc(XMLUtils::EvaluateWithConstants(context, resolved));
            if (child->first_attribute("positive_or_negative") != nullptr && value > 0.0)
                BuildPredefinedStylesNode(context, child);
            else if (value == 1.0)
                BuildPredefinedStylesNode(context, child);
            else if (value != 0.0)
                throw CException("<if>: constant must evaluate to 0 or 1.", kSource, __LINE__);
        } else {
            UnknownChild(child, __LINE__);
        }
    }
}

void PredefinedStyles::AddPredefinedStyle(BuildContext& context, XmlNode* element)
{
    const std::string title = context.SubstituteConstants(std::string(ValueOf(RequiredTitle(element))));
    const std::size_t colon = title.find(':');
    const std::string name = title.substr(0, colon);
    XmlNode* style = element;

    if (colon != std::string::npos) {
        const std::string baseName = title.substr(colon + 1);
        const XmlNode* base = Find(baseName);
        if (base == nullptr)
            throw CException("Style    " + baseName + " not found in predefined styles so " + name + " can't inherits from",
                             kSource, __LINE__);
        // The merge goes into a document of its own: the declaring element keeps its
        // attributes, so the file's styles can still be found and removed by title.
        mDocuments.push_back(std::make_unique<XmlDocument>());
        XmlDoc& document = mDocuments.back()->Document();
        style = xml_tools::CopyNode(document, NameOf(base), &document, base);
        for (const XmlAttribute* attribute = element->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute()) {
            const std::string_view attributeName = NameOf(attribute);
            if (XmlAttribute* same = style->first_attribute(attributeName.data(), attributeName.size()))
                style->remove_attribute(same);
            style->prepend_attribute(NewAttribute(document, attributeName, ValueOf(attribute)));
        }
        for (const XmlNode* child : XMLUtils::ChildrenNamed(element, {}))
            xml_tools::CopyNode(document, NameOf(child), style, child);
        if (XmlAttribute* inheritingTitle = style->first_attribute("title"))
            style->remove_attribute(inheritingTitle);
    }

    if (!mTable.emplace(name, style).second)
        throw CException("Style    " + name + " already found    in predefined styles", kSource, __LINE__);
}

void PredefinedStyles::CleanPredefinedStylesFromNode(BuildContext& context, XmlNode* element)
{
    UIBuilderUtils::PreprocessNode(element, context, {}, [&](XmlNode* child) {
        const std::string_view name = NameOf(child);
        if (name == "predef-xml-file")
            return;
        if (name != "predefined-style")
            UnknownChild(child, __LINE__);
        // An inheriting style is registered under the part before ':'.
        const std::string title = context.SubstituteConstants(std::string(ValueOf(RequiredTitle(child))));
        mTable.erase(title.substr(0, title.find(':')));
    }, 0);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
