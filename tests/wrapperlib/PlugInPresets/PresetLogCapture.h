#pragma once

// Switches the log on for the scope, with the categories the preset code writes to at every
// level, and keeps each line written.

#include "basictools/CLog.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib::test {

class PresetLogCapture : public CLog::Output
{
public:
    PresetLogCapture()
    {
        const std::string log = (mFolder.Path() / "log.txt").string();
        const std::string conf =
            mFolder
                .WriteText("log.conf", "OutputFile " + log +
                                           "\nLogInRelease 1\nLogOutputColors 0\npreset debug\ninternal debug\n"
                                           "audio_engine debug\nparameters debug\n")
                .string();
        CLog::AttachClient([conf] { return conf; });
        CLog::Instance()->SetOutput(this);
    }
    ~PresetLogCapture() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
    }
    PresetLogCapture(const PresetLogCapture&) = delete;
    PresetLogCapture& operator=(const PresetLogCapture&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    // Lines holding `text`, written at `level` when one is given.
    std::vector<std::string> Matching(const std::string& text, int level = -1) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        const std::string levelName = level >= 0 ? std::string(CLog::LevelName(level)) : std::string();
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos && (levelName.empty() || line.find(levelName) != std::string::npos))
                found.push_back(line);
        return found;
    }
    std::size_t Count(const std::string& text, int level = -1) const { return Matching(text, level).size(); }

private:
    Quorvel::test::TempFolder mFolder{"harlowe_preset_log_"};
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Quorvel::WrapperLib::test
