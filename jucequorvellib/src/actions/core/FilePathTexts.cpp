#include "jucequorvellib/src/actions/core/FilePathTexts.h"

#include <filesystem>
#include <system_error>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

namespace fs = std::filesystem;

std::string LastPathElement(const std::string& path)
{
    if (path.empty())
        return {};
    const fs::path p(path);
    if (!p.has_relative_path())
        return p.root_directory().empty() ? p.string() : "/";
    if (path.back() == '/')
        return ".";
    return p.filename().string();
}

std::string StemOf(const std::string& element)
{
    if (element == "." || element == "..")
        return element;
    const auto dot = element.rfind('.');
    return dot == std::string::npos ? element : element.substr(0, dot);
}

namespace {

// The resolved path, or the empty path when it cannot be had.
std::string ResolvePath(std::string_view text, bool checkExists)
{
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return {};
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::path(std::string(text)), error);
    if (error)
        return {};
    if (checkExists) {
        const fs::file_status status = fs::symlink_status(resolved, error);
        if (error || !fs::exists(status))
            return {};
    }
    return resolved.string();
}

// The folder that holds the path's last element; empty for the root alone and the empty path.
std::string ParentOf(const std::string& path)
{
    if (path.empty())
        return {};
    const fs::path p(path);
    if (!p.has_relative_path())
        return {};
    if (path.back() == '/')
        return p.string().substr(0, path.size() - 1);
    return p.parent_path().string();
}

} // namespace

FilePathTexts FormatFilePathTexts(std::string_view text, bool checkExists, const std::string& emptyFileName,
                                  const std::string& emptyParentName)
{
    FilePathTexts texts;
    texts.filePath = ResolvePath(text, checkExists);
    const std::string name = LastPathElement(texts.filePath);
    texts.fileNameWithExt = name.empty() ? emptyFileName : name;
    texts.fileName = name.empty() ? emptyFileName : StemOf(name);
    const std::string parent = LastPathElement(ParentOf(texts.filePath));
    texts.parentFolderName = parent.empty() ? emptyParentName : parent;
    return texts;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
