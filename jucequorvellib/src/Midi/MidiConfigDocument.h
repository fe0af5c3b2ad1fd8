#pragma once

#include <rapidxml/rapidxml.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>

// The document handling shared by every MIDI configuration file the manager reads or writes,
// with its log messages. `operation` names the manager's operation in located log lines.
namespace Quorvel::JuceQuorvelLib::MidiConfigDocument {

using XmlNode = rapidxml::xml_node<char>;
using XmlDoc = rapidxml::xml_document<char>;

// Parses the file and answers its "rootnode"; null, with the opening message logged, when the
// file is missing, unreadable, empty or without root. Parser errors throw.
const XmlNode* OpenRoot(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer,
                        const char* operation);

// "[XML] Error on parse midi config file " + path, then " : " + the exception's text if any.
void LogParseError(const std::string& path, const std::exception& error, const char* operation);

// Builds a document with its declaration and root, lets `fill` write under the root and saves
// it through a temporary file beside `path`: a failed write leaves the old file as it was.
// False, logged, when the document cannot be made or written or `fill` throws.
bool Write(const std::string& path, const std::function<void(XmlDoc&, XmlNode* root)>& fill, const char* operation);

} // namespace Quorvel::JuceQuorvelLib::MidiConfigDocument
