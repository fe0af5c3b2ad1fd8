#include "basictools/ModulePaths.h"

#include "basictools/PathUtils.h"
#include "basictools/StringUtils.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Quorvel {

namespace {

// readlink of /proc/self/exe; false when it fails or the path does not fit.
bool ReadExecutablePath(std::string& path)
{
    char buffer[8192];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
        return false;
    path.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

} // namespace

std::string GetDyLibFullPath()
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&GetDyLibFullPath), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0
        || info.dli_fname == nullptr) {
        std::fputs("dladdr failed\n", stderr);
        return {};
    }

    std::string path;
    // For the main program glibc reports argv[0], which may be relative to a folder the
    // process has since left or found through PATH; the kernel knows the real file.
    const bool isMainProgram = map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0';
    if (isMainProgram && ReadExecutablePath(path)) {
        // path set
    } else if (info.dli_fname[0] == '/') {
        path = info.dli_fname;
    } else {
        char resolved[PATH_MAX];
        path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    }
    ReplaceAllInPlace(path, "/./", "/");
    return path;
}

std::string GetHostFullPath()
{
    std::string path;
    if (!ReadExecutablePath(path)) {
        std::fputs("GetHostFullPath failed\n", stderr);
        return {};
    }
    return path;
}

std::string GetHostBundleName()
{
    std::string path;
    if (!ReadExecutablePath(path))
        return {};
    return GetFileName(path);
}

} // namespace Quorvel
