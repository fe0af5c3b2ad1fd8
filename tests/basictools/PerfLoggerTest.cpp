#include "basictools/PerfLogger.h"

#include "TestFolders.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Quorvel::PerfLogger;
using Quorvel::PerfLoggerClient;
using Quorvel::PerfLoggerConf;
using Quorvel::test::ScopedEnvironment;

// ---------------------------------------------------------------------------------------------
// Settings

struct SettingsCase
{
    const char* name;
    std::map<std::string, std::string> values;
    PerfLoggerConf expected;
    std::string messages;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

PerfLoggerConf Conf(std::function<void(PerfLoggerConf&)> change)
{
    PerfLoggerConf conf;
    change(conf);
    return conf;
}

class PerfSettings : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(PerfSettings, ReadsValuesAndFallsBackOnBadOnes)
{
    const auto& c = GetParam();
    PerfLoggerConf conf;
    std::ostringstream messages;
    conf.Read(
        [&](const std::string& key) -> std::optional<std::string> {
            const auto it = c.values.find(key);
            return it == c.values.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        messages);
    EXPECT_EQ(conf.mEnabled, c.expected.mEnabled);
    EXPECT_EQ(conf.mColor, c.expected.mColor);
    EXPECT_EQ(conf.mHistoMeasure, c.expected.mHistoMeasure);
    EXPECT_EQ(conf.mHistoBars, c.expected.mHistoBars);
    EXPECT_EQ(conf.mHistoHeight, c.expected.mHistoHeight);
    EXPECT_EQ(conf.mHistoMinNs, c.expected.mHistoMinNs);
    EXPECT_EQ(conf.mHistoMaxNs, c.expected.mHistoMaxNs);
    EXPECT_FLOAT_EQ(conf.mHistoMinRatio, c.expected.mHistoMinRatio);
    EXPECT_FLOAT_EQ(conf.mHistoMaxRatio, c.expected.mHistoMaxRatio);
    EXPECT_EQ(conf.mHistoCharSet, c.expected.mHistoCharSet);
    EXPECT_EQ(messages.str(), c.messages);
}

const std::string kError = "PerfLogger error: ";

INSTANTIATE_TEST_SUITE_P(Values, PerfSettings,
    ::testing::Values(
        SettingsCase{"Unset", {}, PerfLoggerConf{}, ""},
        SettingsCase{"OnlyOneEnables", {{"PERF_LOGGER", "true"}, {"PERF_LOGGER_COLOR", "false"}}, PerfLoggerConf{}, ""},
        SettingsCase{"Enabled", {{"PERF_LOGGER", "1"}, {"PERF_LOGGER_COLOR", "0"}},
                     Conf([](auto& c) { c.mEnabled = true; c.mColor = false; }), ""},
        SettingsCase{"TruncatedToWholeUnits",
                     {{"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "1.5ms"}, {"PERF_HISTO_MAX", "20us"}},
                     Conf([](auto& c) { c.mHistoMeasure = "process"; c.mHistoMinNs = 1'000'000; c.mHistoMaxNs = 20'000; }),
                     ""},
        SettingsCase{"PercentNeedsPercent",
                     {{"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "10%"}, {"PERF_HISTO_MAX", "50"}},
                     Conf([](auto& c) { c.mHistoMeasure = "process"; c.mHistoMinRatio = 0.1f; c.mHistoMaxRatio = 1.0f; }),
                     kError + "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n"},
        SettingsCase{"UnknownUnitOfMaximum",
                     {{"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "5ms"}, {"PERF_HISTO_MAX", "1%"}},
                     Conf([](auto& c) { c.mHistoMeasure = "process"; c.mHistoMinNs = 5'000'000; c.mHistoMaxNs = 1'000'000; }),
                     kError + "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n"},
        SettingsCase{"TooBig",
                     {{"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "10000000000s"}, {"PERF_HISTO_MAX", "1e30s"}},
                     Conf([](auto& c) { c.mHistoMeasure = "process"; }),
                     kError + "1e+10s is too big for a measure duration.\n" + kError
                         + "1e+30s is too big for a measure duration.\n"},
        SettingsCase{"BoundsRequired", {{"PERF_HISTO", "process"}, {"PERF_HISTO_MIN", "1ms"}},
                     Conf([](auto& c) { c.mHistoMeasure = "process"; }),
                     kError + "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n"},
        SettingsCase{"BarsAndHeightClamped",
                     {{"PERF_HISTO", "p"}, {"PERF_HISTO_NB_BARS", "50"}, {"PERF_HISTO_HEIGHT", "0"},
                      {"PERF_HISTO_MIN", "0us"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_CHARSET", "Shaded"}},
                     Conf([](auto& c) {
                         c.mHistoMeasure = "p"; c.mHistoBars = 20; c.mHistoHeight = 1; c.mHistoCharSet = 1;
                     }),
                     kError + "PERF_HISTO_HEIGHT 0 out of range, using 1.\n" + kError
                         + "PERF_HISTO_NB_BARS 50 out of range, using 20.\n"},
        SettingsCase{"NegativeBars",
                     {{"PERF_HISTO", "p"}, {"PERF_HISTO_NB_BARS", "-3"}, {"PERF_HISTO_CHARSET", "Fancy"},
                      {"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "10ns"}},
                     Conf([](auto& c) { c.mHistoMeasure = "p"; c.mHistoBars = 1; c.mHistoMaxNs = 10; }),
                     kError + "PERF_HISTO_NB_BARS -3 out of range, using 1.\n" + kError
                         + "unknown PERF_HISTO_CHARSET : Fancy\n"},
        SettingsCase{"NoHistogramIgnoresItsSettings", {{"PERF_HISTO", ""}, {"PERF_HISTO_NB_BARS", "50"}},
                     PerfLoggerConf{}, ""}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name); });

TEST(PerfSettings, ConfigFileKeys)
{
    std::istringstream file("# comment PERF_LOGGER 1\n"
                            "// PERF_HISTO commented\n"
                            "LogInRelease 1\n"
                            "PERF_LOGGER 0\n"
                            "  PERF_LOGGER\t1 # enabled\r\n"
                            "PERF_HISTO \"audio wait\" trailing\n"
                            "PERF_HISTO_MIN 10%/half\n"
                            "PERF_HISTO_MAX\n"
                            "\n"
                            "PERF_ x\n");
    const auto values = PerfLoggerConf::ParseConfigFile(file);
    const std::map<std::string, std::string> expected = {{"PERF_LOGGER", "1"},
                                                         {"PERF_HISTO", "audio wait"},
                                                         {"PERF_HISTO_MIN", "10%"},
                                                         {"PERF_HISTO_MAX", ""},
                                                         {"PERF_", "x"}};
    EXPECT_EQ(values, expected);
}

TEST(PerfSettings, EnvironmentWinsEvenWhenEmpty)
{
    const auto lookup = PerfLoggerConf::EnvironmentThenFile({{"PERF_HISTO", "process"}, {"PERF_LOGGER", "1"}});
    ScopedEnvironment histo("PERF_HISTO", "");
    ScopedEnvironment enabled("PERF_LOGGER", std::nullopt);
    ScopedEnvironment color("PERF_LOGGER_COLOR", std::nullopt);
    EXPECT_EQ(lookup("PERF_HISTO"), std::optional<std::string>(""));
    EXPECT_EQ(lookup("PERF_LOGGER"), std::optional<std::string>("1"));
    EXPECT_EQ(lookup("PERF_LOGGER_COLOR"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Reports

// A logger created for the test from a clean environment; reports are made by the test
// (no report thread).
class PerfReport : public ::testing::Test
{
protected:
    ScopedEnvironment mEnabled{"PERF_LOGGER", std::nullopt};
    ScopedEnvironment mColor{"PERF_LOGGER_COLOR", std::nullopt};
    ScopedEnvironment mHisto{"PERF_HISTO", std::nullopt};
    PerfLogger::Ref mLogger;

    void SetUp() override
    {
        mLogger->SetReportPeriod(std::chrono::milliseconds(0));
        mLogger->mEnabled = true;
        mLogger->mColor = false;
    }

    std::unique_ptr<PerfLoggerClient> Create(std::vector<std::string> names, std::int32_t unit)
    {
        std::unique_ptr<PerfLoggerClient> client;
        PerfLogger::CreateClient(client, names, unit);
        return client;
    }

    void Histogram(const std::string& measure, int bars, int height, std::int64_t minNs, std::int64_t maxNs)
    {
        mLogger->mHistoMeasure = measure;
        mLogger->mHistoBars = bars;
        mLogger->mHistoHeight = height;
        mLogger->mHistoMinNs = minNs;
        mLogger->mHistoMaxNs = maxNs;
        mLogger->mHistoCharSet = PerfLoggerConf::kAscii;
    }
};

TEST_F(PerfReport, AbsoluteLinesCoverOnePeriodEach)
{
    auto client = Create({"process", "slot0", "audio wait"}, PerfLogger::kMicroseconds);
    client->Record(0, 1500);
    client->Record(0, 2500);
    client->Record(2, 7000);
    EXPECT_EQ(mLogger->ReportOnce(), "process   | Avg: 2us, Min: 1us, Max: 2us, N: 2.\n"
                                     "audio wait| Avg: 7us, Min: 7us, Max: 7us, N: 1.\n"
                                     "\n");
    EXPECT_EQ(mLogger->ReportOnce(), "") << "nothing recorded: no line, no blank line";

    client->Rename(0, "process@48000");
    client->Record(0, 999);
    EXPECT_EQ(mLogger->ReportOnce(), "process@48000| Avg: 0us, Min: 0us, Max: 0us, N: 1.\n\n");
}

TEST_F(PerfReport, BudgetLinesAreRatios)
{
    auto client = Create({"process", "slot0"}, PerfLogger::kMicroseconds);
    client->SetBudget(1, 1'000'000);
    for (std::int64_t d : {50'000, 1'500'000, 1'000'000})
        client->Record(1, d);
    EXPECT_EQ(mLogger->ReportOnce(), "slot0  | Avg: 85.0%, Min:  5.0%, Max: 150.0%. >100%: 1, N: 3.\n\n");

    client->SetBudget(1, 0);
    client->Record(1, 3000);
    EXPECT_EQ(mLogger->ReportOnce(), "slot0  | Avg: 3us, Min: 3us, Max: 3us, N: 1.\n\n") << "back to durations";
}

TEST_F(PerfReport, BudgetLinesColouredByWorstCase)
{
    struct Case
    {
        std::int64_t worst;
        std::string colour;
    };
    const Case cases[] = {{1000, "\x1b[1;31m"}, {400, "\x1b[1;33m"}, {100, "\x1b[1;32m"}, {99, ""}};
    mLogger->mColor = true;
    auto client = Create({"p"}, PerfLogger::kNanoseconds);
    client->SetBudget(0, 1000);
    for (const auto& c : cases) {
        client->Record(0, c.worst);
        const std::string report = mLogger->ReportOnce();
        EXPECT_EQ(report.rfind(c.colour + "p\x1b[0m| Avg: ", 0), 0u) << report;
        EXPECT_NE(report.find("Max: " + c.colour), std::string::npos) << report;
    }
}

TEST_F(PerfReport, DisabledLoggerDropsRecordings)
{
    mLogger->mEnabled = false;
    auto client = Create({"process"}, PerfLogger::kMicroseconds);
    client->Record(0, 1000);
    client->Start(0);
    client->Stop(0);
    EXPECT_EQ(mLogger->ReportOnce(), "");
}

TEST_F(PerfReport, StopRecordsElapsedAndCarriedTime)
{
    auto client = Create({"wait"}, PerfLogger::kNanoseconds);
    EXPECT_GT(client->GetMicrosecondsPerTick(), 0.0);

    client->Start(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    client->Stop(0);
    const std::string report = mLogger->ReportOnce();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(report, match, std::regex("Min: (\\d+)ns"))) << report;
    const long long measured = std::stoll(match[1]);
    EXPECT_GE(measured, 2'900'000);
    EXPECT_LT(measured, 1'000'000'000);

    client->Stop(0);
    EXPECT_EQ(mLogger->ReportOnce(), "") << "a stop without start or carried time records nothing";

    client->Carry(0, 4000);
    client->Stop(0);
    EXPECT_EQ(mLogger->ReportOnce(), "wait| Avg: 4000ns, Min: 4000ns, Max: 4000ns, N: 1.\n\n");
}

TEST_F(PerfReport, HistogramOfDurations)
{
    Histogram("process", 4, 2, 0, 4000);
    auto client = Create({"process"}, PerfLogger::kNanoseconds);
    // Exactly at the lower bound: first bar; exactly at the upper bound: above the range.
    for (std::int64_t d : {0, 1000, 1000, 1000, 1000, 3999, 4000})
        client->Record(0, d);

    const std::string blank = "    ";
    const std::string full = "||||";
    const std::string low = "::::";
    const std::string expected = "process| Avg: 1714ns, Min: 0ns, Max: 4000ns, N: 7.\n"
                                 "process:\n"
                                 "  4|" + blank + " " + blank + " " + full + " " + blank + " " + blank + " " + blank + "|\n"
                                 "   |" + blank + " " + low + " " + full + " " + blank + " " + low + " " + low + "|\n"
                                 "ns |   " "  0  " "1000 " "2000 " "3000 " "4000" "  " "|\n"
                                 "\n";
    EXPECT_EQ(mLogger->ReportOnce(), expected);
}

TEST_F(PerfReport, HistogramOfBudgetRatios)
{
    Histogram("process", 2, 1, 0, 1);
    mLogger->mHistoMinRatio = 0.0f;
    mLogger->mHistoMaxRatio = 1.0f;
    auto client = Create({"process"}, PerfLogger::kNanoseconds);
    client->SetBudget(0, 1000);
    for (std::int64_t d : {250, 750, 1000})
        client->Record(0, d);
    EXPECT_EQ(mLogger->ReportOnce(), "process| Avg: 66.7%, Min: 25.0%, Max: 100.0%. >100%: 0, N: 3.\n"
                                     "process:\n"
                                     " 1|    ||| ||| |||"
                                     "|\n"
                                     "% |   0   50 100  |\n"
                                     "\n");
}

TEST_F(PerfReport, HistogramNeedsAMeasureOfThatName)
{
    Histogram("elsewhere", 4, 2, 0, 4000);
    auto client = Create({"process"}, PerfLogger::kNanoseconds);
    client->Record(0, 100);
    EXPECT_EQ(mLogger->ReportOnce(), "process| Avg: 100ns, Min: 100ns, Max: 100ns, N: 1.\n\n");
}

// Settings that would index past the 20 bars, divide by a zero height or by an empty range are
// brought back into range when a client registers.
TEST_F(PerfReport, HistogramSettingsOutOfRangeAreClamped)
{
    struct Case
    {
        int bars;
        int height;
        std::int64_t minNs;
        std::int64_t maxNs;
        std::size_t drawnBars;
        std::size_t rows;
        std::string firstLabel;
        std::string lastLabel;
    };
    const Case cases[] = {
        {0, 0, 0, 1000, 1, 1, "0", "1000"},
        {-7, -5, 0, 1000, 1, 1, "0", "1000"},
        {99, 3, 0, 1000, 20, 3, "0", "1000"},
        {2, 2, 500, 500, 2, 2, "500", "501"},
        {2, 2, 5000, 1000, 2, 2, "1000", "5000"},
    };
    for (const auto& c : cases) {
        Histogram("p", c.bars, c.height, c.minNs, c.maxNs);
        auto client = Create({"p"}, PerfLogger::kNanoseconds);
        for (std::int64_t d = -100; d <= 6000; d += 50)
            client->Record(0, d);
        std::istringstream report(mLogger->ReportOnce());
        std::vector<std::string> lines;
        for (std::string line; std::getline(report, line);)
            lines.push_back(line);

        const auto title = std::find(lines.begin(), lines.end(), "p:");
        const auto labels = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.find("ns |") != std::string::npos; });
        ASSERT_NE(title, lines.end()) << c.bars;
        ASSERT_NE(labels, lines.end()) << c.bars;
        EXPECT_EQ(static_cast<std::size_t>(labels - title - 1), c.rows) << c.bars << " bars, height " << c.height;

        std::istringstream words(labels->substr(labels->find('|') + 1));
        std::vector<std::string> values;
        for (std::string w; words >> w;)
            values.push_back(w);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), "|");
        values.pop_back();
        EXPECT_EQ(values.size(), c.drawnBars + 1) << c.bars;
        EXPECT_EQ(values.front(), c.firstLabel);
        EXPECT_EQ(values.back(), c.lastLabel);
    }
}

TEST_F(PerfReport, RecordingAllocatesNothing)
{
    Histogram("process", 10, 4, 0, 1'000'000);
    auto client = Create({"process", "slot0"}, PerfLogger::kMicroseconds);
    Quorvel::test::AllocationCounter allocations;
    for (int i = 0; i < 1000; ++i) {
        client->Start(0);
        client->Stop(0);
        client->SetBudget(1, 1000);
        client->Record(1, i);
        client->Carry(0, 10);
        client->Stop(0);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Life cycle with the report thread

TEST(PerfLoggerLifecycle, ReportThreadRunsWhileClientsExist)
{
    ScopedEnvironment enabled("PERF_LOGGER", "1");
    ScopedEnvironment color("PERF_LOGGER_COLOR", "0");
    ScopedEnvironment histo("PERF_HISTO", std::nullopt);
    ASSERT_EQ(PerfLogger::ReferenceCount(), 0);

    testing::internal::CaptureStdout();
    {
        std::unique_ptr<PerfLoggerClient> client;
        {
            PerfLogger::Ref logger;
            logger->SetReportPeriod(std::chrono::milliseconds(5));
            std::vector<std::string> names = {"threaded"};
            PerfLogger::CreateClient(client, names, PerfLogger::kNanoseconds);
            EXPECT_TRUE(names.front().empty()) << "names are moved into the client";
        }
        EXPECT_EQ(PerfLogger::ReferenceCount(), 1) << "the client keeps the logger alive";
        // Recording while the thread flips buffers: every recording lands in some report.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end) {
            client->Record(0, 1234);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(PerfLogger::ReferenceCount(), 0) << "the last client took the logger with it";
    EXPECT_NE(output.find("threaded| Avg: 1234ns, Min: 1234ns, Max: 1234ns, N: "), std::string::npos) << output;
}

} // namespace
