// The sample-engine render tool end to end: a MIDI file in, a WAV file out, through the
// generated instrument.

#include "tools/render/WavFile.h"

#include "basictools/CException.h"

#include "SmfBuilder.h"
#include "ToolRunSupport.h"
#include "support/TempFolder.h"
#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using Quorvel::test::ReadWav;
using Quorvel::test::SmfBuilder;
using Quorvel::test::Wav;
using Quorvel::test::WriteFile;
using Result = Quorvel::test::ToolResult;

Result RunTool(const std::string& arguments, const fs::path& folder)
{
    return Quorvel::test::RunTool("harlowe-sfzrender", arguments, folder);
}

TEST(SfzRenderTool, PlaysAMidiFileAtItsPitchIntoAWav)
{
    Quorvel::test::TempFolder folder;
    const fs::path midi = folder.Path() / "a4.mid";
    // A4 held from 0.1 s to 1.1 s (480 ticks per quarter at 120 BPM).
    WriteFile(midi, SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                      SmfBuilder::Track({{96, {0x90, 69, 100}}, {960, {0x80, 69, 0}}})}));
    const fs::path out = folder.Path() / "a4.wav";
    const Result r = RunTool("--midi '" + midi.string() + "' --out '" + out.string() +
                                 "' --seconds 1.5 --rate 44100 --layer direct",
                             folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(out.string() + ".part"));

    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_NEAR(double(wav.data[0].size()) / 44100.0, 1.5, 0.01);
    // Silence before the note, sound during it; the direct layer is mono on both sides.
    EXPECT_LT(Quorvel::test::Peak(std::vector<float>(wav.data[0].begin(), wav.data[0].begin() + 4000)), 1e-6);
    const std::vector<float> held(wav.data[0].begin() + 8000, wav.data[0].begin() + 8000 + 16384);
    EXPECT_GT(Quorvel::test::Rms(held), 0.005);
    EXPECT_EQ(wav.data[0], wav.data[1]);
    const Quorvel::test::Spectrum spectrum(held, 44100.0);
    const double a4 = spectrum.Magnitude(440.0);
    EXPECT_GT(a4, 5.0 * spectrum.Magnitude(415.3));
    EXPECT_GT(a4, 5.0 * spectrum.Magnitude(466.16));
}

TEST(SfzRenderTool, DemoPhraseWithBothLayersIsStereoAndClean)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "demo.wav";
    const Result r = RunTool("--out '" + out.string() + "' --seconds 4", folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_GT(Quorvel::test::Rms(wav.data[0]), 0.01);
    EXPECT_NE(wav.data[0], wav.data[1]); // the acoustic layer is stereo
    EXPECT_LT(Quorvel::test::Peak(wav.data[0]), 1.0);
    EXPECT_LT(Quorvel::test::Peak(wav.data[1]), 1.0);
}

struct BadRun
{
    const char* name;
    const char* arguments;
    int exitCode;
    const char* message;
};

class SfzRenderToolErrors : public testing::TestWithParam<BadRun>
{
};

TEST_P(SfzRenderToolErrors, FailWithAClearMessageAndNoFile)
{
    Quorvel::test::TempFolder folder;
    WriteFile(folder.Path() / "junk.mid", {'j', 'u', 'n', 'k'});
    std::string arguments = GetParam().arguments;
    for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;)
        arguments.replace(at, 5, folder.Path().string());
    const Result r = RunTool(arguments, folder.Path());
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(folder.Path() / "out.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SfzRenderToolErrors,
    testing::Values(BadRun{"NoOut", "--seconds 1", 2, "--out is required"},
                    BadRun{"UnknownOption", "--out {dir}/out.wav --loud", 2, "unknown option '--loud'"},
                    BadRun{"BadRate", "--out {dir}/out.wav --rate 8000", 2, "--rate must be"},
                    BadRun{"MissingMidi", "--out {dir}/out.wav --midi {dir}/none.mid", 1, "cannot open MIDI file"},
                    BadRun{"NotMidi", "--out {dir}/out.wav --midi {dir}/junk.mid", 1, "not a Standard MIDI File"},
                    BadRun{"NoInstrument", "--out {dir}/out.wav --samples {dir}", 1, "instrument file not found"},
                    BadRun{"UnwritableOut", "--out {dir}/missing/out.wav --seconds 0.1", 1, "cannot write"}),
    [](const testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

TEST(WavFile, WritesTwentyFourBitAndRefusesUnequalChannels)
{
    Quorvel::test::TempFolder folder;
    const fs::path out = folder.Path() / "t.wav";
    std::vector<std::vector<float>> channels(2, std::vector<float>(10000));
    for (std::size_t i = 0; i < 10000; ++i)
    {
        channels[0][i] = float(std::sin(0.01 * double(i)) * 0.9);
        channels[1][i] = i % 2 ? 1.5f : -1.5f; // clipped, not wrapped
    }
    Quorvel::tools::WriteWavFile(out, channels, 96000);
    const Wav wav = ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 96000);
    for (std::size_t i = 0; i < 10000; ++i)
    {
        ASSERT_NEAR(wav.data[0][i], channels[0][i], 1.0 / 8388608.0);
        ASSERT_NEAR(std::abs(wav.data[1][i]), 1.0, 1e-6);
        ASSERT_EQ(wav.data[1][i] > 0, channels[1][i] > 0);
    }
    channels[1].pop_back();
    EXPECT_THROW(Quorvel::tools::WriteWavFile(folder.Path() / "u.wav", channels, 48000), Quorvel::CException);
    EXPECT_FALSE(fs::exists(folder.Path() / "u.wav"));
}

} // namespace
