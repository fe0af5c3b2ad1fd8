#pragma once

#include <string>

namespace Quorvel {

// Paths are plain texts joined with "/". Nothing here normalises ".." or doubled separators,
// and nothing touches the file system except GetSpecialFolderPath (environment and the
// XDG user-dirs file) and IsPathInsideFolder (links).

// The text before the last "/" once trailing "/" and "\\" are removed; empty when no "/" is
// left or the only one is the leading one.
std::string GetParentFolder(const std::string& path);

// The text after the last "/" (the whole path when there is none).
std::string GetFileName(const std::string& path);

// The path without the text from its last "." on, unless a "/" follows that ".".
std::string RemoveExtension(const std::string& path);

// The text from the last "." on, dot included; the whole path when there is no extension.
std::string GetExtension(const std::string& path);

// Whether `path` names something inside `folder` once both are made absolute and their links
// and ".." resolved; the folder itself does not count. False when either cannot be resolved.
bool IsPathInsideFolder(const std::string& path, const std::string& folder);

// "libsndfile" -> "sndfile"; any other name is returned as is.
std::string RemoveLibPrefix(const std::string& name);

// Indices of the standard-folder table of GetSpecialFolderPath.
enum SpecialFolder : int
{
    kProgramDataFolder = 0,
    kDesktopFolder = 3,
    kDownloadsFolder = 4,
    kHomeFolder = 5,
    kRootFolder = 6,
    kDocumentsFolder = 7,
};

// Environment variable that replaces the program-data folder (index 0), so that tests and
// portable set-ups can point the whole install tree somewhere else.
inline constexpr const char* kProgramDataEnvironmentVariable = "HARLOWE_PROGRAM_DATA";

// Sets `path` to standard folder `index` (0 to 7), always ending with "/" when not empty:
//   0 program data: $HARLOWE_PROGRAM_DATA, else $XDG_DATA_HOME, else ~/.local/share
//   1, 2 none (empty text)
//   3, 4, 7 desktop, downloads, documents: the XDG user folder, else the home folder
//   5 home, 6 the file-system root.
// A leading "~" is replaced by $HOME when it is set and left as is otherwise. Returns false
// and leaves `path` untouched for any other index.
bool GetSpecialFolderPath(int index, std::string& path);

} // namespace Quorvel
