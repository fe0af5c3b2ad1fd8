// The factory bank: its JSON source checks what would make a broken bank, the generated files
// read back as the presets the source describes, the featured list names one of them, and each
// preset, played through the real engine as the plug-in would set it, sounds at a usable level.
#include "tools/presetbank/FactoryBank.h"

#include "tools/EngineValuesTestSupport.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "support/TempFolder.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "engine/dsp/ModuleParam.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <fstream>
#include <map>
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

// Plays `events` through one fresh engine instance per setting, a few at once (most of each
// render's time is spent waiting for its samples to load); an error leaves its render empty.
std::vector<std::vector<std::vector<float>>> RenderEach(const std::vector<EngineSettings>& settings,
                                                        const std::vector<tools::TimedMidiEvent>& events,
                                                        double seconds)
{
    tools::EngineLibrary library(HARLOWE_ENGINE_LIBRARY_PATH);
    std::vector<std::vector<std::vector<float>>> renders(settings.size());
    std::vector<std::string> errors(settings.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k = next++; k < settings.size(); k = next++)
        {
            try
            {
                tools::EngineInstance engine(library, 48000.0f);
                for (const auto& [name, value] : settings[k])
                    engine.SetParameter(name, value);
                if (!engine.WaitUntilLoaded(std::chrono::seconds(120)))
                    throw std::runtime_error("samples still loading");
                tools::EngineRenderSettings render;
                render.frames = static_cast<std::size_t>(seconds * 48000.0);
                renders[k] = tools::RenderThroughEngine(engine, events, render);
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
    for (size_t k = 0; k < settings.size(); ++k)
        EXPECT_EQ(errors[k], "") << "render " << k;
    return renders;
}

std::map<std::string, float> PresetValues(const FactoryBank& bank, const std::string& name)
{
    for (const PresetData& preset : bank.mPresets)
        if (preset.mId.mName == name)
            return preset.mParameters;
    ADD_FAILURE() << "no preset " << name;
    return {};
}

TEST(FactoryBankLevel, EveryPresetPlaysTheDemoBetweenMinusSixAndMinusOneDbfs)
{
    LoaderLogCapture log;
    const std::vector<PresetData> presets = SourceBank().mPresets;
    std::vector<std::map<std::string, float>> values;
    for (const PresetData& preset : presets)
        values.push_back(preset.mParameters);
    const auto events = tools::DemoPhrase();
    const auto renders = RenderEach(ToEngineSettings(values, true), events, events.back().seconds + 1.5);
    for (size_t k = 0; k < presets.size(); ++k)
    {
        SCOPED_TRACE(presets[k].mId.mName);
        ASSERT_FALSE(renders[k].empty());
        const double peak = PeakDbfs(renders[k]);
        EXPECT_GE(peak, -6.0);
        EXPECT_LE(peak, -1.0);
    }
}

// ---- the tremolo heard through the whole instrument -------------------------------------------

// Level of a held note in 5 ms windows, in dB.
std::vector<double> LevelDb(const std::vector<float>& x)
{
    constexpr size_t kWindow = 240;
    std::vector<double> level;
    for (size_t i = 0; i + kWindow <= x.size(); i += kWindow)
    {
        double sum = 0.0;
        for (size_t j = i; j < i + kWindow; ++j)
            sum += double(x[j]) * x[j];
        level.push_back(10.0 * std::log10(sum / kWindow + 1e-20));
    }
    return level;
}

// How the tremolo moves one channel: its level against the same note played dry, from 0.5 s to
// 3.5 s (the note's own decay cancels out), as the swing in dB (2nd to 98th percentile), the
// rate in hertz (upward crossings of the mean) and the movement itself.
struct Pulsing
{
    double swingDb = 0.0;
    double rateHz = 0.0;
    std::vector<double> movement;
};

Pulsing MeasurePulsing(const std::vector<float>& tremolo, const std::vector<float>& dry)
{
    const auto a = LevelDb(tremolo), b = LevelDb(dry);
    constexpr size_t kFrom = 100, kTo = 700; // 5 ms windows
    Pulsing p;
    for (size_t i = kFrom; i < kTo && i < a.size() && i < b.size(); ++i)
        p.movement.push_back(a[i] - b[i]);
    if (p.movement.size() < 2)
        return p;
    double mean = 0.0;
    for (double v : p.movement)
        mean += v;
    mean /= double(p.movement.size());
    for (double& v : p.movement)
        v -= mean;
    std::vector<double> sorted = p.movement;
    std::sort(sorted.begin(), sorted.end());
    p.swingDb = sorted[sorted.size() * 98 / 100] - sorted[sorted.size() * 2 / 100];
    // Crossings with a little hysteresis, so that a wobble at the mean counts once.
    int crossings = 0;
    bool low = p.movement[0] < 0.0;
    for (double v : p.movement)
        if (low && v > 0.25)
            ++crossings, low = false;
        else if (!low && v < -0.25)
            low = true;
    p.rateHz = crossings / (double(p.movement.size()) * 0.005);
    return p;
}

double Correlation(const std::vector<double>& x, const std::vector<double>& y)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
    return xy / std::sqrt(xx * yy + 1e-30);
}

// The tremolo presets, and the dry opening preset with the tremolo at full depth at a slow, a
// middle and a fast rate, against the dry opening preset: a clear pulsing at the set rate, the
// two sides moving against each other (the right one runs 0.4485 of a cycle ahead).
TEST(FactoryBankTremolo, PulsesClearlyAtTheSetRateWithTheSidesApart)
{
    LoaderLogCapture log;
    const FactoryBank bank = SourceBank();
    const auto dry = PresetValues(bank, "Studio Clean");
    auto fullDepth = [&](float rate) {
        auto values = dry;
        values["TremoloOnOff"] = 1.0f;
        values["TremoloDepth"] = 1.0f;
        values["Tremolo Speed Unsynced"] = rate;
        return values;
    };
    // Exponential taper from 0.945 to 11.05 Hz with shape 5.5, as the rate knob shows it.
    auto hertz = [](float normalized) {
        dsp::ModuleParam rate = dsp::ModuleParam::WithMapping("rate", 4, false, 0.945f, 11.05f, 5.5f, 0.5f);
        rate.SetNormalizedValue(normalized);
        return double(rate.GetPlainValue());
    };
    struct Row
    {
        std::string what;
        std::map<std::string, float> values;
        double minimumSwingDb;
    };
    const std::vector<Row> rows = {
        {"Gentle Tremolo", PresetValues(bank, "Gentle Tremolo"), 2.5},
        {"Deep Tremolo", PresetValues(bank, "Deep Tremolo"), 5.0},
        {"full depth, slow", fullDepth(0.2f), 5.0},
        {"full depth, middle", fullDepth(0.5f), 5.0},
        {"full depth, fast", fullDepth(0.8f), 5.0},
    };
    std::vector<std::map<std::string, float>> values{dry};
    for (const Row& row : rows)
        values.push_back(row.values);
    const std::vector<tools::TimedMidiEvent> heldC4 = {{0.0, 0x90, 60, 100}, {3.8, 0x80, 60, 0}};
    const auto renders = RenderEach(ToEngineSettings(values, true), heldC4, 4.0);
    ASSERT_EQ(renders[0].size(), 2u);
    for (size_t k = 0; k < rows.size(); ++k)
    {
        SCOPED_TRACE(rows[k].what);
        ASSERT_EQ(renders[k + 1].size(), 2u);
        const Pulsing left = MeasurePulsing(renders[k + 1][0], renders[0][0]);
        const Pulsing right = MeasurePulsing(renders[k + 1][1], renders[0][1]);
        const double expectedHz = hertz(rows[k].values.at("Tremolo Speed Unsynced"));
        for (const Pulsing* side : {&left, &right})
        {
            EXPECT_GE(side->swingDb, rows[k].minimumSwingDb);
            // Three seconds hold a whole number of cycles give or take one.
            EXPECT_NEAR(side->rateHz, expectedHz, 0.1 * expectedHz + 0.34);
        }
        EXPECT_LT(Correlation(left.movement, right.movement), -0.5) << "the sides move against each other";
    }
}

#endif

} // namespace
} // namespace Quorvel::test
