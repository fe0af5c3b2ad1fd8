// A voice with nothing moving renders longer stretches as one control period (a whole 44-frame
// block at 44.1 kHz rather than 32 + 12 frames): what it plays must not depend on that. Each
// case plays the same notes with a quiet part rendered in blocks of a given length and the rest
// in blocks of 32 (one control period each), and compares with the same notes rendered in
// blocks of 32 throughout, within -100 dB. Blocks of whole periods (96, 256) meet a filter
// envelope still sweeping, an LFO still in its delay and a filter fading in, which must keep
// their 32-frame periods; blocks of 44, whose periods of 32 + 12 frames would themselves sample
// a sweep elsewhere, play a voice that rests. Either way the LFOs' phases carry across the
// stretch to where the controller raises their depths.

#include "SfzTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quorvel::sfz::test {
namespace {

constexpr double kRate = 48000.0;
// A common multiple of every block length below: events fall on block starts in every case.
constexpr int kStretch = 8448;

struct BlockCase
{
    const char* name;
    int block;
    const char* opcodes; // what moves within the quiet part, besides the voice's clocks
};

class QuietStretch : public ::testing::TestWithParam<BlockCase>
{
};

// Left and right, interleaved: `quietFrames` in blocks of `block`, then the moving part in
// blocks of 32. The controller raises the LFOs' depths at the end of the quiet part.
std::vector<float> Play(const fs::path& sfz, int block, int quietFrames)
{
    Engine engine(kRate);
    EXPECT_TRUE(engine.Load(sfz));
    Quorvel::test::FlushDenormals ftz;
    std::vector<float> out;
    std::vector<std::uint32_t> words{NoteOn(57, 100), NoteOn(64, 70)};
    float left[256], right[256];
    auto render = [&](int frames, int length) {
        for (int done = 0; done < frames; done += length)
        {
            EXPECT_TRUE(SFZPlayerV31::Process(engine.Handle(), left, right, length, words.data(), int(words.size())));
            words.clear();
            for (int i = 0; i < length; ++i)
                out.push_back(left[i]), out.push_back(right[i]);
        }
    };
    render(kStretch, block);
    words = {ControlChange(22, 127)};
    render(quietFrames - kStretch, block);
    words = {ControlChange(20, 100), ControlChange(21, 90)};
    render(kStretch, 32);
    words = {NoteOff(57), NoteOff(64)};
    render(2 * kStretch, 32);
    return out;
}

TEST_P(QuietStretch, PlaysAsInPeriodsOfThirtyTwoFrames)
{
    TempFolder folder;
    SineSpec spec;
    spec.frequency = 220.0;
    spec.seconds = 1.0;
    spec.channels = 2;
    spec.loopStart = 12000;
    spec.loopEnd = 47999;
    WriteSine(folder.Path() / "s.wav", spec);
    // Filters, EQ, width and pan, an amplitude LFO held at zero depth by its controller and a
    // second filter that leaves neutral when its controller moves.
    const fs::path sfz = folder.WriteText(
        "inst.sfz",
        std::string("<region> sample=s.wav pitch_keycenter=57 loop_mode=loop_continuous ampeg_decay=3 ampeg_sustain=40 "
                    "ampeg_release=0.2 fil_type=lpf_2p cutoff=1500 resonance=3 fil2_type=hpf_2p cutoff2=20 "
                    "cutoff2_oncc21=600 eq1_freq=800 eq1_gain=6 width=60 pan=-20 pitchlfo_freq=5.3 "
                    "pitchlfo_depth_oncc20=40 amplfo_freq=3.1 amplfo_depth_oncc21=4 ") +
            GetParam().opcodes + "\n");

    const int quiet = 3 * kStretch; // 0.53 s
    const std::vector<float> reference = Play(sfz, 32, quiet);
    const std::vector<float> played = Play(sfz, GetParam().block, quiet);
    ASSERT_EQ(played.size(), reference.size());
    float peak = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max(peak, std::abs(reference[i]));
        worst = std::max(worst, std::abs(played[i] - reference[i]));
    }
    ASSERT_GT(peak, 0.05f);
    EXPECT_LE(worst, 1e-5f * peak) << "worst difference " << 20.0 * std::log10(worst / peak) << " dB";
}

INSTANTIATE_TEST_SUITE_P(Sfz, QuietStretch,
                         ::testing::Values(BlockCase{"RestingInBlocksOf44", 44, ""},
                                           BlockCase{"RestingInBlocksOf96", 96, ""},
                                           // waits, holds, sweeps for 0.22 s, then rests
                                           BlockCase{"FilterEnvelopeInBlocksOf96", 96,
                                                     "fileg_delay=0.021 fileg_attack=0.05 fileg_hold=0.047 "
                                                     "fileg_decay=0.1 fileg_sustain=50 fileg_depth=1200"},
                                           BlockCase{"LfoDelayInBlocksOf256", 256, "pitchlfo_delay=0.2"},
                                           // the second filter fades in over 1,024 frames
                                           BlockCase{"FilterFadeInBlocksOf96", 96, "cutoff2_oncc22=900"}),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::sfz::test
