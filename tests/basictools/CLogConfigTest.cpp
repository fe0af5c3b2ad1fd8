#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

using Quorvel::CLog;
using namespace LogTestSupport;

namespace {

struct ConfigCase
{
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, int>> categories;
    int rotationCount = 0;
    bool extendedFileName = true;
    bool consoleOutput = false;
    bool colors = true;
    bool csvFormat = false;
    std::vector<std::string> messages; // lines expected on the standard output, in order
};

void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class CLogConfigLines : public testing::TestWithParam<ConfigCase>
{
};

TEST_P(CLogConfigLines, FillTheNewSettings)
{
    const auto& c = GetParam();
    TempFolder folder;
    CLog log;
    const std::string path = WriteTextFile(folder / "log.conf", c.text);
    testing::internal::CaptureStdout();
    log.ReadConfig(path, "", false, true);
    const auto messages = SplitLines(testing::internal::GetCapturedStdout());

    const auto settings = log.GetSettings();
    const std::vector<std::pair<std::string, int>> categories(settings.categories.begin(), settings.categories.end());
    EXPECT_EQ(categories, c.categories);
    EXPECT_EQ(settings.rotationCount, c.rotationCount);
    EXPECT_EQ(settings.extendedFileName, c.extendedFileName);
    EXPECT_EQ(settings.consoleOutput, c.consoleOutput);
    EXPECT_EQ(settings.colors, c.colors);
    EXPECT_EQ(settings.csvFormat, c.csvFormat);
    EXPECT_FALSE(settings.fileOpen);
    EXPECT_EQ(messages, c.messages);
}

const std::string kLongLine = "gui " + std::string(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CLogConfigLines,
    testing::Values(
        ConfigCase{"hash_after_blanks_is_a_category", "  # note\n", {{"#", 4}}, 0, true, false, true, false,
                   {"Log level note not existing."}},
        ConfigCase{"comments_and_blank_lines_skipped", "// note\n#gui debug\n\n \t \n", {}, 0, true, false, true, false,
                   {}},
        ConfigCase{"three_words_ignored", "gui debug extra\n", {}, 0, true, false, true, false,
                   {"## WARNING : this line is ignored as not well-formed gui debug extra"}},
        ConfigCase{"performance_keys_skipped_silently", "PERF_LOGGER 1\nPERF_ALONE\nPERF_A b c\n", {}, 0, true, false,
                   true, false, {}},
        ConfigCase{"first_line_of_a_category_wins", "gui info\ngui error\n", {{"gui", 1}}, 0, true, false, true, false, {}},
        ConfigCase{"debug_all_before_category", "DebugAllFlag 1\ngui nonsense\n", {{"gui", 0}}, 0, true, false, true,
                   false, {"## DebugAllFlag : 1"}},
        ConfigCase{"debug_all_after_category", "gui error\nDebugAllFlag 1\n", {{"gui", 4}}, 0, true, false, true,
                   false, {"## DebugAllFlag : 1"}},
        ConfigCase{"debug_all_not_a_number", "DebugAllFlag x\ngui error\n", {{"gui", 4}}, 0, true, false, true, false,
                   {"## DebugAllFlag : x"}},
        ConfigCase{"debug_all_out_of_range", "DebugAllFlag 99999999999\ngui error\n", {{"gui", 4}}, 0, true, false,
                   true, false, {"## DebugAllFlag : 99999999999"}},
        ConfigCase{"rotation_then_extended_name", "LogRotate 3\nExtendedFilename 1\n", {}, 3, false, false, true,
                   false, {"## LogRotate : 3", "## ExtendedFilename : 1"}},
        ConfigCase{"extended_name_then_rotation", "ExtendedFilename 1\nLogRotate 3\n", {}, 3, false, false, true,
                   false, {"## ExtendedFilename : 1", "## LogRotate : 3"}},
        ConfigCase{"negative_rotation_blocks_extended_name", "LogRotate -1\nExtendedFilename 0\n", {}, -1, true, false,
                   true, false, {"## LogRotate : -1", "## ExtendedFilename : 0"}},
        ConfigCase{"output_flags", "LogInRelease 1\nLogOutputColors 0\nCsvFormat 2\n", {}, 0, true, true, false, true,
                   {"## LogInRelease : 1", "## LogOutputColors : 0", "## CsvFormat : 2"}},
        ConfigCase{"flags_off_at_zero_and_below", "LogInRelease 0\nLogOutputColors -3\nCsvFormat no\n", {}, 0, true,
                   false, false, false, {"## LogInRelease : 0", "## LogOutputColors : -3", "## CsvFormat : no"}},
        ConfigCase{"keys_are_case_sensitive", "loginrelease 1\n", {{"loginrelease", 4}}, 0, true, false, true, false,
                   {"Log level 1 not existing."}},
        ConfigCase{"tabs_and_carriage_returns", "\tgui\t\t warning \r\nmidi info\r\n", {{"gui", 3}, {"midi", 1}}, 0, true, false, true, false, {}},
        ConfigCase{"overlong_line_skipped_and_reading_goes_on", kLongLine + "\nnet info\n", {{"net", 1}}, 0, true,
                   false, true, false,
                   {"## WARNING : this line is ignored as not well-formed " + kLongLine.substr(0, 255)}}),
    [](const auto& info) { return std::string(info.param.name); });

class CLogConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CLog::SetDesktopFolderLookup([this] { return mDesktop.Path() + "/"; });
    }
    void TearDown() override { CLog::SetDesktopFolderLookup(nullptr); }

    std::string ReadConfig(const std::string& text, const std::string& defaultOutput = "", bool verbose = false)
    {
        const std::string path = text.empty() ? std::string() : WriteTextFile(mFolder / "log.conf", text);
        testing::internal::CaptureStdout();
        mLog.ReadConfig(path, defaultOutput, verbose, true);
        return testing::internal::GetCapturedStdout();
    }

    TempFolder mFolder;
    TempFolder mDesktop;
    CLog mLog;
};

TEST_F(CLogConfigTest, CategoryLinesAloneLeaveTheLogSilent)
{
    ReadConfig("gui debug\npreset info\n");
    EXPECT_EQ(mLog.GetCategoryLevel("gui"), 0);
    EXPECT_FALSE(mLog.IsEnabled("gui", 6));
}

TEST_F(CLogConfigTest, VerboseReadingNamesEveryStep)
{
    const std::string out = ReadConfig("gui info\n", "", true);
    const std::string path = mFolder / "log.conf";
    EXPECT_EQ(out, "## Config File : " + path +
                       "\n###################### \n## Log Conf parsing ## \n###################### \n"
                       "## Category : gui          level : info\n###################### \n"
                       "## Final Output File : \n#### Output file not open ()\n");
}

TEST_F(CLogConfigTest, EmptyOrMissingConfigurationKeepsTheSettings)
{
    ReadConfig("LogInRelease 1\ngui debug\n");
    EXPECT_EQ(ReadConfig(""), "#### Log conf file empty.\n");

    testing::internal::CaptureStdout();
    mLog.ReadConfig(mFolder / "absent.conf", "", false, true);
    mLog.ReadConfig(mFolder / "absent.conf", "", false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Conf file " + (mFolder / "absent.conf") + " not found.\n");

    EXPECT_EQ(mLog.GetCategoryLevel("gui"), 0);
    EXPECT_TRUE(mLog.GetSettings().consoleOutput);
}

TEST_F(CLogConfigTest, DefaultOutputFileOnANewLogLandsOnTheDesktopWithTheStartTime)
{
    const std::string out = ReadConfig("", "x.txt");
    const std::string expected = mDesktop.Path() + "//x.txt" + CLog::TimeStampSuffix(mLog.StartTime());
    EXPECT_EQ(out, "#### Log conf file empty.\n#### Redirect stdout to file " + expected + "\n");

    const auto settings = mLog.GetSettings();
    EXPECT_TRUE(settings.fileOpen);
    EXPECT_EQ(settings.outputFileName, expected);
    EXPECT_TRUE(settings.categories.empty());
    EXPECT_TRUE(mLog.Log("anything", 3, "kept"));
    EXPECT_FALSE(mLog.Log("anything", 2, "dropped"));

    const auto lines = SplitLines(ReadTextFile(expected));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with("| warning | kept")) << lines[1];
}

TEST_F(CLogConfigTest, DefaultOutputFileReplacesTheConfiguredName)
{
    ReadConfig("ExtendedFilename 0\nOutputFile " + (mFolder / "configured.txt") + "\n", mFolder / "given.txt");
    EXPECT_EQ(mLog.GetSettings().outputFileName, mFolder / "given.txt");
    EXPECT_TRUE(std::filesystem::exists(mFolder / "given.txt"));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "configured.txt"));
}

TEST_F(CLogConfigTest, RereadingTheSameConfigurationEmptiesTheSameFile)
{
    const std::string text = "ExtendedFilename 0\nOutputFile " + (mFolder / "same.txt") + "\n";
    ReadConfig(text);
    ASSERT_TRUE(mLog.Log("gui", 4, "first session"));
    ReadConfig(text);
    ASSERT_TRUE(mLog.Log("gui", 4, "second session"));

    const auto lines = SplitLines(ReadTextFile(mFolder / "same.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "#### Stdout redirected to file " + (mFolder / "same.txt"));
    EXPECT_TRUE(lines[1].ends_with("second session"));
}

TEST_F(CLogConfigTest, NamesWithAFolderGetNoDesktopPrefix)
{
    const std::string out = ReadConfig("ExtendedFilename 0\nOutputFile " + (mFolder / "missing/a.txt") + "\n", "", true);
    const auto settings = mLog.GetSettings();
    EXPECT_EQ(settings.outputFileName, mFolder / "missing/a.txt");
    // The folder does not exist: the file cannot be opened and the log stays silent.
    EXPECT_FALSE(settings.fileOpen);
    EXPECT_FALSE(mLog.IsEnabled("gui", 6));
    EXPECT_NE(out.find("#### Output file not open (" + (mFolder / "missing/a.txt") + ")\n"), std::string::npos);
}

TEST_F(CLogConfigTest, RotationCyclesThroughItsFilesOverConfigurations)
{
    const std::string text = "LogRotate 3\nOutputFile " + (mFolder / "a.log") + "\n";
    for (const char* expected : {"a_0.log", "a_1.log", "a_2.log", "a_0.log"}) {
        ReadConfig(text);
        EXPECT_EQ(mLog.GetSettings().outputFileName, mFolder / expected);
        EXPECT_TRUE(std::filesystem::exists(mFolder / expected));
    }
    EXPECT_EQ(ReadTextFile(mFolder / "a_N.log"), "0");
}

struct RotationCase
{
    const char* name;
    const char* counterBefore; // null: no counter file
    const char* rotated;
    const char* counterFile;
    const char* counterAfter;
};

TEST(CLogOutputNaming, RotatedNamesAndCounterFiles)
{
    const RotationCase cases[] = {
        {"a.log", nullptr, "a_0.log", "a_N.log", "0"},
        {"a.log", "1", "a_2.log", "a_N.log", "2"},
        {"a.log", "2", "a_0.log", "a_N.log", "0"},
        {"a.log", "junk", "a_0.log", "a_N.log", "0"},
        {"a.log", "-7", "a_0.log", "a_N.log", "0"},
        {"plain", "0", "plain_1", "plain_N", "1"},
        {"dir.d/plain", nullptr, "dir.d/plain_0", "dir.d/plain_N", "0"},
        {"dir.d/b.tar.gz", nullptr, "dir.d/b.tar_0.gz", "dir.d/b.tar_N.gz", "0"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::filesystem::create_directory(folder / "dir.d");
        if (c.counterBefore != nullptr)
            WriteTextFile(folder / c.counterFile, c.counterBefore);
        EXPECT_EQ(CLog::RotatedFileName(folder / c.name, 3), folder / c.rotated) << c.name;
        EXPECT_EQ(ReadTextFile(folder / c.counterFile), c.counterAfter) << c.name;
    }
}

TEST(CLogOutputNaming, TimeStampSuffixFromTheStartTime)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
        const char* suffix;
    };
    const Case cases[] = {
        {2026, 12, 15, 19, 45, 24, "_2026_Dec_15_19-45-24"},
        {2026, 12, 5, 9, 5, 3, "_2026_Dec__5_09-05-03"},
        {2027, 1, 1, 0, 0, 0, "_2027_Jan__1_00-00-00"},
    };
    for (const auto& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        EXPECT_EQ(CLog::TimeStampSuffix(std::mktime(&local)), c.suffix);
    }
}

// Plug-in controllers attach and detach the process's log.
class CLogClients : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CLog::ClientCount(), 0); }
    void TearDown() override
    {
        while (CLog::ClientCount() > 0)
            Detach();
    }

    void Attach()
    {
        testing::internal::CaptureStdout();
        CLog::AttachClient([this] {
            ++mLookups;
            return mConfigPath;
        });
        testing::internal::GetCapturedStdout();
    }
    void Detach()
    {
        testing::internal::CaptureStdout();
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }

    TempFolder mFolder;
    std::string mConfigPath;
    int mLookups = 0;
};

TEST_F(CLogClients, FirstClientConfiguresAndLastOneReturnsTheLogToSilent)
{
    mConfigPath = WriteTextFile(mFolder / "log.conf", "LogRotate 2\nOutputFile " + (mFolder / "s.txt") +
                                                          "\nDebugAllFlag 1\nsession debug\n");
    CLog* const log = CLog::Instance();
    CollectingOutput sink;
    std::streambuf* const coutBuffer = std::cout.rdbuf();

    for (int cycle = 0; cycle < 3; ++cycle) {
        Attach();
        Attach();
        EXPECT_EQ(mLookups, cycle + 1) << "only the first client reads the configuration";
        EXPECT_EQ(std::cout.rdbuf(), coutBuffer);
        log->SetOutput(&sink);
        EXPECT_TRUE(log->Log("session", 0, "cycle ", cycle));
        Detach();
        EXPECT_TRUE(log->IsEnabled("session", 0)) << "one client is left";
        Detach();

        EXPECT_EQ(CLog::Instance(), log);
        EXPECT_FALSE(log->IsEnabled("session", 6));
        EXPECT_EQ(log->GetOutput(), nullptr);
        const auto settings = log->GetSettings();
        EXPECT_TRUE(settings.categories.empty());
        EXPECT_FALSE(settings.fileOpen);
        EXPECT_TRUE(settings.outputFileName.empty());
    }

    // Cycles 0 and 2 wrote s_0.txt in turn, cycle 1 wrote s_1.txt.
    const auto first = SplitLines(ReadTextFile(mFolder / "s_0.txt"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[1].ends_with("| cycle 2")) << first[1];
    const auto second = SplitLines(ReadTextFile(mFolder / "s_1.txt"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[1].ends_with("| cycle 1")) << second[1];
    EXPECT_EQ(sink.Lines().size(), 3u);
}

TEST_F(CLogClients, FirstClientReadsLogConfFromTheResourceFolders)
{
    Quorvel::Resources* const resources = Quorvel::Resources::Instance();
    const std::string previousFolder = resources->GetResourcesFolder();
    WriteTextFile(mFolder / "log.conf", "LogInRelease 1\nLogOutputColors 0\nplugin debug\n");
    resources->AddNewResourcesPath(mFolder.Path() + "/");

    testing::internal::CaptureStdout();
    CLog::AttachClient();
    const bool enabled = CLog::Instance()->IsEnabled("plugin", 0);
    CLog::DetachClient();
    testing::internal::GetCapturedStdout();
    resources->SetResourcesFolder(previousFolder);

    EXPECT_TRUE(enabled);
    EXPECT_FALSE(CLog::Instance()->IsEnabled("plugin", 6));
}

TEST_F(CLogClients, UnbalancedDetachDoesNotSkipTheNextConfiguration)
{
    mConfigPath = WriteTextFile(mFolder / "log.conf", "LogInRelease 1\n");
    Detach();
    EXPECT_EQ(CLog::ClientCount(), 0);
    Attach();
    EXPECT_EQ(mLookups, 1);
    EXPECT_TRUE(CLog::Instance()->GetSettings().consoleOutput);
}

TEST_F(CLogClients, NoConfigurationFoundKeepsTheLogSilent)
{
    Attach();
    EXPECT_EQ(mLookups, 1);
    EXPECT_FALSE(CLog::Instance()->IsEnabled("gui", 6));
}

} // namespace
