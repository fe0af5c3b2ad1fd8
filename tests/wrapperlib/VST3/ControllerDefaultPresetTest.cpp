// The preset a fresh instance opens with, and which preset each bank's default is.
#include "ControllerTestSupport.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"

#include <map>
#include <optional>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

struct DefaultPresetCase
{
    const char* mName;
    // Featured list written under the presets folder; none when null.
    const char* mFeatured;
    // Files under the working copy's folder (presets in "preset/..."), each with its Volume;
    // a negative Volume writes a file that is no preset.
    std::map<std::string, float> mFiles;
    const char* mBank;
    // The Volume of the record read; none when no default is found.
    std::optional<float> mVolume;
};

class ControllerDefaultPreset : public ControllerTest, public ::testing::WithParamInterface<DefaultPresetCase>
{
protected:
    void WritePresets(const DefaultPresetCase& c)
    {
        if (c.mFeatured != nullptr)
            mFolder.WriteText("preset/Harlowe/presets.featured.xml",
                              std::string("<?xml version=\"1.0\"?>\n<rootnode>\n") + c.mFeatured + "</rootnode>\n");
        for (const auto& [relative, volume] : c.mFiles)
        {
            if (volume < 0.0f)
            {
                mFolder.WriteText(relative, "22 serialization::archive 10 0 7 broken");
                continue;
            }
            JuceQuorvelLib::PresetData preset;
            preset.mId.mName = relative;
            preset.mParameters["Volume"] = volume;
            std::ostringstream text;
            JuceQuorvelLib::SavePresetArchive(text, preset);
            mFolder.WriteText(relative, text.str());
        }
    }
};

const char* const kFeatured = "  <item path=\"Harlowe\"/>\n"
                              "  <item path=\"Other/Factory/Factory/A\"/>\n"
                              "  <item path=\"Harlowe/Factory/Stereo/S\"/>\n"
                              "  <item path=\"Harlowe/Factory/Factory/B\"/>\n";

TEST_P(ControllerDefaultPreset, ReadsTheDefaultOfTheBank)
{
    const DefaultPresetCase& c = GetParam();
    WritePresets(c);
    auto controller = Make(SmallDescription());
    const bool found = controller->InitDefaultPreset(c.mBank);
    EXPECT_EQ(found, c.mVolume.has_value());
    const auto& parameters = controller->GetDefaultPresetData().mParameters;
    if (c.mVolume)
        EXPECT_EQ(parameters.at("Volume"), *c.mVolume);
    else
        EXPECT_TRUE(parameters.empty()) << "a default that did not read was kept";
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ControllerDefaultPreset,
    ::testing::Values(
        DefaultPresetCase{"FirstMatchingFeaturedItem", kFeatured,
                          {{"preset/Harlowe/Factory/Factory/A", 0.2f}, {"preset/Harlowe/Factory/Factory/B", 0.3f},
                           {"preset/Harlowe/Factory/Stereo/S", 0.4f}},
                          "", 0.4f},
        DefaultPresetCase{"FeaturedItemOfTheBank", kFeatured,
                          {{"preset/Harlowe/Factory/Factory/A", 0.2f}, {"preset/Harlowe/Factory/Factory/B", 0.3f},
                           {"preset/Harlowe/Factory/Stereo/S", 0.4f}},
                          "Factory", 0.3f},
        DefaultPresetCase{"OpeningPresetWins", kFeatured,
                          {{"tmp/defaultpreset.pref", 0.6f}, {"preset/Harlowe/Factory/Factory/B", 0.3f}}, "", 0.6f},
        DefaultPresetCase{"FactoryFolderFirstByNameWithoutMatch", "  <item path=\"Harlowe/Factory/Factory/B\"/>\n",
                          {{"preset/Harlowe/Factory/Mono/.A", 0.9f}, {"preset/Harlowe/Factory/Mono/C", 0.7f},
                           {"preset/Harlowe/Factory/Mono/D", 0.8f}, {"preset/Harlowe/Factory/Mono/Bsub/x", 0.9f}},
                          "Mono", 0.7f},
        DefaultPresetCase{"NoFeaturedListSearchesNoFolder", nullptr,
                          {{"preset/Harlowe/Factory/Factory/A", 0.2f}}, "", std::nullopt},
        DefaultPresetCase{"BrokenPresetLeavesTheRecordEmpty", "  <item path=\"Harlowe/Factory/Factory/A\"/>\n",
                          {{"preset/Harlowe/Factory/Factory/A", -1.0f}}, "", std::nullopt},
        DefaultPresetCase{"MissingPreset", "  <item path=\"Harlowe/Factory/Factory/Gone\"/>\n", {}, "",
                          std::nullopt}),
    [](const ::testing::TestParamInfo<DefaultPresetCase>& info) { return std::string(info.param.mName); });

TEST_F(ControllerTest, AFreshInstanceOpensWithTheFeaturedPreset)
{
    JuceQuorvelLib::PresetData preset;
    preset.mParameters["Volume"] = 0.3f;
    preset.mParameters["Mode"] = 1.0f;
    std::ostringstream text;
    JuceQuorvelLib::SavePresetArchive(text, preset);
    mFolder.WriteText("preset/Harlowe/Factory/Factory/Featured", text.str());
    mFolder.WriteText("preset/Harlowe/presets.featured.xml",
                      "<rootnode><item path=\"Harlowe/Factory/Factory/Featured\"/></rootnode>");

    auto controller = Make(SmallDescription());
    const std::uint32_t instrument = controller->GetInstrumentId();
    EXPECT_EQ(controller->GetParamFloatValue(InstrumentParamDescArray::FindParamIdByName(instrument, "Volume").value()),
              0.3f);
    EXPECT_EQ(controller->GetParamFloatValue(InstrumentParamDescArray::FindParamIdByName(instrument, "Mode").value()),
              1.0f);
    Finish(controller);
}

TEST_F(ControllerTest, AMonoSetUpAppliesTheMonoDefault)
{
    JuceQuorvelLib::PresetData preset;
    preset.mParameters["Volume"] = 0.45f;
    std::ostringstream text;
    JuceQuorvelLib::SavePresetArchive(text, preset);
    mFolder.WriteText("preset/Harlowe/Factory/Mono/M", text.str());
    mFolder.WriteText("preset/Harlowe/presets.featured.xml",
                      "<rootnode><item path=\"Harlowe/Factory/Mono/M\"/></rootnode>");

    auto controller = Make(SmallDescription());
    const std::uint32_t volume =
        InstrumentParamDescArray::FindParamIdByName(controller->GetInstrumentId(), "Volume").value();
    RunOnMessageThread([&] {
        ParamValue v(0.1f);
        controller->SetParamValue(BaseController::kSourceController, volume, v);
        EXPECT_TRUE(controller->LoadMonoStereoDefaultPreset(ParamValue(1.0f)));
    });
    EXPECT_EQ(controller->GetParamFloatValue(volume), 0.45f);
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
