// The MIDI configuration files shipped in data/resources load cleanly.
#include "MidiTestSupport.h"

#include "basictools/xml/XmlDocument.h"

#include <map>
#include <memory>
#include <set>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;

const std::string kResources = std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/";

JuceQuorvelLib::MidiConfigLocations ShippedLocations()
{
    JuceQuorvelLib::MidiConfigLocations locations;
    locations.mResourcesFolder = [] { return kResources; };
    locations.mSharedFolder = [] { return std::string(); };
    locations.mSharedControllerFileName = "Harlowe.xml";
    return locations;
}

// Slot 0's host parameters are numbered in the order of the parameter description.
ParamNameResolver HostParameterResolver()
{
    auto ids = std::make_shared<std::map<std::string, std::uint32_t>>();
    const auto document = XmlDocument::FromFile(kResources + "Harlowe.xml", false);
    EXPECT_TRUE(document);
    std::uint32_t next = 0;
    for (auto* param = document->Root()->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
        ids->emplace(param->first_attribute("name")->value(), next++);
    return [ids](const std::string& name) {
        const auto it = ids->find(name);
        return it == ids->end() ? 0xFFFFFFFFu : it->second;
    };
}

TEST(AuthoredConfigFiles, TheFactoryConfigurationsLoadWithoutAMessage)
{
    TestMidiManager manager(ShippedLocations());
    MidiLogCapture log;
    ASSERT_TRUE(manager.LoadMIDIConfigs(manager.GetFactoryMidiConfigsPath(), true));
    EXPECT_TRUE(log.Problems().empty()) << log.All();
    EXPECT_EQ(manager.GetMidiConfigNames(true), (std::vector<std::string>{"Generic", "Pellix 3", "Tonnard", "Empty"}));

    // The controller keyboard's performance page: eight knobs on channel 0, eight parameters.
    const MidiAssignmentConfig& pellix = manager.GetMidiConfig({"Pellix 3", true});
    std::set<int> parameters;
    for (int number : {74, 71, 76, 77, 93, 18, 19, 16}) {
        const MidiCCAssignment* cc = pellix.FindCC(number, 0);
        ASSERT_NE(cc, nullptr) << "CC " << number;
        EXPECT_GE(cc->mParamId, 0);
        parameters.insert(cc->mParamId);
    }
    EXPECT_EQ(parameters.size(), 8u);
    EXPECT_EQ(pellix.mCCs.size(), 8u);
}

TEST(AuthoredConfigFiles, TheControllerLayoutsLoadWithoutAMessageAndHaveEditableEntries)
{
    TestMidiManager manager(ShippedLocations());
    MidiLogCapture log;
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(kResources + "controllers/controllers.prefmidi.xml",
                                                HostParameterResolver(), false));
    EXPECT_TRUE(log.Problems().empty()) << log.All();
    ASSERT_FALSE(manager.GetFallbackMidiConfigs().empty());
    int editable = 0;
    for (const auto& config : manager.GetFallbackMidiConfigs()) {
        EXPECT_TRUE(config.mFactory);
        EXPECT_FALSE(config.mCCs.empty()) << config.GetName();
        for (const auto& [key, cc] : config.mCCs)
            editable += cc.mEditable ? 1 : 0;
        // Every layout is named after a controller model the manager knows.
        EXPECT_NE(manager.GetControllerNameIndex(config.GetName()), 0) << config.GetName();
    }
    EXPECT_GT(editable, 0);

    // The fallback form of the user's file keeps the editable entries and merges back.
    MidiFolders folders;
    manager.SetCurrentFallbackMidiConfigName("Generic 9 Knobs");
    manager.SetMIDICCAssigned(7, 21, 0, true, true);
    const std::string user = (folders.Tmp() / "controllers.prefmidi.xml").string();
    ASSERT_TRUE(manager.SaveMIDIConfigs(user, true));
    TestMidiManager again(ShippedLocations());
    again.LoadFallbackMIDIConfigs(kResources + "controllers/controllers.prefmidi.xml", HostParameterResolver(), false);
    again.SetCurrentFallbackMidiConfigName("Generic 9 Knobs");
    ASSERT_TRUE(again.LoadFallbackMIDIConfigs(user, {}, true));
    EXPECT_EQ(again.FindAssignment(21, 0, true).mParamId, 7);
    EXPECT_TRUE(log.Problems().empty()) << log.All();
}

} // namespace
} // namespace Quorvel::test
