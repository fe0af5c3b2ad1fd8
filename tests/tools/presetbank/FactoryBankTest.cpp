// The factory bank: its JSON source checks what would make a broken bank, the generated files
// read back as the presets the source describes, the featured list names one of them, and each
// preset, played through the real engine as the plug-in would set it, sounds at a usable level.
#include "tools/presetbank/FactoryBank.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "support/TempFolder.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

namespace Quorvel::test {
namespace {

namespace fs = std::filesystem;
using JuceQuorvelLib::PresetData;
using tools::FactoryBank;

const fs::path kRoot = HARLOWE_SOURCE_ROOT;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FactoryBank SourceBank() { return tools::LoadFactoryBank(kRoot / "data/FactoryBank.json"); }

// ---- the source's checks --------------------------------------------------------------------

struct SourceFault
{
    const char* mLabel;
    std::string mJson;
    const char* mMessage;
};

void PrintTo(const SourceFault& c, std::ostream* out) { *out << c.mLabel; }


std::string Bank(const std::string& presets, const std::string& featured = "A")
{
    return R"({"instrument": 92, "instrumentName": "Harlowe", "bank": "Factory", "version": "1.0.5.6366",
               "soundDesigner": "Team", "type": "Electric Piano", "featured": ")" +
           featured + R"(", "presets": [)" + presets + "]}";
}

class FactoryBankSource : public ::testing::TestWithParam<SourceFault>
{
};

TEST_P(FactoryBankSource, RefusesWhatWouldMakeABrokenBank)
{
    try
    {
        tools::ParseFactoryBank(GetParam().mJson);
        FAIL() << "accepted";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find(GetParam().mMessage), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FactoryBankSource,
    ::testing::Values(SourceFault{"NotJson", "{", "not JSON"},
                      SourceFault{"ValueAboveOne", Bank(R"({"name": "A", "parameters": {"MicsVolume": 1.5}})"),
                                  "normalized value"},
                      SourceFault{"ValueNotANumber", Bank(R"({"name": "A", "parameters": {"MicsVolume": "x"}})"),
                                  "must be a number"},
                      SourceFault{"NameTwice", Bank(R"({"name": "A"}, {"name": "A"})"), "used twice"},
                      SourceFault{"NameLeavesFolder", Bank(R"({"name": "../A"})", "../A"), "not usable"},
                      SourceFault{"FeaturedMissing", Bank(R"({"name": "A"})", "B"), "featured"},
                      SourceFault{"NoPresets", Bank(""), "non-empty list"}),
    [](const ::testing::TestParamInfo<SourceFault>& info) { return std::string(info.param.mLabel); });

// ---- the generated files ----------------------------------------------------------------------

TEST(FactoryBankFiles, ReadBackAsTheSourceDescribes)
{
    TempFolder folder;
    FactoryBank bank = SourceBank();
    const FactoryBank source = bank;
    ASSERT_GE(bank.mPresets.size(), 10u);
    ASSERT_TRUE(tools::WriteFactoryBank(bank, folder.Path()));

    for (const PresetData& expected : source.mPresets)
    {
        SCOPED_TRACE(expected.mId.mName);
        const fs::path file = folder.Path() / "Harlowe/Factory/Factory" / expected.mId.mName;
        PresetData read;
        ASSERT_TRUE(JuceQuorvelLib::ReadPresetFile(file, read, JuceQuorvelLib::kPostLoadFixUp));
        EXPECT_EQ(read.mId.mName, expected.mId.mName);
        EXPECT_EQ(read.mId.mPackName, "Factory");
        EXPECT_EQ(read.mId.mInstrumentId, JuceQuorvelLib::kHarloweInstrumentId);
        EXPECT_TRUE(read.mId.mIsFactory);
        EXPECT_EQ(read.mId.mVersion, "1.0.5.6366");
        EXPECT_EQ(read.mParameters.size(), expected.mParameters.size());
        for (const auto& [name, value] : expected.mParameters)
        {
            ASSERT_EQ(read.mParameters.count(name), 1u) << name;
            EXPECT_NEAR(read.mParameters.at(name), value, 1e-6f) << name;
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name;
        }
    }

    // The featured list names a preset that exists, in the form the default-preset search reads.
    const std::string featured = ReadText(folder.Path() / "Harlowe/presets.featured.xml");
    std::smatch item;
    ASSERT_TRUE(std::regex_search(featured, item, std::regex("<rootnode>\\s*<item path=\"([^\"]+)\"/>"))) << featured;
    EXPECT_EQ(item[1].str().rfind("Harlowe/Factory/Factory/", 0), 0u) << item[1];
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / item[1].str())) << item[1];
}

TEST(FactoryBankFiles, ARenamedPresetLeavesNoStaleCopy)
{
    TempFolder folder;
    FactoryBank bank = SourceBank();
    ASSERT_TRUE(tools::WriteFactoryBank(bank, folder.Path()));
    const std::string old = bank.mPresets.back().mId.mName;
    bank.mPresets.back().mId.mName = "Renamed";
    ASSERT_TRUE(tools::WriteFactoryBank(bank, folder.Path()));
    EXPECT_FALSE(fs::exists(folder.Path() / "Harlowe/Factory/Factory" / old));
    EXPECT_TRUE(fs::exists(folder.Path() / "Harlowe/Factory/Factory/Renamed"));
}

TEST(FactoryBankFiles, TheBuildInstalledTheBankInTheWorkingCopy)
{
    const fs::path folder = kRoot / "data/preset/Harlowe";
    ASSERT_TRUE(fs::is_regular_file(folder / "presets.featured.xml"));
    for (const PresetData& preset : SourceBank().mPresets)
        EXPECT_TRUE(fs::is_regular_file(folder / "Factory/Factory" / preset.mId.mName)) << preset.mId.mName;
}

// ---- the level of each preset through the real engine -----------------------------------------

#ifdef HARLOWE_ENGINE_LIBRARY_PATH

double PeakDbfs(const std::vector<std::vector<float>>& channels)
{
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const float v : channel)
            peak = std::max(peak, std::abs(v));
    return 20.0 * std::log10(std::max(peak, 1e-9f));
}

TEST(FactoryBankLevel, EveryPresetPlaysTheDemoBetweenMinusSixAndMinusOneDbfs)
{
    LoaderLogCapture log;
    TempFolder folder;
    WrapperLib::ProcessorDescriptors::Instance()->Clear();
    constexpr std::uint32_t kInstrument = 7900;
    WrapperLib::ContentLoader loader(kInstrument, true, std::vector<std::string>{});
    ASSERT_EQ(loader.Load(folder.WriteText("Harlowe.xml", ReadText(kRoot / "data/resources/Harlowe.xml")).string(),
                          "Reaper"),
              1);
    const auto& descriptors = WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument);

    // The engine's own names and values, as the plug-in sends them.
    const std::vector<PresetData> presets = SourceBank().mPresets;
    std::vector<std::vector<std::pair<std::string, float>>> settings(presets.size());
    for (size_t k = 0; k < presets.size(); ++k)
        for (const auto& [name, value] : presets[k].mParameters)
        {
            const auto id = descriptors.FindParamIdByName(name);
            ASSERT_TRUE(id.has_value()) << name << " is not a parameter of the instrument";
            const auto& descriptor = descriptors.GetDescriptor(*id);
            ASSERT_TRUE(descriptor.IsTransmitted()) << name;
            float engineValue = value;
            ASSERT_TRUE(WrapperLib::PlugInHandler::ScaleParamValueToIProcessor(descriptor, 0, engineValue, value))
                << name;
            settings[k].emplace_back(descriptor.mProcessorParamName, engineValue);
        }

    // One fresh instance per preset; a few at once, since most of each render's time is spent
    // waiting for its samples to load.
    tools::EngineLibrary library(HARLOWE_ENGINE_LIBRARY_PATH);
    const auto events = tools::DemoPhrase();
    std::vector<double> peaks(presets.size(), 0.0);
    std::vector<std::string> errors(presets.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k = next++; k < presets.size(); k = next++)
        {
            try
            {
                tools::EngineInstance engine(library, 48000.0f);
                for (const auto& [name, value] : settings[k])
                    engine.SetParameter(name, value);
                if (!engine.WaitUntilLoaded(std::chrono::seconds(120)))
                    throw std::runtime_error("samples still loading");
                tools::EngineRenderSettings render;
                render.frames = static_cast<std::size_t>((events.back().seconds + 1.5) * 48000.0);
                peaks[k] = PeakDbfs(tools::RenderThroughEngine(engine, events, render));
            }
            catch (const std::exception& e)
            {
                errors[k] = e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker);
    for (auto& thread : threads)
        thread.join();
    for (size_t k = 0; k < presets.size(); ++k)
    {
        SCOPED_TRACE(presets[k].mId.mName);
        EXPECT_EQ(errors[k], "");
        EXPECT_GE(peaks[k], -6.0);
        EXPECT_LE(peaks[k], -1.0);
    }
}

#endif

} // namespace
} // namespace Quorvel::test
