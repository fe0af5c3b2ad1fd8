#include "wrapperlib/src/HostProcessing/HostDetection.h"

#include <gtest/gtest.h>

namespace Quorvel::test {
namespace {

using namespace Quorvel::WrapperLib;

struct HostCase
{
    const char* mName;
    const char* mPath;
    std::uint32_t mCode;
};

class HostDetection : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(HostDetection, FromTheExecutablePath)
{
    EXPECT_EQ(DetectHostApplication(GetParam().mPath), GetParam().mCode);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostDetection,
    ::testing::Values(HostCase{"VersionInPathBeforeName", "/Applications/Ableton Live 8.2/Contents/Live", 3},
                      HostCase{"LowerCaseVersion", "/opt/ableton live 7.0/bin/host", 2},
                      HostCase{"AnyLiveName", "/usr/bin/livehost", 4},
                      HostCase{"NuendoBeforeCubase", "/opt/x/Nuendo Cubase", 31},
                      HostCase{"Cubase51", "/opt/Cubase 5.1", 23}, HostCase{"Cubase10", "/opt/Cubase 10", 27},
                      HostCase{"FlInsideAWord", "/usr/bin/Reflector", 15},
                      HostCase{"OwnStandalone", "/usr/bin/Harlowe Standalone", 9},
                      HostCase{"StudioOneInPath", "/opt/Studio One 5/studio", 38},
                      HostCase{"Reaper", "/usr/local/bin/reaper", 21}, HostCase{"Bitwig", "/opt/bitwig-studio", 10},
                      HostCase{"Unknown", "/usr/bin/somehost", 0}, HostCase{"Empty", "", 0},
                      HostCase{"AudioUnitServiceUsesTheBundle", "/System/AUHostingServiceXPC_arrow", 0}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return info.param.mName; });

TEST(HostDetectionService, TheAudioUnitServiceTakesTheBundleName)
{
    EXPECT_EQ(DetectHostApplication("/System/AUHostingServiceXPC_arrow", "Logic Pro X"), 7u);
    EXPECT_EQ(DetectHostApplication("/Applications/Logic Pro X/Reaper", "GarageBand"), 21u);
}

TEST(HostDetectionService, ThisTestProgramIsNoKnownHost)
{
    EXPECT_EQ(DetectHostApplication(), 0u);
}

TEST(HostDetectionService, NamesAndCategories)
{
    EXPECT_EQ(GetHostDisplayName(15), "FruityLoops");
    EXPECT_EQ(GetHostDisplayName(47), "Waveform");
    EXPECT_EQ(GetHostDisplayName(48), "Unknown Host");
    EXPECT_EQ(GetDetectedHostName(21, "/usr/bin/reaper"), "Reaper");
    EXPECT_EQ(GetDetectedHostName(0, "/usr/bin/somehost"), "somehost");
    const std::pair<std::uint32_t, std::uint32_t> categories[] = {{1, 1},  {4, 1},  {7, 2},   {15, 3}, {22, 4},
                                                                  {27, 4}, {11, 5}, {12, 5},  {38, 6}, {13, 7},
                                                                  {18, 8}, {16, 9}, {21, 10}, {14, 11}, {31, 0},
                                                                  {0, 0},  {9, 0}};
    for (const auto& [code, category] : categories)
        EXPECT_EQ(GetHostCategory(code), category) << code;
}

TEST(HostDetectionService, ContainsIgnoreCase)
{
    EXPECT_TRUE(ContainsIgnoreCase("Reflector", "FL"));
    EXPECT_TRUE(ContainsIgnoreCase("abc", ""));
    EXPECT_FALSE(ContainsIgnoreCase("FL", "FLX"));
    EXPECT_FALSE(ContainsIgnoreCase("", "a"));
}

} // namespace
} // namespace Quorvel::test
