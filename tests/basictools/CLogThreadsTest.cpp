#include "basictools/CLog.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

using Quorvel::CLog;
using namespace LogTestSupport;

namespace {

const std::regex kWholeLine(R"(\| \d+ +\| T\d+ +\| w\d_c\d +\| (debug |info  |notice|warning|error ) *\| line \d+ of writer \d)");

bool IsWholeLogLine(const std::string& line)
{
    return std::regex_match(line, kWholeLine) || line.starts_with("#### Stdout redirected to file ") ||
           std::regex_match(line, std::regex(R"(\[LOG\] Setting category w0_c\d to level debug)"));
}

void RunWriters(CLog& log, int writers, int linesEach, std::atomic<int>& written)
{
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < linesEach; ++i) {
                // New categories appear while other threads look theirs up.
                const std::string category = "w" + std::to_string(w) + "_c" + std::to_string(i % 7);
                if (log.Log(category, 3 + i % 2, "line ", i, " of writer ", w))
                    written.fetch_add(1);
            }
        });
    for (auto& t : threads)
        t.join();
}

TEST(CLogThreads, ConcurrentWritersCategoryChangesAndSinkSwapsKeepEveryLineWhole)
{
    TempFolder folder;
    CLog log;
    const std::string file = folder / "out.txt";
    const std::string config =
        WriteTextFile(folder / "c.conf", "ExtendedFilename 0\nDebugAllFlag 1\nOutputFile " + file + "\n");
    testing::internal::CaptureStdout();
    log.ReadConfig(config, "", false, true);

    std::atomic<bool> done{false};
    CollectingOutput sinkA;
    CollectingOutput sinkB;
    std::thread changer([&] {
        for (int i = 0; !done.load(); ++i) {
            log.SetCategoryLevel("w0_c" + std::to_string(i % 7), 0);
            log.SetOutput(i % 2 ? &sinkA : &sinkB);
            (void)log.GetSettings();
        }
        log.SetOutput(nullptr);
    });
    std::atomic<int> written{0};
    RunWriters(log, 4, 400, written);
    done.store(true);
    changer.join();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(written.load(), 4 * 400);
    const auto lines = SplitLines(ReadTextFile(file));
    int logLines = 0;
    for (const auto& line : lines) {
        ASSERT_TRUE(IsWholeLogLine(line)) << line;
        logLines += std::regex_match(line, kWholeLine) ? 1 : 0;
    }
    EXPECT_EQ(logLines, 4 * 400);
    for (const auto& line : sinkA.Lines())
        ASSERT_TRUE(IsWholeLogLine(line.substr(0, line.size() - 1))) << line;
}

TEST(CLogThreads, ReconfigurationDuringWritesTearsNoLine)
{
    TempFolder folder;
    CLog log;
    const std::string files[] = {folder / "a.txt", folder / "b.txt"};
    std::string configs[2];
    for (int i = 0; i < 2; ++i)
        configs[i] = WriteTextFile(folder / ("c" + std::to_string(i) + ".conf"),
                                   "ExtendedFilename 0\nDebugAllFlag 1\nOutputFile " + files[i] + "\n");
    testing::internal::CaptureStdout();
    log.ReadConfig(configs[0], "", false, true);

    std::atomic<bool> done{false};
    std::thread configurer([&] {
        for (int i = 1; !done.load(); ++i)
            log.ReadConfig(configs[i % 2], "", false, true);
    });
    std::atomic<int> written{0};
    RunWriters(log, 4, 400, written);
    done.store(true);
    configurer.join();
    testing::internal::GetCapturedStdout();

    for (const auto& file : files)
        for (const auto& line : SplitLines(ReadTextFile(file)))
            ASSERT_TRUE(IsWholeLogLine(line)) << line;
}

// Plug-in controllers come and go while other threads keep writing through the process's log:
// the log object outlives every cycle and ends silent.
TEST(CLogThreads, AttachDetachCyclesWhileOtherThreadsWrite)
{
    TempFolder folder;
    const std::string config =
        WriteTextFile(folder / "log.conf", "LogRotate 3\nDebugAllFlag 1\nOutputFile " + (folder / "out.txt") + "\n");
    CLog* const log = CLog::Instance();
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; !done.load(); ++i)
                if (CLog::Instance()->Log("w" + std::to_string(w) + "_c" + std::to_string(i % 7), 2, "line ", i,
                                          " of writer ", w))
                    written.fetch_add(1);
        });

    testing::internal::CaptureStdout();
    for (int cycle = 0; cycle < 40; ++cycle) {
        CLog::AttachClient([&] { return config; });
        CLog::AttachClient([&] { return config; });
        std::this_thread::yield();
        CLog::DetachClient();
        CLog::DetachClient();
    }
    done.store(true);
    for (auto& t : writers)
        t.join();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(CLog::Instance(), log);
    EXPECT_EQ(CLog::ClientCount(), 0);
    EXPECT_FALSE(log->IsEnabled("w0_c0", 6));
    for (const char* name : {"out_0.txt", "out_1.txt", "out_2.txt"})
        for (const auto& line : SplitLines(ReadTextFile(folder / name)))
            ASSERT_TRUE(IsWholeLogLine(line)) << line;
}

} // namespace
