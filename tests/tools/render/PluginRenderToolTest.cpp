// harlowe-render --plugin: the bundle played as a VST 3 host plays it, against the engine library
// played directly with the same values; presets in and out.

#include "ToolRunSupport.h"
#include "tools/EngineValuesTestSupport.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "support/SpectrumAnalysis.h"
#include "support/TempFolder.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"
#include "tools/render/RenderCommand.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"
#include "wrapperlib/src/HostProcessing/HostDetection.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(HARLOWE_ENGINE_LIBRARY_PATH) && defined(HARLOWE_BUNDLE_DIR)

namespace {

namespace fs = std::filesystem;
using Quorvel::test::ReadWav;
using Quorvel::test::Wav;
using Result = Quorvel::test::ToolResult;

const std::string kBundle = HARLOWE_BUNDLE_DIR;

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

Result RunRender(const std::string& arguments, const fs::path& folder)
{
    return Quorvel::test::RunTool("harlowe-render", arguments, folder);
}

// The engine's names and values of every parameter a plug-in state holds, as the plug-in sends
// them to the engine.
Quorvel::test::EngineSettings EngineValuesOfState(const fs::path& stateFile)
{
    Quorvel::test::LoaderLogCapture log;
    Quorvel::JuceQuorvelLib::PresetData state;
    EXPECT_TRUE(Quorvel::JuceQuorvelLib::ReadPresetFile(stateFile, state, 0)) << stateFile;
    return Quorvel::test::ToEngineSettings({state.mParameters}, false).at(0);
}

std::vector<std::vector<float>> RenderDemoDirectly(const std::vector<std::pair<std::string, float>>& values,
                                                   std::size_t frames)
{
    using namespace Quorvel::tools;
    EngineLibrary library(HARLOWE_ENGINE_LIBRARY_PATH);
    EngineInstance engine(library, 48000.0f);
    for (const auto& [name, value] : values)
        if (engine.FindParameter(name) != nullptr && !engine.FindParameter(name)->isData)
            engine.SetParameter(name, value);
    EXPECT_TRUE(engine.WaitUntilLoaded(std::chrono::seconds(120)));
    EngineRenderSettings settings;
    settings.frames = frames;
    return RenderThroughEngine(engine, DemoPhrase(), settings);
}

// The strongest partial between 100 Hz and 1 kHz over the first chord.
double StrongestPartial(const std::vector<float>& x)
{
    const Quorvel::test::Spectrum spectrum(std::vector<float>(x.begin(), x.begin() + 32768), 48000.0);
    double best = 0.0, bestMagnitude = 0.0;
    for (double f = 100.0; f < 1000.0; f += spectrum.BinWidth() / 4.0)
        if (const double m = spectrum.Magnitude(f); m > bestMagnitude)
        {
            best = f;
            bestMagnitude = m;
        }
    return best;
}

double LevelDb(const std::vector<float>& x)
{
    return Quorvel::test::ToDb(Quorvel::test::Rms(x));
}

} // namespace

// The program that renders through the plug-in must not pass for the stand-alone host, which the
// plug-in treats apart; harlowe-render itself would.
TEST(PluginRenderTool, TheHelperPassesForAnOrdinaryHost)
{
    using namespace Quorvel::WrapperLib;
    const std::string bin = std::string(HARLOWE_BINARY_ROOT) + "/bin/";
    ASSERT_TRUE(fs::is_regular_file(bin + Quorvel::tools::kPluginRenderHelper));
    EXPECT_EQ(DetectHostApplication(bin + Quorvel::tools::kPluginRenderHelper), kUnknownHost);
    EXPECT_EQ(DetectHostApplication(bin + "harlowe-render"), kStandaloneHost);
}

// The opening preset through the bundle and the engine given the plug-in's values directly.
class PluginRenderAgainstEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path out = mFolder.Path() / "plugin.wav";
        const fs::path state = mFolder.Path() / "state";
        const Result r = RunRender("--plugin " + Quoted(kBundle) + " --out " + Quoted(out) + " --save-preset " +
                                       Quoted(state),
                                   mFolder.Path());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        mPlugin = ReadWav(out);
        ASSERT_EQ(mPlugin.channels, 2);
        ASSERT_EQ(mPlugin.rate, 48000);
        const auto events = Quorvel::tools::DemoPhrase();
        mFrames = static_cast<std::size_t>(std::ceil((events.back().seconds + 3.0) * 48000.0));
        mDirect = RenderDemoDirectly(EngineValuesOfState(state), mFrames);
        ASSERT_EQ(mDirect.size(), 2u);
    }

    Quorvel::test::TempFolder mFolder;
    Wav mPlugin;
    std::size_t mFrames = 0;
    std::vector<std::vector<float>> mDirect;
};

TEST_F(PluginRenderAgainstEngine, SameLengthAndPitchAtAProperLevel)
{
    EXPECT_EQ(mPlugin.data[0].size(), mFrames);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_TRUE(Quorvel::test::AllFinite(mPlugin.data[c]));
        const double peak = Quorvel::test::ToDb(Quorvel::test::Peak(mPlugin.data[c]));
        EXPECT_GE(peak, -6.0);
        EXPECT_LE(peak, -1.0);
        const double pitch = StrongestPartial(mDirect[c]);
        EXPECT_NEAR(StrongestPartial(mPlugin.data[c]) / pitch, 1.0, 0.01) << pitch << " Hz";
    }
}

// The bundle plays at the level of the engine given the values the plug-in's own state reports.
TEST_F(PluginRenderAgainstEngine, SameLevelWithinHalfADecibel)
{
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(LevelDb(mPlugin.data[c]), LevelDb(mDirect[c]), 0.5) << "channel " << c;
}

// A state saved after a render, handed back as a preset, plays the same.
TEST(PluginRenderTool, ASavedPresetLoadsBackToTheSameRender)
{
    Quorvel::test::TempFolder folder;
    const fs::path preset = folder.Path() / "My Sound";
    const std::string common = "--plugin " + Quoted(kBundle) + " --seconds 4 ";
    // Changed so that the preset carries something the opening preset does not.
    const Result first = RunRender(common + "--out " + Quoted(folder.Path() / "first.wav") +
                                       " --param Treble=0.9 --param Middle=0.1 --param 'Mics Volume=0.3' --save-preset " + Quoted(preset),
                                   folder.Path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(fs::is_regular_file(preset));
    Quorvel::JuceQuorvelLib::PresetData read;
    EXPECT_TRUE(Quorvel::JuceQuorvelLib::ReadPresetFile(preset, read, 0));
    const Result second =
        RunRender(common + "--out " + Quoted(folder.Path() / "second.wav") + " --preset " + Quoted(preset), folder.Path());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const Result opening = RunRender(common + "--out " + Quoted(folder.Path() / "opening.wav"), folder.Path());
    ASSERT_EQ(opening.exitCode, 0) << opening.output;

    const Wav a = ReadWav(folder.Path() / "first.wav");
    const Wav b = ReadWav(folder.Path() / "second.wav");
    const Wav o = ReadWav(folder.Path() / "opening.wav");
    ASSERT_EQ(a.channels, 2);
    ASSERT_EQ(b.channels, 2);
    ASSERT_EQ(o.channels, 2);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(LevelDb(b.data[c]), LevelDb(a.data[c]), 0.1) << "channel " << c;
        const Quorvel::test::Spectrum sa(a.data[c], 48000.0), sb(b.data[c], 48000.0);
        EXPECT_NEAR(sb.MagnitudeDb(4000.0), sa.MagnitudeDb(4000.0), 1.0) << "channel " << c;
        // ... and not merely as the opening preset does.
        EXPECT_GT(std::fabs(LevelDb(o.data[c]) - LevelDb(a.data[c])), 1.0) << "channel " << c;
    }
}

struct BadPluginRun
{
    const char* name;
    std::string arguments;
    int exitCode;
    const char* message;
};

class PluginRenderToolErrors : public testing::TestWithParam<BadPluginRun>
{
};

TEST_P(PluginRenderToolErrors, FailWithAClearMessageAndNoFile)
{
    Quorvel::test::TempFolder folder;
    folder.WriteText("junk preset", "not a preset archive");
    std::string arguments = GetParam().arguments;
    for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;)
        arguments.replace(at, 5, folder.Path().string());
    for (std::size_t at; (at = arguments.find("{bundle}")) != std::string::npos;)
        arguments.replace(at, 8, kBundle);
    const Result r = RunRender(arguments, folder.Path());
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(folder.Path() / "out.wav"));
    EXPECT_FALSE(fs::exists(folder.Path() / "saved"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PluginRenderToolErrors,
    testing::Values(
        BadPluginRun{"PresetWithoutPlugin", "--out {dir}/out.wav --preset {dir}/x", 2, "--preset and --save-preset need --plugin"},
        BadPluginRun{"EngineAndPlugin", "--out {dir}/out.wav --plugin {bundle} --engine {dir}/x.so", 2,
                     "--engine and --plugin exclude each other"},
        BadPluginRun{"MissingBundle", "--out {dir}/out.wav --plugin {dir}/None.vst3", 1, "no VST 3 plug-in found in"},
        BadPluginRun{"MissingPreset", "--out {dir}/out.wav --plugin {bundle} --preset {dir}/none", 1,
                     "cannot read the preset file"},
        BadPluginRun{"NotAPreset", "--out {dir}/out.wav --plugin {bundle} --preset '{dir}/junk preset'", 1,
                     "is not a preset file"},
        BadPluginRun{"UnknownHostName", "--out {dir}/out.wav --plugin {bundle} --param Synth_Master_Volume=0.5", 1,
                     "unknown parameter 'Synth_Master_Volume'"},
        BadPluginRun{"UnwritablePreset",
                     "--out {dir}/out.wav --plugin {bundle} --seconds 0.1 --save-preset {dir}/missing/saved", 1,
                     "cannot write the preset file"}),
    [](const testing::TestParamInfo<BadPluginRun>& info) { return std::string(info.param.name); });

#endif
