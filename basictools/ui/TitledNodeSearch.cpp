#include "basictools/ui/TitledNodeSearch.h"

#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/ui/XmlNodeExpansion.h"
#include "basictools/xml/xml_tools.h"

#include <set>

namespace Quorvel::XMLUtils {

namespace {

using XmlNode = rapidxml::xml_node<char>;

std::string TitleOf(const XmlNode* node, const BasicShared& shared)
{
    const auto* attribute = node->first_attribute("title");
    if (attribute == nullptr)
        return {};
    const std::string_view text(attribute->value(), attribute->value_size());
    // References to names that are not bound yet (loop names outside their loop) stay as
    // written, so such a title simply does not match instead of ending the search.
    std::string title = shared.mReferenceSyntax ? ReplaceKnownConstantReferences(text, shared.mStringConstants)
                                                : ResolveConstant(text, shared.mStringConstants);
    const std::size_t colon = title.find(':');
    if (colon != std::string::npos)
        title.erase(colon);
    return title;
}

void Collect(XmlNode* node, std::string_view tag, std::vector<XmlNode*>& found)
{
    if (node->type() == rapidxml::node_element && NameOf(node) == tag)
        found.push_back(node);
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        Collect(child, tag, found);
}

XmlNodeLocation SearchLoops(XmlNode* start, std::string_view title, const std::string& fileName, BasicShared& shared)
{
    for (XmlNode* forNode : CollectNodesByName(start, "for")) {
        std::vector<XmlForSource> sources = ParseForLoop(forNode, shared);
        while (ApplyForIterations(sources, shared, true)) {
            XmlNode* found = FindNodeByTitle(start, title, shared);
            if (found == nullptr)
                continue;
            XmlNodeLocation location{found, fileName, {}};
            for (const XmlForSource& source : sources)
                location.bindings.emplace(source.name, source.current);
            for (XmlForSource& source : sources) {
                MoveForSourceToEnd(source);
                ApplyForIteration(source, shared, true);
            }
            return location;
        }
    }
    return {};
}

XmlNodeLocation Search(const std::string& folder, const std::string& fileName, std::string_view title,
                       std::string_view sectionTag, std::unique_ptr<XmlDocument>& holder, BasicShared& shared,
                       bool skipDirectSearch, bool searchIncludes, std::set<std::string>& includeChain)
{
    const std::string path = folder + fileName;
    if (includeChain.count(path) != 0) {
        CLog::Instance()->Log("gui", 4, "[XML] ", path, " includes itself through xmlfile_component; not followed");
        return {};
    }
    if (!xml_tools::LoadXmlDocument(path, holder, false))
        return {};
    XmlNode* root = holder->Document().first_node("rootnode");
    if (root == nullptr)
        return {};
    XmlNode* section = sectionTag.empty() ? root->first_node() : root->first_node(sectionTag.data(), sectionTag.size());
    XmlNode* start = section != nullptr ? section : root;

    if (!skipDirectSearch) {
        if (XmlNode* found = FindNodeByTitle(start, title, shared))
            return {found, fileName, {}};
        XmlNodeLocation inLoop = SearchLoops(start, title, fileName, shared);
        if (inLoop.node != nullptr)
            return inLoop;
    }
    if (!searchIncludes)
        return {};

    XmlNode* components = sectionTag == "components" ? section : root->first_node("components");
    std::vector<std::string> includes; // copied: the next load destroys this document
    if (components != nullptr) {
        for (XmlNode* include : CollectNodesByName(components, "xmlfile_component"))
            if (const auto* name = include->first_attribute("filename"))
                includes.emplace_back(name->value(), name->value_size());
    }

    includeChain.insert(path);
    XmlNodeLocation result;
    for (const bool deeper : {false, true}) {
        for (const std::string& include : includes) {
            result = Search(folder, include, title, sectionTag, holder, shared, deeper, deeper, includeChain);
            if (result.node != nullptr) {
                includeChain.erase(path);
                return result;
            }
        }
    }
    includeChain.erase(path);
    return result;
}

} // namespace

XmlNode* FindNodeByTitle(XmlNode* node, std::string_view title, const BasicShared& shared)
{
    if (node == nullptr)
        return nullptr;
    if (node->type() == rapidxml::node_element && TitleOf(node, shared) == title)
        return node;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (XmlNode* found = FindNodeByTitle(child, title, shared))
            return found;
    return nullptr;
}

std::vector<XmlNode*> CollectNodesByName(XmlNode* node, std::string_view tag)
{
    std::vector<XmlNode*> found;
    if (node != nullptr)
        Collect(node, tag, found);
    return found;
}

XmlNodeLocation FindTitledNodeInXmlFiles(const std::string& folder, const std::string& fileName, std::string_view title,
                                         std::string_view sectionTag, std::unique_ptr<XmlDocument>& documentHolder,
                                         BasicShared& shared, bool skipDirectSearch, bool searchIncludes)
{
    std::set<std::string> includeChain;
    return Search(folder, fileName, title, sectionTag, documentHolder, shared, skipDirectSearch, searchIncludes, includeChain);
}

} // namespace Quorvel::XMLUtils
