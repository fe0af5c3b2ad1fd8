#pragma once

#include "basictools/math/ConstantTables.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "basictools/xml/XmlDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace Quorvel::xml_tools {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using XmlDoc = rapidxml::xml_document<char>;

// ---- Reading -------------------------------------------------------------------------------

// The whole file as raw bytes; empty when missing, unreadable or empty.
std::string ReadFileToBuffer(const std::string& path);

// Reads `path` into `buffer` (which must outlive the document) and parses it in place into
// `document`. False when the file text is empty; parser errors throw CException.
bool ParseXmlFile(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer, bool full);

// As ParseXmlFile, then the first top-level element "rootnode" (null when none or empty file).
XmlNode* ParseXmlFileRoot(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer, bool full);

// Replaces `holder` by the parsed file; false, holder unchanged, when the file text is empty.
bool LoadXmlDocument(const std::string& path, std::unique_ptr<XmlDocument>& holder, bool full);

// Turns a parser error into CException: "Failed to parse file: <source>\nwith message: \"...\"
// \nat location: <excerpt>".
[[noreturn]] void ThrowParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view sourceName);

// ---- Guarded accessors ---------------------------------------------------------------------

// Throws CException at the caller's file and line when `node` is null.
void RequireNode(const XmlNode* node, const char* file, int line, std::string_view name, std::string_view context = {});

std::string GetRequiredAttribute(const XmlNode* node, std::string_view name);

// "1"/"true" and "0"/"false"; anything else throws naming the attribute and node.
bool ParseBool(std::string_view value, std::string_view node, std::string_view attribute);

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view name);

// Reads the required "version" attribute as major.minor.patch (standard int parsing of each
// part: a part without digits throws std::invalid_argument, a huge one std::out_of_range).
bool ReadVersion(const XmlNode* node, int& major, int& minor, int& patch);

std::string GetPredefinedStyleName(const XmlNode* node);

// A boolean attribute that may name a constant: literal 0/1/false/true first, then the text
// resolved against the string constants, then ResolveBoolAttribute.
bool GetBoolAttributeWithConstants(const XmlAttribute* attribute, std::string_view nodeName,
                                   const DoubleConstants& doubleConstants, const StringConstants& stringConstants,
                                   bool referenceSyntax);

// ---- Building ------------------------------------------------------------------------------

// Appends the declaration (version "1.0", encoding "utf-8") and a top-level "rootnode"; returns
// the root element, or null for an empty holder.
XmlNode* CreateDocument(XmlDoc* document);
XmlNode* CreateDocument(const std::unique_ptr<XmlDocument>& holder);

// Names and values are copied into the document, so temporaries may be passed.
XmlNode* AppendChild(XmlDoc& document, std::string_view name, XmlNode* parent);
void AppendAttribute(XmlDoc& document, XmlNode* node, std::string_view name, std::string_view value);
// Deep copy of `source` (attributes, child elements and text) under `parent`, renamed `name`.
XmlNode* CopyNode(XmlDoc& document, std::string_view name, XmlNode* parent, const XmlNode* source);

// ---- Printing and saving -------------------------------------------------------------------

// Bit 0 of the print options: no indentation (no tabs, no line feeds).
constexpr int kPrintNoIndenting = 1;

// Prints a node and its subtree (a document: all its top-level nodes) as pure ASCII: line
// feeds and non-ASCII characters become numeric references. Invalid UTF-8 throws utfcpp's
// exception (utf8::invalid_utf8, utf8::not_enough_room, utf8::invalid_code_point).
void PrintNode(std::ostream& out, const XmlNode* node, int options, int depth);
void PrintNodeToString(std::string& out, const XmlNode* node, int options, int depth);
// Escapes [begin, end) onto `out`; `keep` is written as itself (0 for none).
void EscapeText(const char* begin, const char* end, char keep, std::string& out);
std::string ToString(const XmlNode* node);

// Prints the document into memory, writes it to a temporary file beside `path` and renames it
// over `path`. False (target untouched) for an empty holder, text that is not UTF-8, or a
// failed write.
bool SaveXmlFile(const std::string& path, const XmlDoc* document);
bool SaveXmlFile(const std::string& path, const std::unique_ptr<XmlDocument>& holder);

// Replaces the file's bytes with `text` through a temporary file and a rename.
bool WriteFileAtomically(const std::string& path, std::string_view text);

// ---- Raw-text editing ------------------------------------------------------------------------

std::size_t FindAttributeInText(std::string_view text, std::string_view name);
std::string GetAttributeValueInText(std::string_view text, std::string_view name, bool stopAtColon);
void RemoveAttributeInText(std::string& text, std::string_view name);
void SplitAtColon(std::string_view text, std::string& before, std::string& after);
// Locates a node's text through its "title" attribute; `end` is one past its last character.
// False, outputs untouched, when the node is null, untitled or not found.
bool FindNodeRangeInText(std::string_view text, const XmlNode* node, std::size_t from, std::size_t& begin, std::size_t& end);
// Rewrites one node in place in a file, the rest byte for byte the same; false, file untouched,
// when the node is null or not found, the file is empty or it cannot be written.
bool ReplaceNodeInFile(const std::string& path, const XmlNode* node);

} // namespace Quorvel::xml_tools
