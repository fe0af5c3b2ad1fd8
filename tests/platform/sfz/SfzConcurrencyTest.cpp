// Loading on one thread while another renders and sets controls: the new instrument is handed
// over at a block boundary, without locks on the rendering side (also run under ThreadSanitizer).

#include "SfzTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Quorvel::sfz::test {
namespace {

TEST(SfzConcurrency, LoadsOnAnotherThreadWhileRendering)
{
    TempFolder folder;
    SineSpec spec;
    spec.seconds = 0.2;
    WriteSine(folder.Path() / "a.wav", spec);
    spec.frequency = 880.0;
    WriteSine(folder.Path() / "b.wav", spec);
    const fs::path files[] = {folder.WriteText("a.sfz", "<region> sample=a.wav pitch_keycenter=69\n"),
                              folder.WriteText("b.sfz", "<region> sample=b.wav pitch_keycenter=69\n"),
                              folder.WriteText("bad.sfz", "<region> sample=a.wav lokey=?\n")};
    SFZPlayerV31* engine = SFZPlayerV31::Create(32, 256, 32);
    SFZPlayerV31::SetDSPSettings(engine, 256, 0, 48000.0);
    ASSERT_TRUE(SFZPlayerV31::Load(engine, files[0].c_str()));

    std::atomic<bool> stop{false};
    // A failed block stops the audio thread; the test asserts it after the join (an assertion
    // on that thread would neither stop the test nor be safe to record there).
    std::atomic<bool> processFailed{false};
    std::atomic<int> blocksWithSound{0};
    std::thread audio([&] {
        Quorvel::test::FlushDenormals ftz;
        float left[256], right[256];
        for (int block = 0; !stop; ++block)
        {
            const std::uint32_t words[] = {NoteOn(69, 100), NoteOff(69)};
            SFZPlayerV31::SetParameter(engine, -1, 284, 0.8);
            if (!SFZPlayerV31::Process(engine, left, right, 256, block % 4 == 0 ? words : words + 1, 1))
            {
                processFailed = true;
                return;
            }
            blocksWithSound += Rms(std::vector<float>(left, left + 256)) > 0.0 ? 1 : 0;
        }
    });
    for (int round = 0; round < 30; ++round)
    {
        EXPECT_EQ(SFZPlayerV31::Load(engine, files[round % 3].c_str()), round % 3 != 2);
        SFZPlayerV31::SetDSPSettings(engine, 256, 0, round % 2 ? 44100.0 : 96000.0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (blocksWithSound < 50 && !processFailed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_FALSE(processFailed) << "a block failed to render";
    EXPECT_GE(blocksWithSound.load(), 50);
    SFZPlayerV31::Destroy(engine);
}

// The voices read a copy of the controllers that the audio thread takes only after a store: a
// control moved on another thread must still reach notes that are already sounding.
TEST(SfzConcurrency, ControlsSetOnAnotherThreadReachSoundingVoices)
{
    TempFolder folder;
    SineSpec spec;
    spec.seconds = 0.5;
    WriteSine(folder.Path() / "a.wav", spec);
    const fs::path file = folder.WriteText(
        "a.sfz", "<region> sample=a.wav pitch_keycenter=69 loop_mode=loop_continuous amplitude=0 amplitude_oncc300=100\n");
    SFZPlayerV31* engine = SFZPlayerV31::Create(32, 256, 32);
    SFZPlayerV31::SetDSPSettings(engine, 256, 0, 48000.0);
    ASSERT_TRUE(SFZPlayerV31::Load(engine, file.c_str()));

    std::atomic<double> level{-1.0};
    std::atomic<bool> stop{false};
    std::atomic<bool> processFailed{false}; // asserted after the join, as above
    std::thread audio([&] {
        Quorvel::test::FlushDenormals ftz;
        float left[256], right[256];
        const std::uint32_t strike = NoteOn(69, 100);
        for (int block = 0; !stop; ++block)
        {
            if (!SFZPlayerV31::Process(engine, left, right, 256, &strike, block == 0 ? 1 : 0))
            {
                processFailed = true;
                return;
            }
            level = Rms(std::vector<float>(left, left + 256));
        }
    });
    const auto waitFor = [&](auto reached) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!reached(level.load()) && !processFailed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return reached(level.load());
    };
    EXPECT_TRUE(waitFor([](double rms) { return rms == 0.0; })) << "the note starts at zero amplitude";
    for (int round = 0; round < 3; ++round)
    {
        SFZPlayerV31::SetParameter(engine, -1, 300, 1.0);
        EXPECT_TRUE(waitFor([](double rms) { return rms > 0.05; })) << "round " << round;
        SFZPlayerV31::SetParameter(engine, -1, 300, 0.0);
        EXPECT_TRUE(waitFor([](double rms) { return rms < 1e-6; })) << "round " << round;
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(processFailed) << "a block failed to render";
    SFZPlayerV31::Destroy(engine);
}

} // namespace
} // namespace Quorvel::sfz::test
