#pragma once

#include "basictools/CLog.h"
#include "basictools/LogCapture.h"
#include "jucequorvellib/src/Midi/BasicMidiAssignmentManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// The shared log capture, with the questions these tests ask of it.
class MidiLogCapture : public LogCapture
{
public:
    bool Contains(const std::string& text) const { return !Matching(text).empty(); }

    // Lines at warning level or above.
    std::vector<std::string> Problems() const
    {
        std::vector<std::string> found;
        for (const char* level : {"| warning |", "| error   |", "| except  |"})
            for (auto& line : Matching(level))
                found.push_back(std::move(line));
        return found;
    }

    std::string All() const
    {
        std::string text;
        for (const auto& line : Matching(""))
            text += line;
        return text;
    }
};

// A manager of its own for each test, its host-facing answers fixed.
using TestMidiManager = JuceQuorvelLib::BasicMidiAssignmentManager;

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
