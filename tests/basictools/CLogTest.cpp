#include "basictools/CLog.h"

#include "LogTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <stdexcept>

using Quorvel::CLog;
using namespace LogTestSupport;

namespace {

// Applies a configuration text to `log`, keeping its messages out of the test output.
void Configure(CLog& log, const TempFolder& folder, const std::string& text)
{
    const std::string path = WriteTextFile(folder / "test.log.conf", text);
    testing::internal::CaptureStdout();
    log.ReadConfig(path, "", false, true);
    testing::internal::GetCapturedStdout();
}

struct LineCase
{
    const char* name;
    CLog::LineFields fields;
    const char* plain;
    const char* csv;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CLogLineFormat : public testing::TestWithParam<LineCase>
{
};

TEST_P(CLogLineFormat, PaddedAndCommaSeparated)
{
    const auto& c = GetParam();
    EXPECT_EQ(CLog::ComposeLine(c.fields), c.plain);
    EXPECT_EQ(CLog::ComposeCsvLine(c.fields), c.csv);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CLogLineFormat,
    testing::Values(
        LineCase{"short_values_padded", {1234, 5, "gui", 4, "x"},
                 "| 1234      | T5     | gui         | error   | x\n", "1234,5,gui,error,\"x\"\n"},
        LineCase{"category_filling_its_column", {0, 17, "description", 3, "m"},
                 "| 0         | T17    | description | warning | m\n", "0,17,description,warning,\"m\"\n"},
        LineCase{"long_values_shift_the_line", {1234567890, 1234567, "performance", 0, "y"},
                 "| 1234567890 | T1234567 | performance | debug   | y\n",
                 "1234567890,1234567,performance,debug,\"y\"\n"},
        LineCase{"quotes_doubled_only_in_csv", {1234, 5, "gui", 4, "a\"b"},
                 "| 1234      | T5     | gui         | error   | a\"b\n", "1234,5,gui,error,\"a\"\"b\"\n"},
        LineCase{"category_and_level_never_quoted", {7, 8, "a,\"b", 6, ""},
                 "| 7         | T8     | a,\"b        | assert  | \n", "7,8,a,\"b,assert,\"\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseLevelCase
{
    const char* name;
    int level;
    const char* message;
};

TEST(CLogLevels, ParseLevelNamesAndReportsUnknownOnes)
{
    const ParseLevelCase cases[] = {
        {"debug", 0, ""},   {"info", 1, ""},   {"notice", 2, ""},
        {"warning", 3, ""}, {"error", 4, ""},  {"except", 5, ""},
        {"assert", 6, ""},  {"Warning", 4, "Log level Warning not existing.\n"},
        {"", 4, "Log level  not existing.\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(CLog::ParseLevel(c.name), c.level) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
    }
    EXPECT_EQ(CLog::LevelName(9), "unknown");
}

class CLogTest : public testing::Test
{
protected:
    TempFolder mFolder;
    CLog mLog;
};

TEST_F(CLogTest, SilentLogPassesNothingAndTouchesNoTable)
{
    CollectingOutput sink;
    mLog.SetOutput(&sink);
    for (int level = 0; level <= 6; ++level) {
        EXPECT_FALSE(mLog.IsEnabled("gui", level));
        EXPECT_FALSE(mLog.Log("gui", level, "never"));
        EXPECT_FALSE(mLog.ThrowIfExceptLevel("gui", "never"));
    }
    EXPECT_TRUE(mLog.GetSettings().categories.empty());
    EXPECT_TRUE(sink.Lines().empty());
    mLog.SetOutput(nullptr);
}

// Call sites run on every thread, the audio thread included: a line that does not pass costs
// no allocation, silent or not.
TEST_F(CLogTest, LinesThatDoNotPassAllocateNothing)
{
    CLog* const processLog = CLog::Instance();
    Configure(mLog, mFolder, "LogInRelease 1\ngui error\n");
    const std::string longText(100, 'x');
    {
        Quorvel::test::AllocationCounter counter;
        for (int i = 0; i < 100; ++i) {
            processLog->Log("a category never seen", 4, longText, i, 2.5);
            processLog->ThrowIfExceptLevel("gui", longText);
            QUORVEL_CHECK("gui", i < 0, longText);
            mLog.Log("gui", 3, longText, i);
            mLog.LogWithLocation("gui", 0, "File.cpp", 1, "Function", longText);
        }
        EXPECT_EQ(counter.Count(), 0u);
    }
}

TEST_F(CLogTest, ThresholdsDecideWhichLinesPass)
{
    Configure(mLog, mFolder, "LogInRelease 1\nLogOutputColors 0\nfine debug\nloud assert\n");
    struct Case
    {
        const char* category;
        int level;
        bool passes;
    };
    const Case cases[] = {
        {"fine", 0, true}, {"loud", 5, false}, {"loud", 6, true},
        {"x", 2, false},   {"y", 3, true},     {"z", 6, true},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases)
        EXPECT_EQ(mLog.IsEnabled(c.category, c.level), c.passes) << c.category << ' ' << c.level;
    testing::internal::GetCapturedStdout();
    // Categories met for the first time are added at the default threshold.
    EXPECT_EQ(mLog.GetCategoryLevel("x"), 3);
    EXPECT_EQ(mLog.GetCategoryLevel("z"), 3);
    EXPECT_EQ(mLog.GetCategoryLevel("fine"), 0);
}

TEST_F(CLogTest, TypedWritersFormatTheirParts)
{
    Configure(mLog, mFolder, "LogInRelease 1\nLogOutputColors 0\nDebugAllFlag 1\ngui debug\n");
    CollectingOutput sink;
    mLog.SetOutput(&sink);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mLog.Log("gui", 2, "a", 1, 'c', 2.5, std::string(" s")));
    EXPECT_TRUE(mLog.LogWithLocation("gui", 0, "View.cpp", 42, "Paint", "size ", 3));
    EXPECT_FALSE(mLog.Log("other", 2, "dropped"));
    EXPECT_FALSE(QUORVEL_LOG("gui", 1, "through the silent process log"));
    const std::string console = testing::internal::GetCapturedStdout();
    mLog.SetOutput(nullptr);

    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex layout(R"(\| \d+ +\| T\d+ +\| gui         \| (notice |debug  |info   ) \| .*\n)");
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, layout)) << line;
    EXPECT_TRUE(lines[0].ends_with("| a1c2.5 s\n")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("| View.cpp:42 [Paint] size 3\n")) << lines[1];
    EXPECT_EQ(console, lines[0] + lines[1]);
}

struct ColourCase
{
    const char* config;
    int level;
    const char* before;
    const char* after;
};

TEST_F(CLogTest, ConsoleLinesAreColouredByLevel)
{
    const ColourCase cases[] = {
        {"LogInRelease 1\n", 4, "\x1b[1;31m", "\x1b[0m"},
        {"LogInRelease 1\n", 3, "\x1b[1;33m", "\x1b[0m"},
        {"LogInRelease 1\n", 5, "", "\x1b[0m"},
        {"LogInRelease 1\nLogOutputColors 0\n", 4, "", ""},
    };
    for (const auto& c : cases) {
        Configure(mLog, mFolder, c.config);
        CollectingOutput sink;
        mLog.SetOutput(&sink);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mLog.Log("gui", c.level, "msg"));
        const std::string console = testing::internal::GetCapturedStdout();
        mLog.SetOutput(nullptr);
        ASSERT_EQ(sink.Lines().size(), 1u);
        EXPECT_EQ(console, c.before + sink.Lines()[0] + c.after) << c.config << c.level;
        EXPECT_EQ(sink.Lines()[0].find('\x1b'), std::string::npos);
    }
}

TEST_F(CLogTest, OpenFileTakesTheLinesAloneAndLeavesStandardOutputAlone)
{
    const std::string file = mFolder / "out.txt";
    std::streambuf* const coutBuffer = std::cout.rdbuf();
    Configure(mLog, mFolder, "LogInRelease 1\nExtendedFilename 0\nOutputFile " + file + "\n");
    EXPECT_EQ(std::cout.rdbuf(), coutBuffer);
    EXPECT_TRUE(mLog.GetSettings().fileOpen);

    testing::internal::CaptureStdout();
    mLog.Log("gui", 4, "to the file");
    std::cout << "host output\n";
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(console, "host output\n");
    const auto lines = SplitLines(ReadTextFile(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "#### Stdout redirected to file " + file);
    EXPECT_TRUE(lines[1].ends_with("| error   | to the file")) << lines[1];
    EXPECT_EQ(lines[1].find('\x1b'), std::string::npos);
}

TEST_F(CLogTest, CommaSeparatedLinesWhenConfigured)
{
    const std::string file = mFolder / "out.csv";
    Configure(mLog, mFolder, "CsvFormat 1\nExtendedFilename 0\nOutputFile " + file + "\n");
    mLog.Log("preset", 3, "say \"hi\"");
    const auto lines = SplitLines(ReadTextFile(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d+,\d+,preset,warning,"say ""hi""")"))) << lines[1];
}

struct ExceptCase
{
    const char* config; // empty: the log stays silent
    bool throws;
    bool result;
};

TEST_F(CLogTest, ThrowIfExceptLevelFollowsTheThreshold)
{
    const ExceptCase cases[] = {
        {"LogInRelease 1\nmod debug\n", true, false},
        {"LogInRelease 1\n", true, false}, // not listed: added at 3
        {"LogInRelease 1\nmod except\n", true, false},
        {"LogInRelease 1\nmod assert\n", false, true},
    };
    for (const auto& c : cases) {
        Configure(mLog, mFolder, c.config);
        if (c.throws) {
            try {
                mLog.ThrowIfExceptLevel("mod", "broken invariant");
                ADD_FAILURE() << "no throw: " << c.config;
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "broken invariant");
            }
        } else {
            EXPECT_EQ(mLog.ThrowIfExceptLevel("mod", "broken invariant"), c.result) << c.config;
        }
    }
}

TEST_F(CLogTest, SetCategoryLevelOnSilentLogReportsButStaysSilent)
{
    testing::internal::CaptureStdout();
    mLog.SetCategoryLevel("gui", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[LOG] Setting category gui to level debug\n");
    EXPECT_EQ(mLog.GetCategoryLevel("gui"), 0);
    EXPECT_FALSE(mLog.IsEnabled("gui", 6));

    Configure(mLog, mFolder, "LogInRelease 1\ngui error\n");
    testing::internal::CaptureStdout();
    mLog.SetCategoryLevel("gui", 1);
    mLog.SetCategoryLevel("new", 5);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mLog.IsEnabled("gui", 1));
    EXPECT_FALSE(mLog.IsEnabled("new", 4));
}

struct CheckFormCase
{
    bool assertion;
    const char* condition;
    const char* file;
    int line;
    const char* message;
    const char* text;
};

TEST(CLogCheckForms, LineTexts)
{
    const CheckFormCase cases[] = {
        {false, "ptr != nullptr", "Node.cpp", 12, "no node",
         "Condition failed  => ptr != nullptr\nin file : Node.cpp:12\nno node"},
        {true, "size > 0", "Buffer.cpp", 7, "empty buffer", "assert fail  => size > 0\nat file : Buffer.cpp:7\nempty buffer"},
        {true, "", "", 0, "", "assert fail  => \nat file : :0\n"},
    };
    for (const auto& c : cases) {
        const std::string text = c.assertion ? CLog::FormatFailedAssertion(c.condition, c.file, c.line, c.message)
                                             : CLog::FormatFailedCheck(c.condition, c.file, c.line, c.message);
        EXPECT_EQ(text, c.text);
    }
    static_assert(std::string_view(Quorvel::SourceFileName("/a/b/File.cpp")) == "File.cpp");
    static_assert(std::string_view(Quorvel::SourceFileName("File.cpp")) == "File.cpp");
}

// The check macros write through the process's log; the fixture configures it through a
// plug-in client and returns it to silent afterwards.
class CLogCheckMacros : public testing::Test
{
protected:
    void Attach(const std::string& config)
    {
        const std::string path = WriteTextFile(mFolder / "log.conf", config);
        testing::internal::CaptureStdout();
        CLog::AttachClient([&] { return path; });
        testing::internal::GetCapturedStdout();
        CLog::Instance()->SetOutput(&mSink);
    }
    void TearDown() override
    {
        CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }

    TempFolder mFolder;
    CollectingOutput mSink;
};

TEST_F(CLogCheckMacros, SoftCheckWritesAnErrorLineAndEvaluatesToTheCondition)
{
    Attach("OutputFile " + (mFolder / "out.txt") + "\n");
    const int* missing = nullptr;
    const int present = 1;
    EXPECT_TRUE(QUORVEL_CHECK("preset", &present != nullptr, "unused"));
    const int line = __LINE__ + 1;
    EXPECT_FALSE(QUORVEL_CHECK("preset", missing != nullptr, "no value"));
    const auto lines = mSink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("| preset      | error   | Condition failed  => missing != nullptr\nin file : "
                                   "CLogTest.cpp:" +
                                   std::to_string(line) + "\nno value\n"))
        << lines[0];
}

TEST_F(CLogCheckMacros, AssertionThrowsAtExceptThresholdsOnly)
{
    Attach("OutputFile " + (mFolder / "out.txt") + "\ngui assert\n");
    EXPECT_THROW(QUORVEL_ASSERT(1 + 1 == 3, "arithmetic"), std::logic_error);
    // At threshold 6 the level-4 line is dropped and nothing is thrown.
    EXPECT_FALSE(QUORVEL_ASSERT_IN("gui", 1 + 1 == 3, "tolerated"));
    const auto lines = mSink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("| internal    | error   | assert fail  => 1 + 1 == 3\nat file : CLogTest.cpp:"),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\narithmetic\n")) << lines[0];
}

TEST_F(CLogCheckMacros, WarningAndErrorTextHelpers)
{
    Attach("OutputFile " + (mFolder / "out.txt") + "\n");
    Quorvel::LogWarningText("preset", "careful");
    Quorvel::LogErrorText("preset", "broken");
    const auto lines = mSink.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("| preset      | warning | careful\n")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("| preset      | error   | broken\n")) << lines[1];
}

TEST(CLogCheckMacrosSilent, WriteNothingAndNeverThrow)
{
    ASSERT_EQ(CLog::ClientCount(), 0);
    CollectingOutput sink;
    CLog::Instance()->SetOutput(&sink);
    EXPECT_FALSE(QUORVEL_CHECK("preset", false, "x"));
    EXPECT_NO_THROW(QUORVEL_ASSERT(false, "x"));
    CLog::Instance()->SetOutput(nullptr);
    EXPECT_TRUE(sink.Lines().empty());
}

} // namespace
