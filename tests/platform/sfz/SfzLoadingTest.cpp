// Loading and unloading: the shared sample cache, the engine's reader threads, and repeated
// load cycles (also run under AddressSanitizer).

#include "SfzTestSupport.h"

#include "platform/sfz/SampleCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Quorvel::sfz::test {
namespace {

struct ThreadEvents
{
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> calledOnCaller{false};
};

void CountThreadEvents(int event, void* user)
{
    auto* events = static_cast<ThreadEvents*>(user);
    (event == 0 ? events->started : events->ended)++;
    if (std::this_thread::get_id() == events->caller)
        events->calledOnCaller = true; // the callback names threads: the caller's must keep its name
}

TEST(SfzLoading, InstancesShareOneCopyOfEachSampleUntilTheLastLetsGo)
{
    TempFolder folder;
    for (int i = 0; i < 6; ++i)
    {
        SineSpec spec;
        spec.frequency = 200.0 + 50.0 * i;
        spec.seconds = 0.2;
        spec.format = i % 2 ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        WriteSine(folder.Path() / ("s" + std::to_string(i) + (i % 2 ? ".flac" : ".wav")), spec);
    }
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "<region> sample=s" + std::to_string(i) + (i % 2 ? ".flac" : ".wav") + " key=" + std::to_string(60 + i) + "\n";
    text += "<region> sample=./s0.wav key=70\n"; // another spelling of one file
    const auto full = folder.WriteText("full.sfz", text);
    const auto light = folder.WriteText("full Light.sfz", "<region> sample=s0.wav\n");

    auto& cache = SampleCache::Instance();
    const std::size_t before = cache.LiveEntries();
    ThreadEvents events;
    SFZPlayerV31::SetThreadCallback(&CountThreadEvents, &events);
    {
        Engine a, b, c;
        ASSERT_TRUE(a.Load(full));
        EXPECT_GT(events.started.load(), 0);
        EXPECT_EQ(events.started.load(), events.ended.load());
        EXPECT_FALSE(events.calledOnCaller.load());
        ASSERT_TRUE(b.Load(full));
        ASSERT_TRUE(c.Load(light));
        EXPECT_EQ(cache.LiveEntries(), before + 6);

        // FLAC and 24-bit WAV decode to the same sine.
        a.Send(NoteOn(61, 127));
        const auto out = a.Render(0.1);
        EXPECT_NEAR(ZeroCrossingFrequency(out, 48000.0, 480), 250.0, 0.1);
        EXPECT_NEAR(ToneMagnitude(out, 250.0, 48000.0, 480), 0.5, 0.01);

        a.Load(light); // a's full instrument is released at its next block
        a.Render(0.01);
        ASSERT_TRUE(a.Load(light));
        EXPECT_EQ(cache.LiveEntries(), before + 6); // b still holds them
    }
    SFZPlayerV31::SetThreadCallback(nullptr, nullptr);
    EXPECT_EQ(cache.LiveEntries(), before);
}

TEST(SfzLoading, RepeatedLoadCyclesWhilePlayingStayConsistent)
{
    TempFolder folder;
    SineSpec spec;
    spec.seconds = 0.3;
    WriteSine(folder.Path() / "a.wav", spec);
    spec.channels = 2;
    WriteSine(folder.Path() / "b.wav", spec);
    const auto first = folder.WriteText("one.sfz", "<region> sample=a.wav loop_mode=loop_continuous\n<region> sample=b.wav trigger=release\n");
    const auto second = folder.WriteText("two.sfz", "<group> seq_length=2\n<region> sample=b.wav seq_position=1\n<region> sample=a.wav seq_position=2\n");
    const auto broken = folder.WriteText("broken.sfz", "<region> sample=a.wav\n<region sample=b.wav\n");

    const std::size_t before = SampleCache::Instance().LiveEntries();
    for (int cycle = 0; cycle < 25; ++cycle)
    {
        Engine engine(cycle % 2 ? 44100.0 : 96000.0, 16);
        for (int step = 0; step < 4; ++step)
        {
            const bool good = engine.Load(step == 2 ? broken : (step + cycle) % 2 ? second : first);
            EXPECT_EQ(good, step != 2);
            for (int k = 0; k < 20; ++k)
                engine.Send(NoteOn(40 + (k * 5 + cycle) % 50, 100));
            engine.Render(0.02);
            for (int k = 0; k < 20; ++k)
                engine.Send(NoteOff(40 + (k * 5 + cycle) % 50));
            engine.Render(0.02);
            EXPECT_LE(engine.ActiveVoices(), 16);
        }
    }
    EXPECT_EQ(SampleCache::Instance().LiveEntries(), before);
}

TEST(SfzLoading, UnreadableSamplesAreRefusedWithTheirName)
{
    TempFolder folder;
    folder.WriteText("fake.wav", "RIFF not really a wave file");
    SineSpec spec;
    spec.channels = 3;
    WriteSine(folder.Path() / "three.wav", spec);
    for (const char* sample : {"fake.wav", "three.wav", "absent.wav"})
    {
        try
        {
            SampleCache::ReadFile((folder.Path() / sample).string());
            ADD_FAILURE() << sample;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(sample), std::string::npos) << e.what();
        }
        Engine engine;
        EXPECT_FALSE(engine.Load(folder.WriteText("x.sfz", std::string("<region> sample=") + sample + "\n")));
    }
}

TEST(SfzLoading, CreateAnswersNullForNoVoicesAndCallsTolerateNull)
{
    EXPECT_EQ(SFZPlayerV31::Create(0, 4096, 32), nullptr);
    float buffer[4] = {};
    EXPECT_FALSE(SFZPlayerV31::Load(nullptr, "x.sfz"));
    EXPECT_FALSE(SFZPlayerV31::Process(nullptr, buffer, buffer, 4, nullptr, 0));
    SFZPlayerV31::SetParameter(nullptr, -1, 1, 0.5);
    SFZPlayerV31::SetDSPSettings(nullptr, 4, 0, 48000.0);
    SFZPlayerV31::Destroy(nullptr);
}

} // namespace
} // namespace Quorvel::sfz::test
