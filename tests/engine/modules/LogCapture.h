#pragma once

#include "basictools/LogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::engine::test {

// Turns the engine's log on for one test (written to a temporary file) and collects its lines.
class LogCapture
{
public:
    LogCapture()
    {
        const std::string config =
            LogTestSupport::WriteTextFile(mFolder / "log.conf", "OutputFile " + (mFolder / "out.txt") + "\n");
        testing::internal::CaptureStdout();
        CLog::AttachClient([config] { return config; });
        testing::internal::GetCapturedStdout();
        CLog::Instance()->SetOutput(&mSink);
    }
    ~LogCapture()
    {
        CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const { return mSink.Lines(); }

private:
    LogTestSupport::TempFolder mFolder;
    LogTestSupport::CollectingOutput mSink;
};

} // namespace Quorvel::engine::test
