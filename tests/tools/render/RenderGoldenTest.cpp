// A golden render: a short fixed sequence played by harlowe-render on the small test engine
// library (sine voice, tone EQ, output amplifier, synced stereo tremolo), its PCM digest
// compared with the value checked in beside this file. Any change in how the tool feeds the
// engine (event timing, block sizes, transport, parameters, the WAV writer) or in the shared
// engine code the test library is built from changes the digest.
//
// When such a change is intended, listen to the new render, then refresh the value:
//   HARLOWE_REFRESH_GOLDEN=1 build/bin/tools_tests --gtest_filter='RenderGolden.*'
// which rewrites golden/test_instrument_render.digest in the source tree; commit it with the change.

#include "SmfBuilder.h"
#include "ToolRunSupport.h"
#include "support/SpectrumAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Quorvel::test::SmfBuilder;

const fs::path kGoldenFile = fs::path(HARLOWE_SOURCE_ROOT) / "tests/tools/render/golden/test_instrument_render.digest";

// FNV-1a (64 bits) over the 24-bit samples, interleaved, three little-endian bytes each.
std::string PcmDigest(const Quorvel::test::Wav& wav)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::int32_t value : wav.pcm)
    {
        const auto sample = static_cast<std::uint32_t>(value) >> 8;
        for (int b = 0; b < 3; ++b)
        {
            hash ^= (sample >> (8 * b)) & 0xFFu;
            hash *= 0x100000001b3ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string ReadGolden()
{
    std::ifstream in(kGoldenFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            return line;
    return {};
}

void WriteGolden(const std::string& digest)
{
    const fs::path temporary = kGoldenFile.string() + ".part";
    {
        std::ofstream out(temporary);
        out << "# PCM digest of the golden render in RenderGoldenTest.cpp (FNV-1a 64 over the 24-bit samples).\n"
               "# Refresh: HARLOWE_REFRESH_GOLDEN=1 build/bin/tools_tests --gtest_filter='RenderGolden.*'\n"
            << digest << "\n";
    }
    fs::rename(temporary, kGoldenFile);
}

TEST(RenderGolden, FixedSequenceOnTheTestInstrument)
{
    Quorvel::test::TempFolder folder;
    const fs::path midi = folder.Path() / "golden.mid";
    // 960 ticks a second: a chord's notes one after another (the voice plays the latest), a
    // release, a soft note, all notes off.
    Quorvel::test::WriteFile(midi, SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                                     SmfBuilder::Track({{10, {0x90, 60, 100}},
                                                                        {240, {0x90, 64, 80}},
                                                                        {240, {0x90, 67, 127}},
                                                                        {200, {0x80, 67, 0}},
                                                                        {50, {0x90, 72, 30}},
                                                                        {150, {0xB0, 123, 0}}})}));
    const fs::path out = folder.Path() / "golden.wav";
    const auto r = Quorvel::test::RunTool(
        "harlowe-render", std::string("--engine ") + HARLOWE_TEST_INSTRUMENT_PATH + " --midi '" + midi.string() +
                              "' --out '" + out.string() +
                              "' --seconds 1.25 --rate 44100 --param TremoloOnOff=1 --param TremoloDepth=0.7"
                              " --param 'Tremolo Sync=1' --param 'Tremolo Speed Synced=0.3'"
                              " --param HarloweEQ_Treble=0.8 --param DirectOutVolume=0.6",
        folder.Path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Quorvel::test::Wav wav = Quorvel::test::ReadWav(out);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.pcm.size(), 2u * 55132u); // 1.25 s in whole 44-frame blocks
    // A digest of silence or of a mono render would guard nothing.
    EXPECT_GT(Quorvel::test::Rms(wav.data[0]), 1e-3);
    EXPECT_NE(wav.data[0], wav.data[1]) << "the tremolo's sides differ";
    const std::string digest = PcmDigest(wav);

    if (std::getenv("HARLOWE_REFRESH_GOLDEN") != nullptr)
    {
        WriteGolden(digest);
        std::printf("golden digest refreshed: %s\n", digest.c_str());
        return;
    }
    const std::string golden = ReadGolden();
    ASSERT_FALSE(golden.empty()) << "no digest in " << kGoldenFile;
    EXPECT_EQ(digest, golden) << "the golden render changed; if intended, refresh it (see RenderGoldenTest.cpp)";
}

} // namespace
