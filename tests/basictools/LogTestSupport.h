#pragma once

#include "basictools/CLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace LogTestSupport {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "harlowe-log-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = made;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline std::string WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Collects the lines handed to the log's sink.
class CollectingOutput : public Quorvel::CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Turns the log on for the scope's length, written to a file in a temporary folder with
// `extraConfig` added to its configuration, and collects the lines its sink receives; the console
// copy is swallowed.
class ScopedLog
{
public:
    explicit ScopedLog(const std::string& extraConfig = "")
    {
        const std::string config =
            WriteTextFile(mFolder / "log.conf", "OutputFile " + (mFolder / "out.txt") + "\n" + extraConfig);
        testing::internal::CaptureStdout();
        Quorvel::CLog::AttachClient([config] { return config; });
        testing::internal::GetCapturedStdout();
        Quorvel::CLog::Instance()->SetOutput(&mSink);
    }
    ~ScopedLog()
    {
        Quorvel::CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        Quorvel::CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    std::vector<std::string> Lines() const { return mSink.Lines(); }

private:
    TempFolder mFolder;
    CollectingOutput mSink;
};

} // namespace LogTestSupport
