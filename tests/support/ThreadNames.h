#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace Quorvel::test {

// Threads of this process whose name is `name` (Linux: /proc/self/task/<tid>/comm). A thread
// that has ended is gone from the list once joined.
inline std::size_t ThreadsNamed(const std::string& name)
{
    std::size_t count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name)
            ++count;
    }
    return count;
}

// Waits until `count` threads carry `name`: a new thread names itself after it has started, and
// a loaded machine may start it late (up to ten seconds). Returns the last count seen.
inline std::size_t WaitForThreadsNamed(const std::string& name, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t seen = ThreadsNamed(name);
    while (seen != count && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = ThreadsNamed(name);
    }
    return seen;
}

} // namespace Quorvel::test
