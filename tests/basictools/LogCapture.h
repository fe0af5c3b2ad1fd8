#pragma once

#include "basictools/CLog.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::test {

// Switches the process's log on (every category at debug) for the scope's length and keeps
// the lines it writes; the console copy is captured so it does not clutter the test output.
class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        const std::string path = mFolder.WriteFile("log.conf", "LogInRelease 1\nLogOutputColors 0\n"
                                                               "description debug\ncommon debug\n");
        testing::internal::CaptureStdout();
        CLog::AttachClient([path] { return path; });
        CLog::Instance()->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    // Lines containing `text`.
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    TemporaryFolder mFolder;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Quorvel::test
