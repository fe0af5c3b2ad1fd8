#include "jucequorvellib/src/DeclarativeUI/core/DescriptionFiles.h"

#include "basictools/CException.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/core/IncludeLookup.h"

#include <algorithm>
#include <exception>
#include <climits>
#include <filesystem>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIncludeTag = "template-xml-file";

// Pops the include chain and puts the including file's path back, also when the include fails;
// a failure remembers the innermost file it left, for the build's error message.
class IncludeScope
{
public:
    IncludeScope(std::vector<std::string>& chain, std::string& current, std::string& failure, std::string key,
                 std::string fullPath)
        : mChain(chain), mCurrent(current), mFailure(failure), mSaved(current), mUncaught(std::uncaught_exceptions())
    {
        mChain.push_back(std::move(key));
        mCurrent = std::move(fullPath);
    }
    ~IncludeScope()
    {
        if (std::uncaught_exceptions() > mUncaught && mFailure.empty())
            mFailure = mCurrent;
        mChain.pop_back();
        mCurrent = mSaved;
    }
    IncludeScope(const IncludeScope&) = delete;
    IncludeScope& operator=(const IncludeScope&) = delete;

private:
    std::vector<std::string>& mChain;
    std::string& mCurrent;
    std::string& mFailure;
    std::string mSaved;
    int mUncaught;
};

} // namespace

void DescriptionFiles::SetFolders(std::string resourcesFolder, std::list<std::string> searchPaths)
{
    mResourcesFolder = std::move(resourcesFolder);
    mSearchPaths = std::move(searchPaths);
}

void DescriptionFiles::BeginMain(const std::string& mainPath, int syntaxVersion)
{
    mMainPath = mainPath;
    mMainVersion = syntaxVersion;
    mCurrentPath = mainPath;
    mFailurePath.clear();
    mChain.assign(1, fs::weakly_canonical(mainPath).string());
}

void DescriptionFiles::EndMain()
{
    mCurrentPath.clear();
    mChain.clear();
}

std::string DescriptionFiles::RelativeToResources(const std::string& path) const
{
    if (mResourcesFolder.empty() || path.compare(0, mResourcesFolder.size(), mResourcesFolder) != 0)
        return {};
    return path.substr(mResourcesFolder.size());
}

std::unique_ptr<XmlDocument> DescriptionFiles::ReadXMLFile(const std::string& fullPath, int& syntaxVersion)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::FromFile(fullPath, false);
    if (!document)
        QUORVEL_THROW("Failed to read file " + fullPath);
    if (document->Root() == nullptr)
        QUORVEL_THROW("File " + fullPath + " has no root node.");
    syntaxVersion = ReadSyntaxVersion(document->Root());
    return document;
}

std::unique_ptr<XmlDocument> DescriptionFiles::ReadAndCompareXMLFile(const std::string& fullPath) const
{
    int version = 1;
    std::unique_ptr<XmlDocument> document = ReadXMLFile(fullPath, version);
    if (version != mMainVersion)
        QUORVEL_THROW("The file has an incompatible syntax version.\n  " + RelativeToResources(mMainPath)
                      + " uses version " + std::to_string(mMainVersion) + ".\n  " + RelativeToResources(fullPath)
                      + " uses version " + std::to_string(version) + ".\n");
    return document;
}

std::string DescriptionFiles::Locate(const std::string& pathAsWritten) const
{
    std::string fullPath;
    switch (LocateInclude(pathAsWritten, mResourcesFolder, mSearchPaths, true, fullPath)) {
    case IncludeLookup::kFound:
        return fullPath;
    case IncludeLookup::kRefused:
        QUORVEL_THROW(std::string(kIncludeTag) + ": File " + pathAsWritten
                      + " refused: includes are relative paths inside the resources folders");
    case IncludeLookup::kNotFound:
        break;
    }
    QUORVEL_THROW(std::string(kIncludeTag) + ": File " + pathAsWritten + " not found");
}

std::unique_ptr<XmlDocument> DescriptionFiles::LoadXMLFile(const std::string& pathAsWritten) const
{
    return ReadAndCompareXMLFile(Locate(pathAsWritten));
}

void DescriptionFiles::ProcessXMLFile(const std::string& pathAsWritten, const RootHandler& handler)
{
    Include(pathAsWritten, handler);
}

std::unique_ptr<XmlDocument> DescriptionFiles::KeepXMLFile(const std::string& pathAsWritten, const RootHandler& handler)
{
    return Include(pathAsWritten, handler);
}

std::unique_ptr<XmlDocument> DescriptionFiles::Include(const std::string& pathAsWritten, const RootHandler& handler)
{
    const std::string fullPath = Locate(pathAsWritten);
    const std::string key = fs::weakly_canonical(fullPath).string();
    if (std::find(mChain.begin(), mChain.end(), key) != mChain.end()) {
        std::string chain;
        for (const std::string& entry : mChain) {
            const std::string relative = RelativeToResources(entry);
            chain += (relative.empty() ? entry : relative) + " -> ";
        }
        chain += pathAsWritten;
        QUORVEL_THROW("Include cycle: " + chain);
    }
    std::unique_ptr<XmlDocument> document = ReadAndCompareXMLFile(fullPath);
    IncludeScope scope(mChain, mCurrentPath, mFailurePath, key, fullPath);
    if (handler)
        handler(document->Root());
    return document;
}

rapidxml::xml_node<char>* FindSection(const rapidxml::xml_node<char>* root, std::string_view name)
{
    if (root == nullptr)
        return nullptr;
    for (auto* child = root->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && XMLUtils::NameOf(child) == name)
            return child;
    return nullptr;
}

int ReadSyntaxVersion(const rapidxml::xml_node<char>* root)
{
    static const DoubleConstants kNoConstants;
    return XMLUtils::GetIntAttribute("syntax_version", root, nullptr, 1, kNoConstants, INT_MAX);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
