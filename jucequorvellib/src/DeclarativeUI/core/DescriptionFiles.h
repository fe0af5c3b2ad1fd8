#pragma once

#include "basictools/xml/XmlDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The description files of one build: where they may come from, which one is
// being read, and the chain of files that include each other. Include paths
// come from description files, which users and packs can edit, so they are
// checked: only relative paths that stay inside a resources folder are read,
// and a file that is already being read is refused instead of recursing until
// the stack overflows.
class DescriptionFiles
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using RootHandler = std::function<void(XmlNode* root)>;

    // The folders that includes resolve against, each ending with "/": the
    // resources folder first, then the added search paths.
    void SetFolders(std::string resourcesFolder, std::list<std::string> searchPaths);
    const std::string& GetResourcesFolder() const { return mResourcesFolder; }

    // The main file opens the chain: its version is the one every other file must
    // carry.
    void BeginMain(const std::string& mainPath, int syntaxVersion);
    void EndMain();
    int GetMainVersion() const { return mMainVersion; }
    const std::string& GetMainPath() const { return mMainPath; }

    // The file being read (the main file, or the include in progress); empty
    // outside a build.
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    void SetCurrentPath(std::string path) { mCurrentPath = std::move(path); }
    // The file an include was reading when a failure left it (empty when none did): the current
    // path is already restored when the failure is reported.
    std::string GetFailurePath() const { return mFailurePath.empty() ? mCurrentPath : mFailurePath; }

    // `path` relative to the resources folder; empty when it is not below it.
    std::string RelativeToResources(const std::string& path) const;

    // Reads a whole file: the owned document and its root's syntax_version (1
    // when absent).
    static std::unique_ptr<XmlDocument> ReadXMLFile(const std::string& fullPath, int& syntaxVersion);
    // ReadXMLFile, refusing a version other than the main file's.
    std::unique_ptr<XmlDocument> ReadAndCompareXMLFile(const std::string& fullPath) const;
    // The full path of an include as written (after constant substitution);
    // throws when the path is refused or not found.
    std::string Locate(const std::string& pathAsWritten) const;
    // Locate, then ReadAndCompareXMLFile.
    std::unique_ptr<XmlDocument> LoadXMLFile(const std::string& pathAsWritten) const;

    // Reads an include and hands its root to `handler` while the current path
    // names it; the include chain refuses a file already being read. The document
    // is freed afterwards.
    void ProcessXMLFile(const std::string& pathAsWritten, const RootHandler& handler);
    // The same for a document that must outlive the read (styles and templates
    // point into it): the caller keeps the returned document.
    std::unique_ptr<XmlDocument> KeepXMLFile(const std::string& pathAsWritten, const RootHandler& handler);

    // The files being read, outermost first (full paths).
    const std::vector<std::string>& GetIncludeChain() const { return mChain; }

private:
    std::unique_ptr<XmlDocument> Include(const std::string& pathAsWritten, const RootHandler& handler);

    std::string mResourcesFolder;
    std::list<std::string> mSearchPaths;
    std::string mMainPath;
    int mMainVersion = 1;
    std::string mCurrentPath;
    std::string mFailurePath;
    std::vector<std::string> mChain;
};

// The first child element of `root` with exactly that name (null when none, or
// no root).
rapidxml::xml_node<char>* FindSection(const rapidxml::xml_node<char>* root, std::string_view name);
// A root's syntax_version: 1 when absent; an expression, at most 2147483647.
int ReadSyntaxVersion(const rapidxml::xml_node<char>* root);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
