#include "basictools/ThreadName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <pthread.h>

namespace {

std::string NameOfThreadAfter(const char* bytes, std::size_t length)
{
    std::string name;
    std::thread worker([&] {
        Quorvel::SetCurrentThreadName(bytes, length);
        char buffer[64] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    worker.join();
    return name;
}

struct ThreadNameCase
{
    const char* bytes;
    std::size_t length;
    const char* expected;
};

TEST(ThreadName, NamesTheCallingThreadWithinTheKernelLimit)
{
    const ThreadNameCase cases[] = {
        {"PluginGC", 8, "PluginGC"},
        {"AsyncPresetLoader", 17, "AsyncPresetLoad"}, // 15 bytes kept
        {"AsyncPresetLoader", 5, "Async"},             // only the given length
        {"SFZ WT\0tail", 11, "SFZ WT"},
        {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", 16,
         "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"}, // no half character
        {"abcdefghijklmn\xC3\x84", 16, "abcdefghijklmn"},
        {"abcdefghijklm\xC3\x84z", 16, "abcdefghijklm\xC3\x84"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOfThreadAfter(c.bytes, c.length), c.expected) << c.bytes;
}

TEST(ThreadName, LeavesOtherThreadsAlone)
{
    char before[64] = {};
    ::pthread_getname_np(::pthread_self(), before, sizeof before);
    NameOfThreadAfter("Resource worker", 15);
    char after[64] = {};
    ::pthread_getname_np(::pthread_self(), after, sizeof after);
    EXPECT_STREQ(before, after);
}

} // namespace
