#include "basictools/xml/xml_tools.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"

#include <cstdio>
#include <sys/stat.h>
#include <string>

namespace Quorvel::xml_tools {

namespace {

constexpr const char* kSource = "basictools/xml_tools";

std::string_view NameOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->name(), base->name_size());
}

std::string_view ValueOf(const rapidxml::xml_base<char>* base)
{
    return std::string_view(base->value(), base->value_size());
}

} // namespace

std::string ReadFileToBuffer(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    // A folder opens too on Linux, and reports a meaningless size.
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return {};
    }
    std::string text;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return {};
    }
    text.resize(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    if (got < text.size()) {
        if (std::feof(file))
            CLog::Instance()->Log("description", 4, "Unexpected end of file while reading: ", path);
        else if (std::ferror(file))
            CLog::Instance()->Log("description", 4, "Error reading: ", path);
    }
    std::fclose(file);
    return text;
}

bool ParseXmlFile(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer, bool full)
{
    buffer = ReadFileToBuffer(path);
    if (buffer.empty())
        return false;
    if (!document)
        document = std::make_unique<XmlDoc>();
    try {
        if (full)
            document->parse<rapidxml::parse_full>(buffer.data());
        else
            document->parse<rapidxml::parse_default>(buffer.data());
    } catch (const rapidxml::parse_error& error) {
        ThrowParseError(error, buffer, path);
    }
    return true;
}

XmlNode* ParseXmlFileRoot(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer, bool full)
{
    if (!ParseXmlFile(path, document, buffer, full))
        return nullptr;
    return document->first_node("rootnode");
}

bool LoadXmlDocument(const std::string& path, std::unique_ptr<XmlDocument>& holder, bool full)
{
    std::string text = ReadFileToBuffer(path);
    if (text.empty())
        return false;
    holder = std::make_unique<XmlDocument>(std::move(text), full, path);
    return true;
}

void ThrowParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view sourceName)
{
    std::string excerpt;
    const char* where = error.where<char>();
    if (where != nullptr && where >= text.data() && where <= text.data() + text.size()) {
        for (std::size_t i = static_cast<std::size_t>(where - text.data()); i < text.size() && excerpt.size() < 100; ++i) {
            const char c = text[i];
            if (c == '\0' || c == '\n')
                break;
            excerpt += c;
            if (c == '>')
                break;
        }
    }
    std::string message = "Failed to parse file: ";
    message.append(sourceName);
    message += "\nwith message: \"";
    message += error.what();
    message += "\"\nat location: ";
    message += excerpt;
    throw CException(message, kSource, __LINE__);
}

void RequireNode(const XmlNode* node, const char* file, int line, std::string_view name, std::string_view context)
{
    if (node != nullptr)
        return;
    std::string message;
    if (!context.empty()) {
        message.append(context);
        message += ": ";
    }
    message += "Node (";
    message.append(name);
    message += ") required not defined ";
    throw CException(message, file, line);
}

std::string GetRequiredAttribute(const XmlNode* node, std::string_view name)
{
    const XmlAttribute* attribute = node->first_attribute(name.data(), name.size());
    RequireAttribute(attribute, kSource, __LINE__, name);
    return std::string(ValueOf(attribute));
}

bool ParseBool(std::string_view value, std::string_view node, std::string_view attribute)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    std::string message = "Invalid argument for attribute ";
    message.append(attribute);
    message += " in node ";
    message.append(node);
    message += ": required one of 0, false, 1, true instead of : ";
    message.append(value);
    throw CException(message, kSource, __LINE__);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view name)
{
    if (attribute == nullptr)
        throw CException("Attribute empty for node " + std::string(name), kSource, __LINE__);
    return ParseBool(ValueOf(attribute), name, NameOf(attribute));
}

bool ReadVersion(const XmlNode* node, int& major, int& minor, int& patch)
{
    const XmlAttribute* attribute = node->first_attribute("version");
    RequireAttribute(attribute, kSource, __LINE__, "version");
    // Up to the first NUL, as the value is read as a C string.
    const std::string value(attribute->value());
    const std::size_t first = value.find('.');
    if (first == std::string::npos)
        throw CException("Version without . : " + value, kSource, __LINE__);
    const std::size_t second = value.find('.', first + 1);
    if (second == std::string::npos)
        throw CException("Version without 2 . : " + value, kSource, __LINE__);
    major = std::stoi(value);
    minor = std::stoi(value.substr(first + 1));
    patch = std::stoi(value.substr(second + 1));
    return true;
}

std::string GetPredefinedStyleName(const XmlNode* node)
{
    if (node == nullptr)
        return {};
    const XmlAttribute* attribute = NameOf(node) == "predefined-style" ? node->first_attribute("title")
                                                                         : node->first_attribute("predefined-style");
    return attribute == nullptr ? std::string() : std::string(ValueOf(attribute));
}

bool GetBoolAttributeWithConstants(const XmlAttribute* attribute, std::string_view nodeName,
                                   const DoubleConstants& doubleConstants, const StringConstants& stringConstants,
                                   bool referenceSyntax)
{
    if (attribute == nullptr)
        throw CException("Attribute empty for node " + std::string(nodeName), kSource, __LINE__);
    const std::string_view text = ValueOf(attribute);
    if (text == "false" || text == "0")
        return false;
    if (text == "true" || text == "1")
        return true;
    const std::string resolved = referenceSyntax ? ReplaceKnownConstantReferences(text, stringConstants)
                                                 : ResolveConstant(text, stringConstants);
    return ResolveBoolAttribute(resolved, nodeName, NameOf(attribute), doubleConstants);
}

} // namespace Quorvel::xml_tools
