// The audio-thread operations allocate nothing, whatever the instrument asks of the voices.

#include "SfzTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace Quorvel::sfz::test {
namespace {

// Every costly feature at once: stereo and mono samples, loops, both filters with envelope,
// EQ, the three LFOs, crossfades, release and pedal regions, round robin and controller bindings.
const char* kBusyInstrument =
    "<control> set_hdcc258=0.9\n"
    "<global> fil_type=lpf_2p cutoff=20 cutoff_oncc258=12000 resonance_oncc259=12 fileg_depth=1200 fileg_attack=0.01\n"
    "fil2_type=hpf_2p cutoff2=20 cutoff2_oncc290=6000 eq1_gain_oncc275=12 eq2_gain=3 eq3_freq_oncc274=5000\n"
    "amplfo_freq=5 amplfo_depth_oncc260=6 pitchlfo_freq=4 pitchlfo_depth=20 fillfo_freq=2 fillfo_depth=300\n"
    "volume_oncc302=-6 width_oncc303=100 pitch_oncc305=8 ampeg_release=0.2 ampeg_release_oncc266=1\n"
    "<group> seq_length=2 xfin_lovel=1 xfin_hivel=60\n"
    "<region> sample=stereo.wav lokey=0 hikey=127 pitch_keycenter=60 seq_position=1 loop_mode=loop_continuous\n"
    "<region> sample=mono.wav lokey=0 hikey=127 pitch_keycenter=60 seq_position=2\n"
    "<group> trigger=release rt_decay=3 amplitude=0 amplitude_oncc300=100\n"
    "<region> sample=mono.wav lokey=0 hikey=127\n"
    "<group> lokey=-1 hikey=-1\n"
    "<region> sample=mono.wav on_locc64=64 on_hicc64=127\n";

TEST(SfzRealtime, ProcessAndSetParameterAllocateNothing)
{
    TempFolder folder;
    SineSpec spec;
    spec.channels = 2;
    WriteSine(folder.Path() / "stereo.wav", spec);
    spec.channels = 1;
    WriteSine(folder.Path() / "mono.wav", spec);
    const auto file = folder.WriteText("busy.sfz", kBusyInstrument);

    Engine engine(48000.0, 128);
    ASSERT_TRUE(engine.Load(file));
    float left[Engine::kBlock], right[Engine::kBlock];
    std::vector<std::uint32_t> words;
    words.reserve(512);

    auto block = [&](int b) {
        words.clear();
        if (b % 3 == 0)
            for (int k = 0; k < 24; ++k)
                words.push_back(NoteOn(30 + (b + k * 7) % 70, 1 + (b * 13 + k) % 127));
        if (b % 3 == 1)
            for (int k = 0; k < 24; ++k)
                words.push_back(NoteOff(30 + (b - 1 + k * 7) % 70));
        words.push_back(ControlChange(64, b % 8 < 4 ? 127 : 0));
        words.push_back(0x000000E0u | unsigned(b % 128) << 16);
        if (b == 40)
            words.push_back(ControlChange(123, 0));
        if (b == 41)
            words.push_back(ControlChange(120, 0));
        for (int id : {258, 259, 260, 266, 274, 275, 281, 282, 283, 284, 290, 300, 302, 303, 305, 511})
            SFZPlayerV31::SetParameter(engine.Handle(), -1, id, double(b % 10) / 10.0);
        EXPECT_TRUE(SFZPlayerV31::Process(engine.Handle(), left, right, Engine::kBlock, words.data(), int(words.size())));
    };

    {
        Quorvel::test::FlushDenormals ftz;
        Quorvel::test::AllocationCounter counter;
        for (int b = 0; b < 120; ++b)
            block(b);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_GT(engine.ActiveVoices(), 0);

    // Picking up a newly loaded instrument is allocation-free as well.
    ASSERT_TRUE(engine.Load(file));
    {
        Quorvel::test::FlushDenormals ftz;
        Quorvel::test::AllocationCounter counter;
        for (int b = 0; b < 12; ++b)
            block(b);
        EXPECT_EQ(counter.Count(), 0u);
    }
}

} // namespace
} // namespace Quorvel::sfz::test
