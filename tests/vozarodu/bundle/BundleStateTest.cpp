#include "tools/render/pluginhost/PluginHost.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Quorvel::tools::PluginHost;

// A host saves a project with one instance and opens it into another: the second sounds as the
// first did, every changed parameter at the value the host saw.
TEST(BundleState, AStateSavedByOneInstanceRestoresInASecond)
{
    std::map<std::string, float> saved;
    std::vector<std::uint8_t> state;
    {
        PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512);
        const std::vector<std::string> names = host.ParameterNames();
        ASSERT_GE(names.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
        {
            ASSERT_TRUE(host.SetParameter(names[i], 0.125f * static_cast<float>(i + 1))) << names[i];
        }
        PluginHost::PumpMessages(200);
        for (std::size_t i = 0; i < 6; ++i)
            saved[names[i]] = host.GetParameter(names[i]);
        state = host.GetState();
        ASSERT_FALSE(state.empty());
    }

    PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512);
    int differing = 0;
    for (const auto& [name, value] : saved)
        differing += host.GetParameter(name) != value ? 1 : 0;
    ASSERT_GT(differing, 0) << "a fresh instance already holds every saved value";
    host.SetState(state);
    PluginHost::PumpMessages(200);
    for (const auto& [name, value] : saved)
        EXPECT_FLOAT_EQ(host.GetParameter(name), value) << name;
}

// The factory bank's featured preset is what a fresh instance plays.
TEST(BundleState, AFreshInstanceOpensWithTheFeaturedPreset)
{
    Quorvel::JuceQuorvelLib::PresetData featured;
    ASSERT_TRUE(Quorvel::JuceQuorvelLib::ReadPresetFile(
        std::string(HARLOWE_SOURCE_ROOT) + "/data/preset/Harlowe/Factory/Factory/Studio Clean", featured, 0));
    PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512);
    // Both mixer volumes are 0 by default and full in the featured preset.
    for (const auto& [name, display] : {std::pair<std::string, std::string>{"DirectOutVolume", "Direct Volume"},
                                        {"MicsVolume", "Mics Volume"}})
    {
        ASSERT_EQ(featured.mParameters.count(name), 1u) << name;
        EXPECT_FLOAT_EQ(host.GetParameter(display), featured.mParameters.at(name)) << display;
    }
}
