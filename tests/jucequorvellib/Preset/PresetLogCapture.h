#pragma once

#include "basictools/LogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PresetTestSupport {

// One line of the log, split into its fields. Located messages lose their "PresetData:<line> "
// prefix so that tests compare the function name and the text, never the source line.
struct LogLine
{
    std::string category;
    std::string level;
    std::string message;
};

// Switches the log on for the preset and common categories while it lives and keeps every line.
class PresetLogCapture
{
public:
    // The log writes to a file in a temporary folder rather than to the console, so that test
    // failures reported while the capture lives still reach the output.
    PresetLogCapture()
    {
        const std::string config = LogTestSupport::WriteTextFile(
            mFolder / "log.conf", "OutputFile " + (mFolder / "out.txt") + "\nExtendedFilename 0\nLogOutputColors 0\n"
                                  "preset debug\ncommon debug\nfilesystem debug\n");
        testing::internal::CaptureStdout();
        Quorvel::CLog::AttachClient([config] { return config; });
        testing::internal::GetCapturedStdout();
        Quorvel::CLog::Instance()->SetOutput(&mSink);
    }
    ~PresetLogCapture()
    {
        Quorvel::CLog::Instance()->SetOutput(nullptr);
        testing::internal::CaptureStdout();
        Quorvel::CLog::DetachClient();
        testing::internal::GetCapturedStdout();
    }
    PresetLogCapture(const PresetLogCapture&) = delete;
    PresetLogCapture& operator=(const PresetLogCapture&) = delete;

    std::vector<LogLine> Lines() const
    {
        std::vector<LogLine> lines;
        for (std::string text : mSink.Lines())
        {
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::vector<std::string> fields;
            size_t start = 0;
            for (int i = 0; i < 4; ++i)
            {
                const size_t bar = text.find(" | ", start);
                if (bar == std::string::npos)
                    break;
                fields.push_back(Trim(text.substr(start, bar - start)));
                start = bar + 3;
            }
            if (fields.size() < 4)
                continue;
            lines.push_back({fields[2], fields[3], StripLocation(text.substr(start))});
        }
        return lines;
    }

    // Messages of the category, optionally of one level ("info", "error", ...).
    std::vector<std::string> Messages(const std::string& category = "preset", const std::string& level = {}) const
    {
        std::vector<std::string> messages;
        for (const auto& line : Lines())
        {
            if (line.category == category && (level.empty() || line.level == level))
                messages.push_back(line.message);
        }
        return messages;
    }

    bool Has(const std::string& level, const std::string& message, const std::string& category = "preset") const
    {
        const auto messages = Messages(category, level);
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // Messages of the category that begin with the text.
    size_t CountStartingWith(const std::string& text, const std::string& category = "preset") const
    {
        const auto messages = Messages(category);
        return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                                 [&](const std::string& m) { return m.rfind(text, 0) == 0; }));
    }

private:
    static std::string Trim(std::string text)
    {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        const size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first);
    }

    static std::string StripLocation(const std::string& message)
    {
        static const std::string kSource = "PresetData:";
        if (message.rfind(kSource, 0) != 0)
            return message;
        size_t at = kSource.size();
        while (at < message.size() && message[at] >= '0' && message[at] <= '9')
            ++at;
        if (at < message.size() && message[at] == ' ')
            ++at;
        return message.substr(at);
    }

    LogTestSupport::TempFolder mFolder;
    LogTestSupport::CollectingOutput mSink;
};

} // namespace PresetTestSupport
