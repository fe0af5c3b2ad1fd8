#pragma once

#include "basictools/CLog.h"
#include "jucequorvellib/src/Midi/IMidiAssignmentManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::test {

// Records the notifications of a manager as short texts.
class RecordingListener : public JuceQuorvelLib::MidiConfigManager::IListener
{
public:
    void OnMidiConfigChanged() override { mEvents.push_back("config"); }
    void OnParamSelectedForAssignment(int paramId, bool) override { mEvents.push_back("selected " + std::to_string(paramId)); }
    void OnMidiAssignmentChanged(int paramId, int number, int channel, bool fallback, float, float) override
    {
        mEvents.push_back("assigned " + std::to_string(paramId) + " cc" + std::to_string(number) + " ch" +
                          std::to_string(channel) + (fallback ? " fallback" : ""));
    }
    void OnMidiRangeChanged(int number, int channel, bool, float, float) override
    {
        mEvents.push_back("range cc" + std::to_string(number) + " ch" + std::to_string(channel));
    }
    void OnMidiRelativeChanged(int number, bool) override { mEvents.push_back("relative cc" + std::to_string(number)); }
    void OnMidiConfigNotice() override {}
    void OnFallbackMidiConfigChanged() override { mEvents.push_back("fallback"); }

    std::vector<std::string> mEvents;
};

// Switches the log on (into a file, so failures stay readable) for the scope's length and keeps
// the lines it writes.
class MidiLogCapture : public CLog::Output
{
public:
    // `extraConfig` adds lines to the log configuration ("internal except" turns assertions
    // into exceptions).
    explicit MidiLogCapture(const std::string& extraConfig = "internal error\n")
    {
        const std::string log = (mFolder.Path() / "log.txt").string();
        const std::string conf = mFolder
                                     .WriteText("log.conf", "OutputFile " + log +
                                                                "\nLogInRelease 1\nLogOutputColors 0\nmidi debug\n"
                                                                "description debug\nparameters debug\n" + extraConfig)
                                     .string();
        CLog::AttachClient([conf] { return conf; });
        CLog::Instance()->SetOutput(this);
    }
    ~MidiLogCapture() override
    {
        CLog::Instance()->SetOutput(nullptr);
        CLog::DetachClient();
    }
    MidiLogCapture(const MidiLogCapture&) = delete;
    MidiLogCapture& operator=(const MidiLogCapture&) = delete;

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Matching(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    bool Contains(const std::string& text) const { return !Matching(text).empty(); }

    // Lines at warning level or above.
    std::vector<std::string> Problems() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
            if (line.find("| warning |") != std::string::npos || line.find("| error   |") != std::string::npos ||
                line.find("| except  |") != std::string::npos)
                found.push_back(line);
        return found;
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string text;
        for (const auto& line : mLines)
            text += line;
        return text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    TempFolder mFolder{"harlowe_midi_log_"};
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// A manager whose host-facing answers do not matter to these tests.
class TestMidiManager : public JuceQuorvelLib::IMidiAssignmentManager
{
public:
    using IMidiAssignmentManager::IMidiAssignmentManager;

    bool IsChannelPressureController(int) const override { return false; }
    bool IsPitchBendController(int) const override { return false; }
    bool IsProgramChangeController(int, int) const override { return false; }
    bool IsMidiAssignModeOn() const override { return false; }
    void SetMidiAssignMode(bool) override {}
    int GetCurrentParamIdSelectedForMidiCCAssignment() const override { return -1; }
    void SetCurrentParamIdSelectedForMidiCCAssignment(int, bool) override {}
    int GetMidiAssignParamId() const override { return -1; }
    int GetMidiAssignmentChangedValue() const override { return -1; }
    std::string GetParamName(int) const override { return {}; }
};

// A product folder in a temporary folder: "<root>/resources/", "<root>/tmp/" and a shared
// folder, with the manager's file locations pointing there.
class MidiFolders
{
public:
    MidiFolders()
    {
        std::filesystem::create_directories(Resources());
        std::filesystem::create_directories(Tmp());
    }

    std::filesystem::path Root() const { return mFolder.Path(); }
    std::filesystem::path Resources() const { return mFolder.Path() / "resources"; }
    std::filesystem::path Tmp() const { return mFolder.Path() / "tmp"; }
    std::filesystem::path Shared() const { return mFolder.Path() / "Shared"; }

    std::string Write(const std::string& relative, const std::string& text) const
    {
        return mFolder.WriteText(relative, text).string();
    }

    JuceQuorvelLib::MidiConfigLocations Locations(bool withShared = true) const
    {
        JuceQuorvelLib::MidiConfigLocations locations;
        const std::string resources = Resources().string() + "/";
        const std::string shared = withShared ? Shared().string() : std::string();
        locations.mResourcesFolder = [resources] { return resources; };
        locations.mSharedFolder = [shared] { return shared; };
        locations.mSharedControllerFileName = "Harlowe.xml";
        return locations;
    }

private:
    TempFolder mFolder{"harlowe_midi_"};
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A configuration file around `body`.
inline std::string ConfigFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n";
}

} // namespace Quorvel::test
