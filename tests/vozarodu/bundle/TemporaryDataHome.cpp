// The plug-in keeps per-user files (the accessibility state, slot preferences, MIDI
// configurations) in its program-data folder. Every bundle test program points that folder at a
// temporary one before the first plug-in loads, so that no run writes into the user's folders.
#include "support/TempFolder.h"
#include "tools/render/pluginhost/PluginHost.h"

#include "basictools/PathUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class TemporaryDataHome final : public testing::Environment
{
public:
    void SetUp() override
    {
        mFolder = std::make_unique<Quorvel::test::TempFolder>("harlowe_bundle_data_");
        // The project's own variable wins over $XDG_DATA_HOME and the home folder.
        ::setenv(Quorvel::kProgramDataEnvironmentVariable, mFolder->Path().c_str(), 1);
    }
    void TearDown() override { mFolder.reset(); }

private:
    std::unique_ptr<Quorvel::test::TempFolder> mFolder;
};

const testing::Environment* const kDataHome = testing::AddGlobalTestEnvironment(new TemporaryDataHome);

} // namespace

#ifndef HARLOWE_LEAK_CHECK
// The file an instance writes when it starts lands in the temporary data home.
TEST(BundleDataHome, AnInstanceWritesItsUserFilesIntoTheTestsDataHome)
{
    const char* home = std::getenv(Quorvel::kProgramDataEnvironmentVariable);
    ASSERT_NE(home, nullptr);
    const std::filesystem::path file = std::filesystem::path(home) / "Quorvel/AccessibilityState.txt";
    std::filesystem::remove(file);
    const Quorvel::tools::PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512); // holds an instance
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
}
#endif
