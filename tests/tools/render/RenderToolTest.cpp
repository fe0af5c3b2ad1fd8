// harlowe-render end to end: an engine library loaded with dlopen, MIDI in, a WAV file out.
// The small test engine library (a sine voice through the instrument's tone EQ, output amplifier
// and tremolo) is always there; the real engine library is played when the build has it.

#include "engine/dsp/ModuleParam.h"

#include "SmfBuilder.h"
#include "ToolRunSupport.h"
#include "support/SpectrumAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Quorvel::test::ReadWav;
using Quorvel::test::SmfBuilder;
using Quorvel::test::Wav;
using Quorvel::test::WriteFile;
using Result = Quorvel::test::ToolResult;

const std::string kTestEngine = HARLOWE_TEST_INSTRUMENT_PATH;

Result RunRender(const std::string& arguments, const fs::path& folder)
{
    return Quorvel::test::RunTool("harlowe-render", arguments, folder);
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A4 held from 0.1 s to 1.1 s (480 ticks per quarter at 120 BPM: 960 ticks a second).
fs::path WriteHeldNote(const fs::path& folder, int note = 69)
{
    const fs::path midi = folder / "held.mid";
    const auto n = static_cast<std::uint8_t>(note);
    WriteFile(midi, SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                      SmfBuilder::Track({{96, {0x90, n, 100}}, {960, {0x80, n, 0}}})}));
    return midi;
}

// Renders the held note and returns the left channel's steady part (0.3 s to 1.0 s).
std::vector<float> HeldNoteSteadyPart(const std::string& engine, const std::string& extra, const fs::path& folder,
                                      int rate = 44100)
{
    const fs::path out = folder / "held.wav";
    fs::remove(out);
    const Result r = RunRender("--engine " + engine + " --midi " + Quoted(WriteHeldNote(folder)) + " --out " +
                                   Quoted(out) + " --seconds 1.2 --rate " + std::to_string(rate) + " " + extra,
                               folder);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const Wav wav = ReadWav(out);
    if (wav.channels < 1 || wav.data[0].size() < std::size_t(rate))
        return {};
    return std::vector<float>(wav.data[0].begin() + rate * 3 / 10, wav.data[0].begin() + rate);
}

// The normalized value at which the master volume's mapping gives `db`.
float MasterVolumeNormalized(float db)
{
    auto p = Quorvel::dsp::ModuleParam::WithMapping("Synth_Master_Volume", 4, false, -60.0f, 0.0f, -3.0f, 0.5f);
    p.SetPlainValue(db);
    return p.GetNormalizedValue();
}

// The tuning parameters map 400 .. 480 Hz linearly.
float TuningNormalized(double hz)
{
    return float((hz - 400.0) / 80.0);
}

TEST(RenderTool, PlaysAMidiFileAtItsPitchIntoAWav)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "a4.wav";
    const Result r = RunRender("--engine " + kTestEngine + " --midi " + Quoted(WriteHeldNote(folder.Path())) +
                                   " --out " + Quoted(out) + " --seconds 1.5 --rate 44100",
                               folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("wrote " + out.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Harlowe Test Tree 1.0.5.6366 (Quorvel)"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out.string() + ".part"));

    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_NEAR(double(wav.data[0].size()) / 44100.0, 1.5, 0.002);
    // Silent before the note, the note while held, silent again after its release.
    EXPECT_LT(Quorvel::test::Peak(std::vector<float>(wav.data[0].begin(), wav.data[0].begin() + 4000)), 1e-6);
    const std::vector<float> held(wav.data[0].begin() + 8820, wav.data[0].begin() + 8820 + 32768);
    EXPECT_GT(Quorvel::test::Rms(held), 1e-3);
    EXPECT_LT(Quorvel::test::Rms(wav.data[0], 44100 * 13 / 10), 1e-5);
    const Quorvel::test::Spectrum spectrum(held, 44100.0);
    EXPECT_GT(spectrum.Magnitude(440.0), 20.0 * spectrum.Magnitude(415.3));
    EXPECT_GT(spectrum.Magnitude(440.0), 20.0 * spectrum.Magnitude(466.16));
}

TEST(RenderTool, DemoPhraseWithoutMidiFile)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "demo.wav";
    const Result r = RunRender("--engine " + kTestEngine + " --out " + Quoted(out), folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 48000);
    // The phrase and its three seconds of tail.
    EXPECT_GT(wav.data[0].size(), std::size_t(48000 * 6));
    EXPECT_GT(Quorvel::test::Rms(wav.data[0]), 1e-3);
}

struct ParameterCase
{
    const char* name;
    std::string param;
    double expectedHz;
    double expectedLevel; // RMS relative to the untouched instrument
    double levelTolerance;  // the tone stages' response differs a little between pitches
};

class RenderToolParameters : public testing::TestWithParam<ParameterCase>
{
};

// Parameters set by name change what the instrument plays: a tuning of 466.16 Hz plays A4 a
// semitone up, -6 dB of master volume halves the level.
TEST_P(RenderToolParameters, ChangePitchAndLevel)
{
    Quorvel::test::TempFolder folder;
    const std::vector<float> reference = HeldNoteSteadyPart(kTestEngine, "", folder.Path());
    const std::vector<float> changed = HeldNoteSteadyPart(kTestEngine, "--param " + GetParam().param, folder.Path());
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(changed.empty());
    const Quorvel::test::Spectrum spectrum(changed, 44100.0);
    const double at = spectrum.Magnitude(GetParam().expectedHz);
    for (double other : {415.3, 440.0, 466.16, 493.88})
    {
        if (std::abs(other - GetParam().expectedHz) > 1.0)
        {
            EXPECT_GT(at, 20.0 * spectrum.Magnitude(other)) << other;
        }
    }
    EXPECT_NEAR(Quorvel::test::Rms(changed) / Quorvel::test::Rms(reference), GetParam().expectedLevel, GetParam().levelTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderToolParameters,
    testing::Values(ParameterCase{"Untouched", "GlobalTuning=" + std::to_string(TuningNormalized(440.0)), 440.0, 1.0, 0.001},
                    ParameterCase{"TuningUpASemitone", "GlobalTuning=" + std::to_string(TuningNormalized(466.16)),
                                  466.16, 1.0, 0.05},
                    ParameterCase{"MasterVolumeMinus6dB",
                                  "Synth_Master_Volume=" + std::to_string(MasterVolumeNormalized(-6.0f)), 440.0,
                                  0.501, 0.002}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

TEST(RenderTool, LongRendersShowTheirProgress)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "long.wav";
    const Result r = RunRender("--engine " + kTestEngine + " --out " + Quoted(out) + " --seconds 25", folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\rrendering   0.0 %"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\rrendering 100.0 %\n"), std::string::npos) << r.output;
    EXPECT_NEAR(double(ReadWav(out).data[0].size()) / 48000.0, 25.0, 0.001);
}

TEST(RenderTool, ListsTheEngineParameters)
{
    Quorvel::test::TempFolder folder;
    const Result r = RunRender("--engine " + kTestEngine + " --list-params", folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"GlobalTuning  = ", "Synth_Master_Volume  = 1", "ToolTipText  (data)", "    0  Sine_Tuning  = 0.5\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

TEST(RenderTool, HelpNamesEveryOptionAndTheValueScale)
{
    Quorvel::test::TempFolder folder;
    const Result r = RunRender("--help", folder.Path());
    ASSERT_EQ(r.exitCode, 0);
    for (const char* text : {"--out", "--midi", "--seconds", "--rate", "--param NAME=VALUE", "NORMALIZED", "--engine",
                             "--load-timeout", "--list-params"})
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
}

// A shared library of the system without the engine's entry point.
std::string LibraryWithoutFactory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&sf_open), &info) == 0 || info.dli_fname == nullptr)
        return "/nonexistent";
    return info.dli_fname;
}

struct BadRun
{
    const char* name;
    std::string arguments;
    int exitCode;
    const char* message;
};

class RenderToolErrors : public testing::TestWithParam<BadRun>
{
};

TEST_P(RenderToolErrors, FailWithAClearMessageAndNoFile)
{
    Quorvel::test::TempFolder folder;
    WriteFile(folder.Path() / "junk.mid", {'j', 'u', 'n', 'k'});
    std::string arguments = GetParam().arguments;
    for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;)
        arguments.replace(at, 5, folder.Path().string());
    const Result r = RunRender(arguments, folder.Path());
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(folder.Path() / "out.wav"));
}

const std::string kWithEngine = "--out {dir}/out.wav --seconds 0.5 --engine " + kTestEngine;

INSTANTIATE_TEST_SUITE_P(
    Table, RenderToolErrors,
    testing::Values(
        BadRun{"NoOut", "--seconds 1", 2, "--out is required"},
        BadRun{"UnknownOption", "--out {dir}/out.wav --loud", 2, "unknown option '--loud'"},
        BadRun{"MissingValue", "--out", 2, "--out needs a value"},
        BadRun{"BadRate", "--out {dir}/out.wav --rate 8000", 2, "--rate must be"},
        BadRun{"NotANumber", "--out {dir}/out.wav --seconds soon", 2, "'soon' is not a number"},
        BadRun{"ParamWithoutValue", "--out {dir}/out.wav --param GlobalTuning", 2, "--param needs NAME=VALUE"},
        BadRun{"ParamBeyondNormalized", "--out {dir}/out.wav --param GlobalTuning=440", 2,
               "must be a normalized value from 0 to 1"},
        BadRun{"MissingLibrary", "--out {dir}/out.wav --engine {dir}/libnothing.so", 1,
               "Library not found - Path = "},
        BadRun{"NotALibrary", "--out {dir}/out.wav --engine {dir}/junk.mid", 1, "Library not loaded - Path = "},
        BadRun{"MissingSymbol", "--out {dir}/out.wav --engine " + LibraryWithoutFactory(), 1,
               "Factory Create Error : "},
        BadRun{"MissingMidi", kWithEngine + " --midi {dir}/none.mid", 1, "cannot open MIDI file"},
        BadRun{"NotMidi", kWithEngine + " --midi {dir}/junk.mid", 1, "not a Standard MIDI File"},
        BadRun{"UnknownParameter", kWithEngine + " --param Tremolo=0.5", 1,
               "unknown parameter 'Tremolo' (did you mean 'HarloweOutAmp_TremoloOnOff'"},
        BadRun{"DataParameter", kWithEngine + " --param ToolTipText=0.5", 1, "holds data, not a value"},
        BadRun{"UnwritableOut", "--out {dir}/missing/out.wav --seconds 0.1 --engine " + kTestEngine, 1,
               "cannot write"}),
    [](const testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

#ifdef HARLOWE_ENGINE_LIBRARY_PATH

const std::string kEngine = HARLOWE_ENGINE_LIBRARY_PATH;

// The whole instrument: both sample layers, tone EQ, amplifier, tremolo and the rack.
TEST(RenderToolOnTheEngine, PlaysTheNoteOfAMidiFileAtItsPitch)
{
    Quorvel::test::TempFolder folder;
    const std::vector<float> held = HeldNoteSteadyPart(kEngine, "", folder.Path());
    ASSERT_FALSE(held.empty());
    EXPECT_GT(Quorvel::test::Rms(held), 1e-3);
    const Quorvel::test::Spectrum spectrum(held, 44100.0);
    EXPECT_GT(spectrum.Magnitude(440.0), 5.0 * spectrum.Magnitude(415.3));
    EXPECT_GT(spectrum.Magnitude(440.0), 5.0 * spectrum.Magnitude(466.16));
}

TEST(RenderToolOnTheEngine, TuningAndMasterVolumeByName)
{
    Quorvel::test::TempFolder folder;
    const std::vector<float> reference = HeldNoteSteadyPart(kEngine, "", folder.Path());
    const std::vector<float> tuned = HeldNoteSteadyPart(
        kEngine, "--param GlobalTuning=" + std::to_string(TuningNormalized(466.16)), folder.Path());
    const std::vector<float> quieter = HeldNoteSteadyPart(
        kEngine, "--param Synth_Master_Volume=" + std::to_string(MasterVolumeNormalized(-6.0f)), folder.Path());
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(tuned.empty());
    ASSERT_FALSE(quieter.empty());
    const Quorvel::test::Spectrum spectrum(tuned, 44100.0);
    EXPECT_GT(spectrum.Magnitude(466.16), 5.0 * spectrum.Magnitude(440.0));
    EXPECT_NEAR(Quorvel::test::Rms(quieter) / Quorvel::test::Rms(reference), 0.501, 0.03);
}

TEST(RenderToolOnTheEngine, RefusesAnUnknownParameterName)
{
    Quorvel::test::TempFolder folder;
    const Result r = RunRender("--engine " + kEngine + " --out " + Quoted(folder.Path() / "out.wav") +
                                   " --seconds 0.5 --param NoSuchParameter=0.5",
                               folder.Path());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("unknown parameter 'NoSuchParameter'"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(folder.Path() / "out.wav"));
}

// The rack's room in an offline render: the render waits for its impulse, so a short note
// rings on through the fully wet room where, dry, it has died away (a render used to finish
// before the impulse was built and played the slot dry).
TEST(RenderToolOnTheEngine, AnOfflineRenderHearsTheReverb)
{
    Quorvel::test::TempFolder folder;
    const fs::path midi = folder.Path() / "short.mid";
    WriteFile(midi, SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                      SmfBuilder::Track({{96, {0x90, 60, 110}}, {192, {0x80, 60, 0}}})}));
    auto tail = [&](const std::string& extra) {
        const fs::path out = folder.Path() / "short.wav";
        fs::remove(out);
        const Result r = RunRender("--engine " + kEngine + " --midi " + Quoted(midi) + " --out " + Quoted(out) +
                                       " --seconds 1.2 --rate 44100 " + extra,
                                   folder.Path());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const Wav wav = ReadWav(out);
        if (wav.channels < 1 || wav.data[0].size() < 44100)
            return -1.0;
        return Quorvel::test::Rms(wav.data[0], 26460, 17640); // 0.3 s to 0.7 s after the note's end
    };
    const double dry = tail("");
    const double wet = tail("--param VozarOdu_ConvoReverbVariant_LegacyReverb_Wet=1");
    ASSERT_GE(dry, 0.0);
    EXPECT_GT(wet, 1e-4);
    EXPECT_GT(wet, 30.0 * dry);
}

// Without --engine the tool finds the library beside itself.
TEST(RenderToolOnTheEngine, DemoPhraseWithTheDefaultLibrary)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "demo.wav";
    const Result r = RunRender("--out " + Quoted(out), folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_GT(Quorvel::test::Rms(wav.data[0]), 1e-3);
    EXPECT_LT(Quorvel::test::Peak(wav.data[0]), 1.0);
    EXPECT_LT(Quorvel::test::Peak(wav.data[1]), 1.0);
}

#else

TEST(RenderToolOnTheEngine, NeedsTheEngineLibraryInTheBuild)
{
    GTEST_SKIP() << "the build has no target harloweProcessor";
}

#endif

} // namespace
