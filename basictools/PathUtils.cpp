#include "basictools/PathUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Quorvel {

std::string GetParentFolder(const std::string& path)
{
    const auto last = path.find_last_not_of("/\\");
    if (last == std::string::npos)
        return {};
    const auto slash = path.rfind('/', last);
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

std::string GetFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    auto b = base.begin(), p = resolved.begin();
    // A trailing separator leaves an empty last element in the folder.
    for (; b != base.end() && !b->empty(); ++b, ++p)
        if (p == resolved.end() || *p != *b)
            return false;
    return p != resolved.end() && !p->empty();
}

namespace {

// Position of the extension's dot, or npos when the last "." belongs to a folder name.
std::string::size_type ExtensionDot(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return dot;
    if (path.find('/', dot) != std::string::npos)
        return std::string::npos;
    return dot;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Reads one entry (XDG_DESKTOP_DIR, ...) of the XDG user-dirs file. Values are either
// "$HOME/..." or absolute; anything else is ignored as the XDG tools do.
std::string XdgUserFolder(const char* key)
{
    std::string configHome;
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && v[0] == '/')
        configHome = v;
    else if (const std::string home = HomeFolder(); !home.empty())
        configHome = home + "/.config";
    else
        return {};

    std::ifstream in(configHome + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=";
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        if (value.size() >= 2 && value.front() == '"') {
            const auto close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.rfind("$HOME", 0) == 0) {
            const std::string home = HomeFolder();
            if (home.empty())
                continue;
            value = home + value.substr(5);
        }
        if (!value.empty() && value.front() == '/')
            found = value; // the last valid line wins, as with the shell's sourcing
    }
    return found;
}

const char* XdgUserFolderKey(int index)
{
    switch (index) {
    case kDesktopFolder: return "XDG_DESKTOP_DIR";
    case kDownloadsFolder: return "XDG_DOWNLOAD_DIR";
    case kDocumentsFolder: return "XDG_DOCUMENTS_DIR";
    default: return nullptr;
    }
}

} // namespace

std::string RemoveExtension(const std::string& path)
{
    const auto dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string GetExtension(const std::string& path)
{
    const auto dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(dot);
}

std::string RemoveLibPrefix(const std::string& name)
{
    return name.rfind("lib", 0) == 0 ? name.substr(3) : name;
}

bool GetSpecialFolderPath(int index, std::string& path)
{
    // Fallback texts when neither the environment nor the XDG files say otherwise.
    static const char* const kTable[] = {"~/.local/share/", "", "", "~/", "~/", "~/", "/", "~/"};
    if (index < 0 || index > 7)
        return false;

    if (index == kProgramDataFolder) {
        if (const char* v = std::getenv(kProgramDataEnvironmentVariable); v && v[0] != '\0') {
            path = WithTrailingSlash(v);
            return true;
        }
        // The XDG rules ignore a relative XDG_DATA_HOME.
        if (const char* v = std::getenv("XDG_DATA_HOME"); v && v[0] == '/') {
            path = WithTrailingSlash(v);
            return true;
        }
    }
    if (const char* key = XdgUserFolderKey(index)) {
        if (std::string folder = XdgUserFolder(key); !folder.empty()) {
            path = WithTrailingSlash(std::move(folder));
            return true;
        }
    }

    std::string text = kTable[index];
    if (!text.empty() && text.front() == '~') {
        if (const char* home = std::getenv("HOME"))
            text = home + text.substr(1);
    }
    path = std::move(text);
    return true;
}

} // namespace Quorvel
