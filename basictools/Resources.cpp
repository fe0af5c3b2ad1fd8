#include "basictools/Resources.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Quorvel {

namespace {

constexpr const char* kCategory = "description";

bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Ancestor(const std::string& path, int generations)
{
    std::string folder = path;
    for (int i = 0; i < generations; ++i)
        folder = GetParentFolder(folder);
    return folder;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string LastComponent(std::string folder)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return GetFileName(folder);
}

std::string FileStem(const std::string& path)
{
    return RemoveExtension(GetFileName(path));
}

} // namespace

Resources::Resources()
    : Resources(GetDyLibFullPath())
{
}

Resources::Resources(const std::string& libraryPath)
    : mLibraryPath(libraryPath)
{
    auto* log = CLog::Instance();
    GetSpecialFolderPath(kProgramDataFolder, mProgramDataFolder);
    log->Log(kCategory, 1, "[CONF] ProgramData Path : ", mProgramDataFolder);
    while (!mProgramDataFolder.empty() && (mProgramDataFolder.back() == '/' || mProgramDataFolder.back() == '\\'))
        mProgramDataFolder.pop_back();

    log->Log(kCategory, 2, "[CONF] GetDyLibFullPath filename:", mLibraryPath);
    if (!mLibraryPath.empty()) {
        mProductName = FileStem(mLibraryPath);
        // The fourth generation ships in the third one's file; its data lives under the new name.
        if (mProductName == "Plexaro 3")
            mProductName = "Plexaro 4";
        log->Log(kCategory, 2, "[CONF] productname:", mProductName);
    } else {
        log->Log(kCategory, 2, "[CONF] DyLibFullPath not found - Path : ", mLibraryPath);
    }
}

Resources::~Resources() = default;

std::string Resources::GetProgramDataFolder() const
{
    return mProgramDataFolder;
}

std::string Resources::GetProductName() const
{
    return mProductName;
}

std::string Resources::GetLibraryPath() const
{
    return mLibraryPath;
}

std::string Resources::GetResourcesFolder() const
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        CLog::Instance()->Log(kCategory, 4, "Resources Folder not yet defined");
    return folder;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::string stored = folder;
    if (!stored.empty() && stored.back() != '/')
        stored += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = std::move(stored);
}

void Resources::EnsureSearchPaths()
{
    if (mPathsInitialised.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPathsInitialised.load(std::memory_order_acquire))
        return;
    InitSearchPaths();
    mPathsInitialised.exchange(true, std::memory_order_acq_rel);
}

void Resources::InitSearchPaths()
{
    auto* log = CLog::Instance();
    auto add = [this, log](const char* message, const std::string& entry) {
        if (message)
            log->Log(kCategory, 2, message, entry);
        mSearchPaths.push_back(entry);
    };

    // Entries in search order; none of them is checked here (the set-up touches no file).
    const std::string binaryFolder = Ancestor(mLibraryPath, 1) + "/";
    add("[CONF] Get Current Binary Folder absolute path:", binaryFolder);
    add(nullptr, binaryFolder + "resources/");

    // For a plug-in inside X.vst3/Contents/<arch>-linux/: the folder that holds the bundle.
    const std::string bundleParent = Ancestor(mLibraryPath, 4) + "/";
    add("[CONF] Get Current Bundle absolute path:", bundleParent);
    add(nullptr, bundleParent + "resources/");

    // The bundle's own X.vst3/Contents/Resources/.
    const std::string bundleResources = Ancestor(mLibraryPath, 2) + "/Resources/";
    add("[CONF] Get Current Bundle Resources path:", bundleResources);
    add(nullptr, bundleResources + "resources/");

    add("[CONF] Get Working copy resources folder:", Ancestor(mLibraryPath, 6) + "/data/resources/");
    add(nullptr, std::string()); // names relative to the current directory
    add("[CONF] Get Working copy resources folder:", Ancestor(mLibraryPath, 3) + "/data/resources/");

    const std::string productFolder = mProgramDataFolder + "/Quorvel/" + mProductName + "/";
    add("[CONF] Get Program Data Product Absolute path:", productFolder);
    add(nullptr, productFolder + "resources/");
}

void Resources::AddNewResourcesPath(std::string folder)
{
    CLog::Instance()->Log(kCategory, 1, "AddNewResourcesPath : ", folder);
    EnsureSearchPaths();
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';

    std::lock_guard<std::mutex> lock(mMutex);
    const auto existing = std::find(mSearchPaths.begin(), mSearchPaths.end(), folder);
    if (existing != mSearchPaths.end())
        mSearchPaths.erase(existing);
    mSearchPaths.push_front(folder);
    mResourcesFolder = folder;
}

std::list<std::string> Resources::GetSearchPaths()
{
    EnsureSearchPaths();
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearchPaths;
}

bool Resources::FindFile(const std::string& name, std::string& result, bool warnIfMissing, bool quiet)
{
    EnsureSearchPaths();
    std::string resourcesFolder;
    std::list<std::string> searchPaths;
    {
        // Copies, so that the file-system queries run without the lock.
        std::lock_guard<std::mutex> lock(mMutex);
        resourcesFolder = mResourcesFolder;
        searchPaths = mSearchPaths;
    }
    if (!LocateFile(name, result, warnIfMissing, resourcesFolder, searchPaths, quiet))
        return false;
    result += name;
    return true;
}

bool Resources::LocateFile(const std::string& name, std::string& folder, bool warnIfMissing,
                           const std::string& resourcesFolder, const std::list<std::string>& searchPaths, bool quiet)
{
    auto* log = CLog::Instance();
    const int missingLevel = warnIfMissing ? 3 : 1;

    if (!name.empty() && (name[0] == '/' || name[0] == '~')) {
        folder.clear();
        const bool exists = PathExists(name);
        if (!exists && !quiet)
            log->Log(kCategory, missingLevel, "[CONF] File not found: ", name);
        return exists;
    }

    const std::string inResources = resourcesFolder + name;
    if (PathExists(inResources)) {
        folder = resourcesFolder;
        if (!quiet)
            log->Log(kCategory, 1, "[CONF] File found on ", inResources);
        return true;
    }

    std::string tried;
    for (const auto& entry : searchPaths) {
        const std::string candidate = entry + name;
        if (PathExists(candidate)) {
            folder = entry;
            if (!quiet)
                log->Log(kCategory, 1, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate;
        tried += '\n';
    }
    if (!quiet)
        log->Log(kCategory, missingLevel, "[CONF] File not found on ", tried);
    return false;
}

std::string Resources::GetSharedFolder() const
{
    const std::string candidates[] = {
        GetRootFolder() + "/data/Shared/",
        mProgramDataFolder + "/Quorvel/Shared/",
    };
    for (const auto& candidate : candidates) {
        if (PathExists(candidate))
            return candidate;
    }
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

std::string Resources::GetPacksImagesFolder() const
{
    return GetSharedFolder() + "/images/zk8_images/packs";
}

std::string Resources::GetRootFolder() const
{
    std::string folder = GetParentFolder(mLibraryPath);
    const std::string bundleBinary = kBundleBinaryFolder;
    if (folder.size() > bundleBinary.size() && EndsWith(folder, bundleBinary))
        folder = Ancestor(folder, 3); // X.vst3/Contents/<arch>-linux -> the folder of the bundle
    if (LastComponent(folder) == "data")
        return GetParentFolder(folder);
    return Ancestor(folder, 2);
}

std::vector<std::string> Resources::SharedLibraryCandidates(const std::string& name, const std::string& resourcesFolder,
                                                           const std::string& root, const std::string& programData,
                                                           bool searchWorkingFolder)
{
    const std::string file = name + kSharedLibrarySuffix;
    std::vector<std::string> candidates = {
        resourcesFolder.empty() ? root + "/data/Shared/" + file : resourcesFolder + "../Shared/" + file,
        "./" + file,
        root + "/Shared/" + file,
        root + "/../../Shared/" + file,
        resourcesFolder + "../../Shared/" + file,
        programData + "/Quorvel/Shared/" + file,
    };
    if (!searchWorkingFolder) {
        // A relative candidate is resolved against the host's working folder, which may be a
        // download or project folder: loading code from there would run whatever lies in it.
        std::erase_if(candidates, [](const std::string& c) { return c.empty() || c[0] != '/'; });
    }
    return candidates;
}

bool Resources::SearchesWorkingFolder()
{
#if defined(HARLOWE_DEVELOPMENT_BUILD) && HARLOWE_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

std::string Resources::GetSharedLibraryFolder(const std::string& name) const
{
    const std::string workingFolderCandidate = std::string("./") + name + kSharedLibrarySuffix;
    const auto candidates = SharedLibraryCandidates(name, GetResourcesFolder(), GetRootFolder(), mProgramDataFolder,
                                                    SearchesWorkingFolder());
    for (const auto& candidate : candidates) {
        if (!PathExists(candidate))
            continue;
        return candidate == workingFolderCandidate ? std::string("./") : GetParentFolder(candidate);
    }
    throw std::runtime_error("ERROR : unable to find " + name + " folder");
}

std::string Resources::GetSharedLibraryPath(const std::string& name) const
{
    return GetSharedLibraryFolder(name) + "/" + name + kSharedLibrarySuffix;
}

bool Resources::GetFolderAboveData(const std::string& path, std::string& folder)
{
    const std::string parent = GetParentFolder(path);
    if (LastComponent(parent) == "data") {
        folder = GetParentFolder(parent);
        return true;
    }
    folder = parent;
    return false;
}

bool Resources::IsGuiLibTestProgram() const
{
    const std::string stem = FileStem(mLibraryPath);
    return stem == "jucequorvellibtests" || stem == "libjucequorvellibtests" || stem == "jucequorvellib_tests";
}

bool Resources::IsWrapperLibTestProgram() const
{
    const std::string stem = FileStem(mLibraryPath);
    return stem == "wrapperlibtests" || stem == "libwrapperlibtests" || stem == "wrapperlib_tests";
}

} // namespace Quorvel
