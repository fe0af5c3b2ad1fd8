#include "jucequorvellib/src/DeclarativeUI/core/BuildMessages.h"

#include "basictools/xml/xml_tools.h"

#include <filesystem>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {
namespace fs = std::filesystem;

// The path without its last component (a trailing separator removed first); empty without one.
std::string ParentOf(std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string NodeNotExistingMessage(int depth, std::string_view tag, std::string_view title)
{
    return "[XML] " + std::string(static_cast<std::size_t>(depth > 0 ? depth : 0) * 4, ' ') + "("
           + std::to_string(depth) + ") Node not existing " + std::string(tag) + " title = " + std::string(title);
}

std::string ParseFailureMessage(std::string_view relativeFile, std::string_view what)
{
    return "[XML] Error on parse file " + std::string(relativeFile) + " : " + std::string(what);
}

bool IsStrayClosingTag(std::string_view what)
{
    return what == "expected element name" || what.find("\"expected element name\"") != std::string_view::npos;
}

std::string WriteUsedComponents(const std::string& guiFile, const std::set<std::string>& tags, bool& written)
{
    const fs::path gui(guiFile);
    const std::string path = (gui.parent_path() / ("usedcomponents_" + gui.stem().string() + ".csv")).string();
    std::string text;
    for (const std::string& tag : tags)
        text += tag + ",";
    written = xml_tools::WriteFileAtomically(path, text);
    return path;
}

std::pair<std::string, std::string> InstrumentResourcesFolders(const std::string& guiFile,
                                                               const std::string& instrumentName)
{
    const std::string base = ParentOf(ParentOf(ParentOf(guiFile)));
    const std::string first = base + "/" + instrumentName + "/resources";
    const std::string above = ParentOf(base);
    if (NameOf(above) == "data")
        return {first, first};
    return {ParentOf(above) + "/" + instrumentName + "/resources", first};
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
