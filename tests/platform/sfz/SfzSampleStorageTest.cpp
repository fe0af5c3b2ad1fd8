// 16-bit sample files are held as 16-bit integers: half the memory, the same sound.

#include "SfzTestSupport.h"
#include "platform/sfz/SampleCache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Quorvel::sfz::test {
namespace {

// Copies a file's samples, as libsndfile reads them as float, into a float WAV file.
void CopyAsFloat(const fs::path& from, const fs::path& to)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(from.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    std::vector<float> data(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(in, data.data(), info.frames);
    sf_close(in);
    SF_INFO outInfo{};
    outInfo.samplerate = info.samplerate;
    outInfo.channels = info.channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(to.c_str(), SFM_WRITE, &outInfo);
    ASSERT_NE(out, nullptr);
    sf_writef_float(out, data.data(), info.frames);
    sf_close(out);
}

struct StorageCase
{
    const char* name;
    int format;
    const char* extension;
};

class SixteenBit : public ::testing::TestWithParam<StorageCase>
{
};

// Pitched (interpolated), looped, stereo: the integer copy renders what its float copy renders.
TEST_P(SixteenBit, RendersLikeItsFloatCopyInHalfTheMemory)
{
    TempFolder folder;
    SineSpec spec;
    spec.frequency = 431.0;
    spec.channels = 2;
    spec.amplitude = 0.9f;
    spec.format = GetParam().format;
    const fs::path pcm = folder.Path() / (std::string("s.") + GetParam().extension);
    WriteSine(pcm, spec);
    CopyAsFloat(pcm, folder.Path() / "f.wav");

    const auto held = SampleCache::ReadFile(pcm.string());
    EXPECT_TRUE(held->int16);
    EXPECT_TRUE(held->storage.empty());
    EXPECT_EQ(held->storage16.size(), std::size_t(2 * (held->frames + 2 * SampleData::kPadding)));

    const char* opcodes = " pitch_keycenter=60 loop_mode=loop_continuous loop_start=12000 loop_end=36999 "
                          "fil_type=lpf_2p cutoff=3000\n";
    for (const bool right : {false, true})
    {
        std::vector<float> renders[2];
        for (int i = 0; i < 2; ++i)
        {
            Engine engine;
            ASSERT_TRUE(engine.Load(folder.WriteText("inst.sfz", std::string("<region> sample=") + (i ? "f.wav" : pcm.filename().string()) + opcodes)));
            engine.Send(NoteOn(63, 100));
            renders[i] = engine.Render(1.5, right);
        }
        double peak = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < renders[0].size(); ++i)
        {
            peak = std::max(peak, double(std::abs(renders[1][i])));
            difference = std::max(difference, double(std::abs(renders[0][i] - renders[1][i])));
        }
        ASSERT_GT(peak, 0.1);
        EXPECT_LT(difference, peak * std::pow(10.0, -120.0 / 20.0)) << "right " << right;
    }
}

INSTANTIATE_TEST_SUITE_P(Sfz, SixteenBit,
                         ::testing::Values(StorageCase{"Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav"},
                                           StorageCase{"Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac"},
                                           StorageCase{"EightBitWav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "wav"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SfzSampleStorage, DeeperFilesStayFloat)
{
    TempFolder folder;
    SineSpec spec;
    spec.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    WriteSine(folder.Path() / "s.wav", spec);
    const auto held = SampleCache::ReadFile((folder.Path() / "s.wav").string());
    EXPECT_FALSE(held->int16);
    EXPECT_FALSE(held->storage.empty());
}

} // namespace
} // namespace Quorvel::sfz::test
