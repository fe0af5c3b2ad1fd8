#include "basictools/xml/XmlDocument.h"

#include "basictools/xml/xml_tools.h"

namespace Quorvel {

XmlDocument::XmlDocument(std::string text, bool full, std::string_view sourceName) : mText(std::move(text))
{
    std::size_t start = 0;
    if (mText.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    try {
        if (full)
            mDocument.parse<rapidxml::parse_full>(mText.data() + start);
        else
            mDocument.parse<rapidxml::parse_default>(mText.data() + start);
    } catch (const rapidxml::parse_error& error) {
        xml_tools::ThrowParseError(error, mText, sourceName);
    }
}

std::unique_ptr<XmlDocument> XmlDocument::FromString(std::string text, bool full)
{
    return std::make_unique<XmlDocument>(std::move(text), full, "<string>");
}

std::unique_ptr<XmlDocument> XmlDocument::FromFile(const std::string& path, bool full)
{
    std::string text = xml_tools::ReadFileToBuffer(path);
    if (text.empty())
        return {};
    return std::make_unique<XmlDocument>(std::move(text), full, path);
}

rapidxml::xml_node<char>* XmlDocument::Root() const
{
    rapidxml::xml_node<char>* first = mDocument.first_node();
    if (first != nullptr && first->type() == rapidxml::node_declaration)
        return first->next_sibling();
    return first;
}

} // namespace Quorvel
