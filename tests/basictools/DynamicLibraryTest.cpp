#include "basictools/DynamicLibrary.h"
#include "basictools/ModulePaths.h"

#include "ProbeModule.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using Quorvel::DynamicLibrary;
using Quorvel::test::ProbeModule;
using Quorvel::test::TemporaryFolder;

TEST(DynamicLibrary, MissingFileReportsLoaderError)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("/nonexistent/libnothing.so"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetHandle(), nullptr);
    EXPECT_NE(library.GetLastError().find("libnothing.so"), std::string::npos) << library.GetLastError();
}

TEST(DynamicLibrary, AbsentSymbolKeepsLibraryUsable)
{
    TemporaryFolder folder;
    ProbeModule probe(folder.Path() + "/libprobe.so");
    auto& library = probe.Library();
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_TRUE(library.GetLastError().empty());

    EXPECT_EQ(library.GetSymbol("NoSuchFunction"), nullptr);
    EXPECT_NE(library.GetLastError().find("NoSuchFunction"), std::string::npos) << library.GetLastError();

    EXPECT_NE(library.GetSymbol("HarloweProbe"), nullptr);
    EXPECT_EQ(probe.Ask("product"), "libprobe");
}

TEST(DynamicLibrary, LookupWithoutLibraryFindsNothingOfTheProcess)
{
    // A null handle must not fall back to a search of the whole process.
    DynamicLibrary library;
    EXPECT_EQ(library.GetSymbol("malloc"), nullptr);
    EXPECT_FALSE(library.GetLastError().empty());
}

TEST(DynamicLibrary, BundleModeIsRefused)
{
    TemporaryFolder folder;
    DynamicLibrary library;
    EXPECT_FALSE(library.Load(folder.Path(), true));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(library.IsBundle());
    EXPECT_FALSE(library.GetLastError().empty());
}

TEST(DynamicLibrary, DestructionAndMoveCloseExactlyOnce)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/libprobe.so";
    {
        ProbeModule probe(path);
        DynamicLibrary moved(std::move(probe.Library()));
        EXPECT_FALSE(probe.Library().IsLoaded());
        EXPECT_TRUE(moved.IsLoaded());
        void* stillLoaded = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(stillLoaded, nullptr) << "still loaded while owned";
        if (stillLoaded)
            dlclose(stillLoaded);
    }
    EXPECT_EQ(dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << "unloaded with its owner";
}

TEST(ModulePaths, ProgramAndHostPathsAreTheTestExecutable)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    ASSERT_GT(length, 0);
    const std::string self(buffer, static_cast<std::size_t>(length));
    EXPECT_EQ(Quorvel::GetDyLibFullPath(), self);
    EXPECT_EQ(Quorvel::GetHostFullPath(), self);
    EXPECT_EQ(Quorvel::GetHostBundleName(), "basictools_tests");
}

TEST(ModulePaths, LibraryPathIsTheModuleThatHoldsTheCode)
{
    TemporaryFolder folder;
    ProbeModule probe(folder.Path() + "/sub/libprobe.so");
    EXPECT_EQ(probe.Ask("library"), folder.Path() + "/sub/libprobe.so");
    EXPECT_NE(Quorvel::GetDyLibFullPath(), probe.Ask("library"));
}

TEST(ModulePaths, LoaderNameWithDotFoldersIsCleaned)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/a/libprobe.so";
    ProbeModule probe(path, folder.Path() + "/./a/./libprobe.so");
    EXPECT_EQ(probe.Ask("library"), path);
}

TEST(ModulePaths, RelativeLoaderNameIsMadeAbsolute)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/rel/libprobe.so";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    std::string answer;
    try {
        ProbeModule probe(path, "./rel/libprobe.so");
        answer = probe.Ask("library");
    } catch (...) {
    }
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(answer, path);
}

} // namespace
