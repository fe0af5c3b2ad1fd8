#include "basictools/MultiThreadLoader.h"

#include "basictools/CLog.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using Quorvel::MultiThreadLoader;
using namespace LogTestSupport;
using namespace std::chrono_literals;

namespace {

// A loader whose routine is given by the test; it records the paths it was asked to read.
class ScriptedLoader : public MultiThreadLoader
{
public:
    explicit ScriptedLoader(std::function<int(const std::string& path, const std::string& argument)> routine)
        : mRoutine(std::move(routine))
    {
    }
    std::atomic<int> mCalls{0};

protected:
    int ReadContent(const std::string& argument) override
    {
        mCalls.fetch_add(1);
        return mRoutine(mFilePath, argument);
    }

private:
    std::function<int(const std::string&, const std::string&)> mRoutine;
};

// Registry paths are process-wide: each test uses its own.
std::string UniquePath(const char* name)
{
    return std::string("/loader-test/") + testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + name;
}

TEST(MultiThreadLoader, ConcurrentCallersForOnePathShareOneLoad)
{
    // Each thread has its own loader object (one per plug-in instance); the status is shared.
    const std::string path = UniquePath("contents.xml");
    std::atomic<int> routines{0};
    const auto routine = [&](const std::string& read, const std::string& argument) {
        routines.fetch_add(1);
        std::this_thread::sleep_for(20ms);
        return read == path && argument == "arg" ? 1 : 7;
    };
    std::vector<std::thread> threads;
    std::vector<int> statuses(8, -1);
    for (std::size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] {
            ScriptedLoader loader(routine);
            statuses[i] = loader.Load(path, "arg");
        });
    for (auto& t : threads)
        t.join();
    for (const int status : statuses)
        EXPECT_EQ(status, 1);
    EXPECT_EQ(routines.load(), 1);
    EXPECT_EQ(MultiThreadLoader::GetStatus(path), 1);
}

TEST(MultiThreadLoader, DifferentPathsLoadInParallel)
{
    // Each routine waits (bounded) until the other one is running too.
    std::atomic<int> inside{0};
    std::atomic<int> overlapped{0};
    const auto routine = [&](const std::string&, const std::string&) {
        inside.fetch_add(1);
        for (int i = 0; i < 1000 && inside.load() < 2; ++i)
            std::this_thread::sleep_for(2ms);
        if (inside.load() == 2)
            overlapped.fetch_add(1);
        return 1;
    };
    ScriptedLoader first(routine);
    ScriptedLoader second(routine);
    std::thread a([&] { first.Load(UniquePath("a.xml"), ""); });
    std::thread b([&] { second.Load(UniquePath("b.xml"), ""); });
    a.join();
    b.join();
    EXPECT_EQ(overlapped.load(), 2);
}

TEST(MultiThreadLoader, StatusZeroIsRetriedAndOtherStatusesAreKept)
{
    const std::string path = UniquePath("retry.xml");
    int result = 0;
    ScriptedLoader loader([&](const std::string&, const std::string&) { return result; });
    EXPECT_EQ(loader.Load(path, ""), 0);
    EXPECT_EQ(MultiThreadLoader::GetStatus(path), 0);
    result = 2;
    EXPECT_EQ(loader.Load(path, ""), 2);
    result = 1;
    EXPECT_EQ(loader.Load(path, ""), 2);
    EXPECT_EQ(loader.mCalls.load(), 2);
    EXPECT_EQ(MultiThreadLoader::GetStatus(UniquePath("never.xml")), 0);
}

// A throwing load routine is logged once and stored as failed.
class MultiThreadLoaderErrors : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string config = WriteTextFile(mFolder / "log.conf", "OutputFile " + (mFolder / "out.txt") + "\n");
        testing::internal::CaptureStdout();
        Quorvel::CLog::AttachClient([&] { return config; });
        testing::internal::GetCapturedStdout();
        Quorvel::CLog::Instance()->SetOutput(&mSink);
    }
    void TearDown() override
    {
        Quorvel::CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        Quorvel::CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    TempFolder mFolder;
    CollectingOutput mSink;
};

TEST_F(MultiThreadLoaderErrors, ThrowingRoutineFailsTheLoadOnceAndForAll)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        std::string logged;
    };
    const Case cases[] = {
        {"standard.xml", [] { throw std::runtime_error("bad attribute"); }, " : bad attribute"},
        {"other.xml", [] { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        const std::string path = UniquePath(c.name);
        ScriptedLoader loader([&](const std::string&, const std::string&) -> int {
            c.thrower();
            return 1;
        });
        const std::size_t before = mSink.Lines().size();
        EXPECT_EQ(loader.Load(path, ""), 2);
        EXPECT_EQ(loader.Load(path, ""), 2);
        EXPECT_EQ(loader.mCalls.load(), 1);
        const auto lines = mSink.Lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_TRUE(lines.back().ends_with("| description | error   | [XML] Error on parse file " + path + c.logged + "\n"))
            << lines.back();
    }
}

// Callers waiting for a path that is being loaded must not block the load routine when it
// loads another path (a description that includes another one).
TEST(MultiThreadLoader, WaitingCallersDoNotBlockNestedLoads)
{
    const std::string outer = UniquePath("outer.xml");
    const std::string inner = UniquePath("inner.xml");
    std::atomic<bool> started{false};
    ScriptedLoader innerLoader([](const std::string&, const std::string&) { return 1; });
    ScriptedLoader outerLoader([&](const std::string&, const std::string&) {
        started.store(true);
        std::this_thread::sleep_for(50ms); // the callers below are waiting by now
        return innerLoader.Load(inner, "") == 1 ? 1 : 2;
    });
    std::thread loading([&] { outerLoader.Load(outer, ""); });
    while (!started.load())
        std::this_thread::yield();
    int secondStatus = 0;
    std::thread secondCaller([&] {
        ScriptedLoader other([](const std::string&, const std::string&) { return 2; });
        secondStatus = other.Load(outer, "");
    });
    EXPECT_EQ(MultiThreadLoader::GetStatus(outer), 1);
    secondCaller.join();
    loading.join();
    EXPECT_EQ(secondStatus, 1);
    EXPECT_EQ(MultiThreadLoader::GetStatus(inner), 1);
}

} // namespace
