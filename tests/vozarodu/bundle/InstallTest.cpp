#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// The README's install step, into a temporary home: the bundle with its engine, and the data tree
// where the plug-in's resource, preset and sample searches look first.
TEST(Install, CopiesTheBundleAndTheDataTreeWhereThePluginLooks)
{
    Quorvel::test::TempFolder home{"harlowe_install_"};
    const fs::path vst3 = home.Path() / "vst3";
    const fs::path share = home.Path() / "share";
    // A user file already installed beside the resources survives a reinstall.
    fs::create_directories(share / "Quorvel/Harlowe/preset/User");
    home.WriteText("share/Quorvel/Harlowe/preset/User/mine.txt", "keep");
    const fs::path buildDir = fs::path(HARLOWE_BUNDLE_DIR).parent_path().parent_path();
    const std::string command = "HOME='" + home.Path().string() + "' XDG_DATA_HOME='" + share.string()
                                + "' HARLOWE_VST3_DIR='" + vst3.string() + "' HARLOWE_BUILD_DIR='" + buildDir.string()
                                + "' bash '" HARLOWE_SOURCE_ROOT "/scripts/install' > /dev/null";
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_TRUE(fs::is_regular_file(vst3 / "Harlowe.vst3/Contents/x86_64-linux/Harlowe.so"));
    EXPECT_TRUE(fs::is_regular_file(vst3 / "Harlowe.vst3/Contents/x86_64-linux/libharloweProcessor.so"));
    EXPECT_FALSE(fs::exists(vst3 / ".Harlowe.vst3.new"));
    EXPECT_TRUE(fs::is_regular_file(share / "Quorvel/Harlowe/resources/Harlowe.xml"));
    EXPECT_TRUE(fs::is_regular_file(share / "Quorvel/Harlowe/preset/Harlowe/presets.featured.xml"));
    EXPECT_TRUE(fs::is_directory(share / "Quorvel/Samples/Harlowe/sfz"));
    std::ifstream kept(share / "Quorvel/Harlowe/preset/User/mine.txt");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "keep");
}
