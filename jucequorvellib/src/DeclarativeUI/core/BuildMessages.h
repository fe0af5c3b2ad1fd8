#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// Texts and files of a build that descriptions, logs and the editor's error view rely on.

// "[XML] " + four blanks per depth level + "(" depth ") Node not existing " tag " title = " title.
std::string NodeNotExistingMessage(int depth, std::string_view tag, std::string_view title);
// The builder's last error after a failed build: "[XML] Error on parse file " + file + " : " + what.
std::string ParseFailureMessage(std::string_view relativeFile, std::string_view what);
// Whether a parser's complaint is the one a stray closing tag causes.
bool IsStrayClosingTag(std::string_view what);

// Writes "usedcomponents_<GUI file name without extension>.csv" next to the GUI file: every tag
// once, in byte order, each followed by ",", no line break. A temporary file is renamed over the
// old list, so a crash never leaves half a list. Returns the path; false in `written` on failure.
std::string WriteUsedComponents(const std::string& guiFile, const std::set<std::string>& tags, bool& written);

// The resources folders of an instrument hosted in a slot: {the instrument's folder, the first
// candidate}, from the folder three levels above the GUI file.
std::pair<std::string, std::string> InstrumentResourcesFolders(const std::string& guiFile,
                                                               const std::string& instrumentName);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
