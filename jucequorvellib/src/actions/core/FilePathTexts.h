#pragma once

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The four texts a file path formatter sends for one path.
struct FilePathTexts
{
    std::string filePath;         // resolved: absolute, links, "." and ".." resolved
    std::string fileNameWithExt;  // last element
    std::string fileName;         // last element without its last extension
    std::string parentFolderName; // last element of the folder that holds it ("/" for the root)

    bool operator==(const FilePathTexts&) const = default;
};

// Resolves `text` (the longest existing leading part made canonical, the rest appended in
// normal form) and splits it. With `checkExists`, a path at which nothing exists counts as the
// empty path. A file-system error (an unreadable folder on the way) and a text holding a zero
// byte also give the empty path: the empty texts are replaced by the two fallbacks.
FilePathTexts FormatFilePathTexts(std::string_view text, bool checkExists, const std::string& emptyFileName,
                                  const std::string& emptyParentName);

// The last element of a path in the classic rules: "/" for the root alone, "." after a final
// separator, empty for the empty path.
std::string LastPathElement(const std::string& path);
// The element up to its last "." ("." and ".." stay whole, ".profile" gives the empty text).
std::string StemOf(const std::string& element);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
