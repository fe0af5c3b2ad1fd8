#include "basictools/xml/xml_tools.h"

#include "basictools/CLog.h"

#include <utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace Quorvel::xml_tools {

namespace {

std::string_view NameOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->name(), base->name_size());
}

std::string_view ValueOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->value(), base->value_size());
}

void Indent(std::string& out, int options, int depth)
{
    if ((options & kPrintNoIndenting) == 0)
        out.append(static_cast<std::size_t>(depth), '\t');
}

void LineFeed(std::string& out, int options)
{
    if ((options & kPrintNoIndenting) == 0)
        out += '\n';
}

void Escape(std::string_view text, char keep, std::string& out)
{
    EscapeText(text.data(), text.data() + text.size(), keep, out);
}

void PrintAttributes(std::string& out, const XmlNode* node)
{
    for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        out += ' ';
        out.append(NameOf(attribute));
        out += '=';
        const std::string_view value = ValueOf(attribute);
        if (value.find('"') != std::string_view::npos) {
            out += '\'';
            Escape(value, '"', out);
            out += '\'';
        } else {
            out += '"';
            Escape(value, '\'', out);
            out += '"';
        }
    }
}

void Print(std::string& out, const XmlNode* node, int options, int depth)
{
    switch (node->type()) {
    case rapidxml::node_document:
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
            Print(out, child, options, depth);
        break;
    case rapidxml::node_element: {
        Indent(out, options, depth);
        out += '<';
        out.append(NameOf(node));
        PrintAttributes(out, node);
        const XmlNode* first = node->first_node();
        if (node->value_size() == 0 && first == nullptr) {
            out += "/>";
            break;
        }
        out += '>';
        if (first == nullptr) {
            Escape(ValueOf(node), 0, out);
        } else if (first->next_sibling() == nullptr && first->type() == rapidxml::node_data) {
            Escape(ValueOf(first), 0, out);
        } else {
            LineFeed(out, options);
            for (const XmlNode* child = first; child != nullptr; child = child->next_sibling())
                Print(out, child, options, depth + 1);
            Indent(out, options, depth);
        }
        out += "</";
        out.append(NameOf(node));
        out += '>';
        break;
    }
    case rapidxml::node_data:
        Indent(out, options, depth);
        Escape(ValueOf(node), 0, out);
        break;
    case rapidxml::node_cdata:
        Indent(out, options, depth);
        out += "<![CDATA[";
        out.append(ValueOf(node));
        out += "]]>";
        break;
    case rapidxml::node_comment:
        Indent(out, options, depth);
        out += "<!--";
        out.append(ValueOf(node));
        out += "-->";
        break;
    case rapidxml::node_declaration:
        Indent(out, options, depth);
        out += "<?xml";
        PrintAttributes(out, node);
        out += "?>";
        break;
    case rapidxml::node_doctype:
        Indent(out, options, depth);
        out += "<!DOCTYPE ";
        out.append(ValueOf(node));
        out += '>';
        break;
    case rapidxml::node_pi:
        Indent(out, options, depth);
        out += "<?";
        out.append(NameOf(node));
        out += ' ';
        out.append(ValueOf(node));
        out += "?>";
        break;
    }
    LineFeed(out, options);
}

char* Copy(XmlDoc& document, std::string_view text)
{
    return document.allocate_string(text.data(), text.size());
}

} // namespace

XmlNode* CreateDocument(XmlDoc* document)
{
    if (document == nullptr)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    return AppendChild(*document, "rootnode", document);
}

XmlNode* CreateDocument(const std::unique_ptr<XmlDocument>& holder)
{
    return holder ? CreateDocument(&holder->Document()) : nullptr;
}

XmlNode* AppendChild(XmlDoc& document, std::string_view name, XmlNode* parent)
{
    XmlNode* node = document.allocate_node(rapidxml::node_element, Copy(document, name), nullptr, name.size());
    if (parent != nullptr)
        parent->append_node(node);
    return node;
}

void AppendAttribute(XmlDoc& document, XmlNode* node, std::string_view name, std::string_view value)
{
    node->append_attribute(document.allocate_attribute(Copy(document, name), Copy(document, value), name.size(), value.size()));
}

XmlNode* CopyNode(XmlDoc& document, std::string_view name, XmlNode* parent, const XmlNode* source)
{
    XmlNode* copy = AppendChild(document, name, parent);
    if (source->value_size() != 0)
        copy->value(Copy(document, ValueOf(source)), source->value_size());
    for (const XmlAttribute* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        AppendAttribute(document, copy, NameOf(attribute), ValueOf(attribute));
    for (const XmlNode* child = source->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            CopyNode(document, NameOf(child), copy, child);
        } else {
            XmlNode* other = document.allocate_node(child->type(), Copy(document, NameOf(child)),
                                                    Copy(document, ValueOf(child)), child->name_size(), child->value_size());
            copy->append_node(other);
        }
    }
    return copy;
}

void EscapeText(const char* begin, const char* end, char keep, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char* it = begin;
    while (it < end) {
        const char c = *it;
        if (keep != 0 && c == keep) {
            out += c;
            ++it;
            continue;
        }
        switch (c) {
        case '\n': out += "&#10;"; ++it; continue;
        case '"': out += "&quot;"; ++it; continue;
        case '&': out += "&amp;"; ++it; continue;
        case '\'': out += "&apos;"; ++it; continue;
        case '<': out += "&lt;"; ++it; continue;
        case '>': out += "&gt;"; ++it; continue;
        default: break;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++it;
            continue;
        }
        // Throws utf8::invalid_utf8, not_enough_room or invalid_code_point on bad input.
        std::uint32_t codePoint = utf8::next(it, end);
        char digits[8];
        int count = 0;
        do {
            digits[count++] = kHex[codePoint & 0xF];
            codePoint >>= 4;
        } while (codePoint != 0);
        out += "&#x";
        while (count > 0)
            out += digits[--count];
        out += ';';
    }
}

void PrintNodeToString(std::string& out, const XmlNode* node, int options, int depth)
{
    Print(out, node, options, depth);
}

void PrintNode(std::ostream& out, const XmlNode* node, int options, int depth)
{
    std::string text;
    Print(text, node, options, depth);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ToString(const XmlNode* node)
{
    std::string text;
    Print(text, node, 0, 0);
    return text;
}

bool WriteFileAtomically(const std::string& path, std::string_view text)
{
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        CLog::Instance()->Log("filesystem", 4, "Can't create a temporary file beside ", path, ": ", std::strerror(errno));
        return false;
    }
    // mkstemp creates the file for its owner only; a saved description is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const char* data = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        CLog::Instance()->Log("filesystem", 4, "Can't write ", path, ": ", std::strerror(errno));
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool SaveXmlFile(const std::string& path, const XmlDoc* document)
{
    if (document == nullptr)
        return false;
    std::string text;
    try {
        Print(text, document, 0, 0);
    } catch (const utf8::exception& error) {
        CLog::Instance()->Log("filesystem", 4, "Can't save ", path, ": the document is not valid UTF-8 (", error.what(), ")");
        return false;
    }
    return WriteFileAtomically(path, text);
}

bool SaveXmlFile(const std::string& path, const std::unique_ptr<XmlDocument>& holder)
{
    return holder ? SaveXmlFile(path, &holder->Document()) : false;
}

std::size_t FindAttributeInText(std::string_view text, std::string_view name)
{
    const std::string n(name);
    for (const char* form : {"=\"", "= \"", " =\"", " = \""}) {
        const std::size_t at = text.find(n + form);
        if (at != std::string_view::npos)
            return at;
    }
    return std::string_view::npos;
}

std::string GetAttributeValueInText(std::string_view text, std::string_view name, bool stopAtColon)
{
    if (text.empty() || name.empty())
        return {};
    const std::size_t at = FindAttributeInText(text, name);
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = text.find('"', at);
    std::string_view value = text.substr(open + 1);
    value = value.substr(0, value.find('"'));
    if (stopAtColon)
        value = value.substr(0, value.find(':'));
    return std::string(value);
}

void RemoveAttributeInText(std::string& text, std::string_view name)
{
    if (text.empty())
        return;
    const std::size_t at = FindAttributeInText(text, name);
    if (at == std::string::npos)
        return;
    const std::size_t open = text.find('"', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('"', open + 1);
    if (close == std::string::npos)
        text.erase(at);
    else
        text.erase(at, close + 1 - at);
}

void SplitAtColon(std::string_view text, std::string& before, std::string& after)
{
    before.clear();
    after.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return;
    before = text.substr(0, colon);
    after = text.substr(colon + 1);
}

bool FindNodeRangeInText(std::string_view text, const XmlNode* node, std::size_t from, std::size_t& begin, std::size_t& end)
{
    if (node == nullptr)
        return false;
    const XmlAttribute* title = node->first_attribute("title");
    if (title == nullptr)
        return false;
    const std::string needle = "title=\"" + std::string(ValueOf(title)) + "\"";
    const std::size_t found = text.find(needle, from);
    if (found == std::string_view::npos)
        return false;
    const std::size_t open = text.rfind('<', found);
    if (open == std::string_view::npos)
        return false;
    // rapidxml's last_node is only defined for a node that has children.
    const XmlNode* lastElement = node->first_node() != nullptr ? node->last_node() : nullptr;
    while (lastElement != nullptr && lastElement->type() != rapidxml::node_element)
        lastElement = lastElement->previous_sibling();
    std::size_t last = std::string_view::npos;
    if (lastElement != nullptr) {
        std::size_t childBegin = 0;
        std::size_t childEnd = 0;
        if (!FindNodeRangeInText(text, lastElement, open + 1, childBegin, childEnd))
            return false;
        const std::size_t close = text.find('>', childEnd);
        if (close == std::string_view::npos)
            return false;
        last = close + 1;
    } else if (node->first_node() != nullptr || node->value_size() != 0) {
        // Text content only: the node ends with its closing tag.
        const std::string closing = "</" + std::string(NameOf(node)) + ">";
        const std::size_t close = text.find(closing, open);
        if (close == std::string_view::npos)
            return false;
        last = close + closing.size();
    } else {
        const std::size_t close = text.find("/>", open);
        if (close == std::string_view::npos)
            return false;
        last = close + 2;
    }
    begin = open;
    end = last;
    return true;
}

bool ReplaceNodeInFile(const std::string& path, const XmlNode* node)
{
    if (node == nullptr)
        return false;
    std::string text = ReadFileToBuffer(path);
    if (text.empty())
        return false;
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!FindNodeRangeInText(text, node, 0, begin, end)) {
        CLog::Instance()->Log("gui", 4, "Can't find the node to replace in ", path);
        return false;
    }
    std::string printed;
    PrintNodeToString(printed, node, 0, 0);
    text.replace(begin, std::min(end + 1, text.size()) - begin, printed);
    return WriteFileAtomically(path, text);
}

} // namespace Quorvel::xml_tools
