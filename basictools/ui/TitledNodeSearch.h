#pragma once

#include "basictools/ui/BasicShared.h"
#include "basictools/xml/XmlDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::XMLUtils {

// Where a titled element was found: the element (null when none), the file that holds it and
// the loop values that produced its title (empty outside loops).
struct XmlNodeLocation
{
    rapidxml::xml_node<char>* node = nullptr;
    std::string fileName;
    std::map<std::string, std::string> bindings;
};

// Depth-first, document order, the node itself first: the first element whose title (its
// `title` attribute resolved against the string constants, cut before the first ':') is `title`.
rapidxml::xml_node<char>* FindNodeByTitle(rapidxml::xml_node<char>* node, std::string_view title, const BasicShared& shared);

// Every element of the subtree tagged `tag`, the node itself first, in document order.
std::vector<rapidxml::xml_node<char>*> CollectNodesByName(rapidxml::xml_node<char>* node, std::string_view tag);

// Finds the element titled `title` in the GUI description folder + fileName: directly, then
// inside `for` loops (titles built from loop names), then in the files that `xmlfile_component`
// elements include (every directly included file first, then one level deeper). Each file read
// replaces the document in `documentHolder`, which afterwards holds the one of the result.
// A missing file gives the empty result; an include cycle is not followed.
XmlNodeLocation FindTitledNodeInXmlFiles(const std::string& folder, const std::string& fileName, std::string_view title,
                                         std::string_view sectionTag, std::unique_ptr<XmlDocument>& documentHolder,
                                         BasicShared& shared, bool skipDirectSearch, bool searchIncludes);

} // namespace Quorvel::XMLUtils
