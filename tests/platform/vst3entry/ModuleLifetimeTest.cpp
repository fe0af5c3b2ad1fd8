#include "platform/vst3entry/ModuleLifetime.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Quorvel::Platform;

TEST(ModuleLifetime, CountsNestedEntriesAndRecordsThePathOnce)
{
    ASSERT_EQ(GetModuleEntryCount(), 0);
    EXPECT_FALSE(ExitModule());
    EXPECT_TRUE(GetEnteredModulePath().empty());

    // A null handle: the path of the file holding this code (the test program).
    EXPECT_TRUE(EnterModule(nullptr));
    const std::string path = GetEnteredModulePath();
    EXPECT_NE(path.find("platform_vst3entry_tests"), std::string::npos) << path;

    // A nested entry with another handle keeps the first path.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(EnterModule(libc));
    EXPECT_EQ(GetEnteredModulePath(), path);
    EXPECT_EQ(GetModuleEntryCount(), 2);
    EXPECT_TRUE(ExitModule());
    EXPECT_TRUE(ExitModule());
    EXPECT_EQ(GetModuleEntryCount(), 0);
    EXPECT_FALSE(ExitModule());
    if (libc != nullptr)
        dlclose(libc);
}
