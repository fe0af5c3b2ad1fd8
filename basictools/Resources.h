#pragma once

#include "basictools/CSingleton.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace Quorvel {

// Folder, inside a bundle's Contents folder, that holds the module's binary (the VST 3 Linux
// layout "X.vst3/Contents/<arch>-linux/X.so", at the same depth as the macOS one).
#if defined(__aarch64__)
inline constexpr const char* kBundleBinaryFolder = "Contents/aarch64-linux";
#else
inline constexpr const char* kBundleBinaryFolder = "Contents/x86_64-linux";
#endif

// File-name suffix of the support libraries loaded at run time.
inline constexpr const char* kSharedLibrarySuffix = ".so";

// Process-wide resolver of the program-data, resources and shared folders, of the installation
// or working-copy root and of the support libraries loaded at run time. Every folder derives
// from the location of the module that holds this code, so the plug-in and the engine library
// each resolve from their own file.
class Resources : public CSingleton<Resources>
{
public:
    // Resolves from the module that holds this code (GetDyLibFullPath).
    Resources();
    // Resolves as if this code lived in `libraryPath` (an installed plug-in, a tool, a test).
    explicit Resources(const std::string& libraryPath);
    ~Resources() override;

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // The machine's program-data folder, without trailing separator.
    std::string GetProgramDataFolder() const;
    // The name of the module file without extension ("Harlowe", "libharloweProcessor").
    std::string GetProductName() const;
    // The module file the folders derive from.
    std::string GetLibraryPath() const;

    // The product's resources folder, ending with "/"; empty (and an error line) before one
    // was set.
    std::string GetResourcesFolder() const;
    void SetResourcesFolder(const std::string& folder);

    // Puts `folder` at the front of the search list (moving it when it is already listed) and
    // makes it the resources folder. An empty folder changes nothing.
    void AddNewResourcesPath(std::string folder);

    // Looks `name` up in the resources folder, then in the search list. On success `result`
    // is the full path of the file; on failure it holds what LocateFile left in it.
    bool FindFile(const std::string& name, std::string& result, bool warnIfMissing = true, bool quiet = false);

    // The search itself: stores in `folder` the folder where `name` exists (the empty text for
    // a complete path). Used directly by loaders that keep their own copy of the folders.
    static bool LocateFile(const std::string& name, std::string& folder, bool warnIfMissing,
                           const std::string& resourcesFolder, const std::list<std::string>& searchPaths, bool quiet);

    // The ordered search list (set up on first use).
    std::list<std::string> GetSearchPaths();

    // First existing of <root>/data/Shared/ and <program data>/Quorvel/Shared/; throws
    // std::runtime_error "ERROR : unable to find Shared folder" when neither exists.
    std::string GetSharedFolder() const;
    std::string GetPacksImagesFolder() const;

    // The installation or working-copy root, without trailing "/".
    std::string GetRootFolder() const;

    // Folder and path of the support library "<name>.so"; throw std::runtime_error
    // "ERROR : unable to find <name> folder" when no candidate exists.
    std::string GetSharedLibraryFolder(const std::string& name) const;
    std::string GetSharedLibraryPath(const std::string& name) const;

    // The candidate paths of GetSharedLibraryFolder, in search order. The host's working
    // folder ("./", and paths relative to an unset resources folder) is only searched when
    // `searchWorkingFolder` is set: a library planted where the host happens to run must not
    // be loaded into it.
    static std::vector<std::string> SharedLibraryCandidates(const std::string& name, const std::string& resourcesFolder,
                                                            const std::string& root, const std::string& programData,
                                                            bool searchWorkingFolder);
    // Whether this build searches the working folder for support libraries (development builds).
    static bool SearchesWorkingFolder();

    // D = parent of `path`; when D's last component is "data", stores D's parent and returns
    // true, else stores D and returns false.
    static bool GetFolderAboveData(const std::string& path, std::string& folder);

    // Whether this code runs inside the GUI library's or the wrapper library's test program.
    bool IsGuiLibTestProgram() const;
    bool IsWrapperLibTestProgram() const;

private:
    void EnsureSearchPaths();
    void InitSearchPaths();

    std::string mLibraryPath;
    std::string mProgramDataFolder;
    std::string mProductName;
    std::list<std::string> mSearchPaths;
    std::string mResourcesFolder;
    // Guards the search list and the resources folder: lookups may come from any thread
    // while the controller or the GUI builder adds folders.
    mutable std::mutex mMutex;
    std::atomic<bool> mPathsInitialised{false};
};

} // namespace Quorvel
