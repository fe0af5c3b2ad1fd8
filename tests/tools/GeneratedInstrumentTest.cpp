// Checks the instrument that the build generated into the working copy's sample folder.
#include "tools/samplegen/SfzWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace Quorvel::tools;

namespace {

const fs::path kSfzFolder = fs::path(HARLOWE_SOURCE_ROOT) / "data/sample/Harlowe/sfz";

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct InstrumentCase
{
    SfzSound sound;
    bool light;
};

class GeneratedInstrument : public ::testing::TestWithParam<InstrumentCase> {};

TEST_P(GeneratedInstrument, EverySampleExistsAndEachVelocityLayerCoversTheKeyboardOnce)
{
    const auto [sound, light] = GetParam();
    const fs::path file = kSfzFolder / SfzFileName(sound, light);
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string text = ReadFile(file);
    EXPECT_EQ(text, MakeSfzText(sound, light)) << "the generated file is out of date";

    // Count how often each key is covered by an attack region of each velocity group.
    std::map<std::string, std::map<int, int>> coverage;
    std::string group;
    std::istringstream lines(text);
    std::string line;
    const std::regex region(R"(<region> sample=(\S+) lokey=(-?\d+) hikey=(-?\d+))");
    size_t regions = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("<group>", 0) == 0)
            group = line;
        std::smatch m;
        if (line.rfind("<region>", 0) == 0) {
            ++regions;
            const std::string sample = line.substr(16, line.find(' ', 16) - 16);
            EXPECT_TRUE(fs::exists(kSfzFolder / sample)) << sample;
        }
        if (std::regex_search(line, m, region) && group.find("trigger=attack") != std::string::npos)
            for (int k = std::stoi(m[2]); k <= std::stoi(m[3]); ++k)
                ++coverage[group][k];
    }
    EXPECT_EQ(coverage.size(), std::size_t(SampleSet::kLayerCount));
    for (const auto& [g, keys] : coverage)
        for (int k = SampleSet::kLowestKey; k <= SampleSet::kHighestKey; ++k)
            EXPECT_EQ(keys.count(k) ? keys.at(k) : 0, 1) << g << " key " << k;
    EXPECT_GT(regions, 20u);
}

INSTANTIATE_TEST_SUITE_P(Files, GeneratedInstrument,
    ::testing::Values(InstrumentCase{SfzSound::Direct, false}, InstrumentCase{SfzSound::Direct, true},
                      InstrumentCase{SfzSound::Acoustic, false}, InstrumentCase{SfzSound::Acoustic, true}),
    [](const auto& info) {
        return std::string(info.param.sound == SfzSound::Direct ? "Direct" : "Acoustic") + (info.param.light ? "Light" : "");
    });

} // namespace
