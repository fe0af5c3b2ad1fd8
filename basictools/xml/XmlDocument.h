#pragma once

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace Quorvel {

// A parsed XML document together with the text it was parsed from. rapidxml parses in place,
// so names and values point into the text: the two live and die together. The document embeds
// a 64 KB node pool, so holders always live on the heap (std::unique_ptr<XmlDocument>).
class XmlDocument
{
public:
    // An empty document, to be built with xml_tools::CreateDocument and friends.
    XmlDocument() = default;

    // Takes over `text` and parses it (full = keep declaration, comments, doctype and
    // processing instructions, and check closing tags). A parser error throws CException
    // naming `sourceName` and quoting the text where the parser stopped.
    XmlDocument(std::string text, bool full, std::string_view sourceName);

    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    static std::unique_ptr<XmlDocument> FromString(std::string text, bool full);
    // Empty pointer when the file is missing, unreadable or empty.
    static std::unique_ptr<XmlDocument> FromFile(const std::string& path, bool full);

    rapidxml::xml_document<char>& Document() { return mDocument; }
    const rapidxml::xml_document<char>& Document() const { return mDocument; }
    const std::string& Text() const { return mText; }

    // The first top-level node, or the one after it when the first is the XML declaration.
    rapidxml::xml_node<char>* Root() const;

private:
    rapidxml::xml_document<char> mDocument;
    std::string mText;
};

} // namespace Quorvel
