#pragma once

// Where an included description file is read from. Include paths come from files that users and
// packs can edit: only a relative path that stays inside the folder it is found in (links
// resolved) is accepted; absolute, home-relative and ".." paths are refused before anything is
// looked up. Header-only on the base tools, so that the look and feel's includes use the same
// check as the builder's.

#include "basictools/PathUtils.h"
#include "basictools/Resources.h"

#include <filesystem>
#include <list>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// A path that names something outside the folder it is resolved in: absolute, home-relative, or
// climbing with "..".
inline bool EscapesItsFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '~' || path[0] == '\\')
        return true;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return true;
    return false;
}

enum class IncludeLookup
{
    kFound,
    kRefused,
    kNotFound,
};

// Looks `pathAsWritten` up in the resources folder, then in `searchPaths`; `fullPath` is the found
// file's path, and empty otherwise. `quiet` keeps the search out of the log.
inline IncludeLookup LocateInclude(const std::string& pathAsWritten, const std::string& resourcesFolder,
                                   const std::list<std::string>& searchPaths, bool quiet, std::string& fullPath)
{
    fullPath.clear();
    if (EscapesItsFolder(pathAsWritten))
        return IncludeLookup::kRefused;
    std::string folder;
    if (!Resources::LocateFile(pathAsWritten, folder, true, resourcesFolder, searchPaths, quiet))
        return IncludeLookup::kNotFound;
    // A link inside a resources folder may still point elsewhere.
    if (!IsPathInsideFolder(folder + pathAsWritten, folder))
        return IncludeLookup::kRefused;
    fullPath = folder + pathAsWritten;
    return IncludeLookup::kFound;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
