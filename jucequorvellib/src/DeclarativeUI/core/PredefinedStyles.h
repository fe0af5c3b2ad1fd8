#pragma once

#include "basictools/xml/XmlDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

// The named attribute sets that components borrow through `predefined-style`, with the
// documents the builder makes while declaring them. A merged (inheriting) style and every copy
// that a `for` or `array` makes lives in a document of its own, owned here: the parsed
// description is never changed, and a copy can be copied again.
class PredefinedStyles
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using Table = std::map<std::string, XmlNode*>;

    PredefinedStyles();
    ~PredefinedStyles();
    PredefinedStyles(const PredefinedStyles&) = delete;
    PredefinedStyles& operator=(const PredefinedStyles&) = delete;

    const Table& GetTable() const { return mTable; }
    // The style of that exact name; null when there is none.
    XmlNode* Find(std::string_view name) const;

    // Declares every style of a `predefined-styles` element, through its `for`, `array`, `if`
    // and `predef-xml-file` children.
    void BuildPredefinedStylesNode(BuildContext& context, XmlNode* element);
    // Declares one `predefined-style` element; "Name:Base" inherits Base's attributes and
    // children into a merged copy.
    void AddPredefinedStyle(BuildContext& context, XmlNode* element);
    // A deep copy of `element` with every attribute value resolved (leniently) against the
    // string constants, in a new document owned here.
    XmlNode* CopyNodeWithConstants(const BuildContext& context, const XmlNode* element);
    // Removes the styles that a component file's `predefined-styles` element declared.
    void CleanPredefinedStylesFromNode(BuildContext& context, XmlNode* element);

    // Forgets the table and the copies (the end of a build).
    void Clear();

private:
    XmlNode* NewRoot(std::string_view name);

    Table mTable;
    std::vector<std::unique_ptr<XmlDocument>> mDocuments;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
