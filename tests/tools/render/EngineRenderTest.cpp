// The render tool's engine host in process: the library's life (threads, unloading) and how
// timed MIDI reaches the processor's blocks.

#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"
#include "tools/render/EngineRender.h"

#include "basictools/CException.h"

#include "support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using Quorvel::tools::EngineInstance;
using Quorvel::tools::EngineLibrary;
using Quorvel::tools::TimedMidiEvent;

const std::string kTestEngine = HARLOWE_TEST_INSTRUMENT_PATH;

std::size_t ThreadCount()
{
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

bool LibraryIsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// Terminate, delete and dlclose leave nothing of the engine in the process.
TEST(EngineHost, LeavesNoThreadAndUnloadsTheLibrary)
{
    std::thread([] {}).join(); // runtimes that start a helper with the first thread do it now
    const std::size_t before = ThreadCount();
    ASSERT_FALSE(LibraryIsLoaded(kTestEngine));
    {
        EngineLibrary library(kTestEngine);
        EXPECT_EQ(library.InterfaceVersion(), 9);
        EXPECT_EQ(library.Description(), "Harlowe Test Tree 1.0.5.6366 (Quorvel)");
        {
            EngineInstance engine(library, 96000.0f);
            EXPECT_GT(ThreadCount(), before) << "the test instrument's sample loader runs";
            EXPECT_EQ(engine.BlockSize(), 96u);
            EXPECT_EQ(engine.OutputCount(), 2u);
            EXPECT_TRUE(engine.WaitUntilLoaded(std::chrono::seconds(10)));
            const EngineInstance::MidiMessage note{0x90, 69, 100};
            engine.ProcessBlock(&note, 1);
            for (int b = 0; b < 100; ++b)
                engine.ProcessBlock(nullptr, 0);
            EXPECT_GT(std::abs(engine.Output(0)[10]), 0.0f);
            EXPECT_TRUE(engine.TakeLog().empty());
        }
        EXPECT_TRUE(LibraryIsLoaded(kTestEngine));
    }
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(LibraryIsLoaded(kTestEngine));
}

TEST(EngineHost, ParametersByNameAndRefusals)
{
    EngineLibrary library(kTestEngine);
    EngineInstance engine(library, 44100.0f);
    EXPECT_EQ(engine.BlockSize(), 44u);
    ASSERT_NE(engine.FindParameter("GlobalTuning"), nullptr);
    EXPECT_EQ(engine.FindParameter("globaltuning"), nullptr);
    engine.SetParameter("GlobalTuning", 0.25f);
    EXPECT_FLOAT_EQ(engine.GetParameter("GlobalTuning"), 0.25f);
    EXPECT_THROW(engine.SetParameter("NoSuch", 0.5f), Quorvel::CException);
    EXPECT_THROW(engine.SetParameter("GlobalTuning", 1.5f), Quorvel::CException);
    EXPECT_THROW(engine.SetParameter("GlobalTuning", std::nanf("")), Quorvel::CException);
    EXPECT_THROW(engine.SetParameter("ToolTipText", 0.5f), Quorvel::CException);
    const auto similar = engine.SimilarNames("tuning", 3);
    ASSERT_FALSE(similar.empty());
    EXPECT_EQ(similar.front(), "Sine_Tuning");
}

std::size_t FirstSound(const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1e-7f)
            return i;
    return samples.size();
}

// An event sounds from the start of the internal block that holds its time.
TEST(EngineHost, EventsMoveToTheBlockHoldingTheirTime)
{
    EngineLibrary library(kTestEngine);
    EngineInstance engine(library, 48000.0f);
    const unsigned block = engine.BlockSize();
    for (double seconds : {0.0, 0.01, 0.1003, 0.2})
    {
        Quorvel::tools::EngineRenderSettings settings;
        settings.frames = 24000;
        const auto out = Quorvel::tools::RenderThroughEngine(engine, {{seconds, 0x90, 69, 100}, {0.4, 0x80, 69, 0}}, settings);
        const std::size_t blockStart = std::size_t(seconds * 48000.0) / block * block;
        const std::size_t first = FirstSound(out[0]);
        EXPECT_GE(first, blockStart) << seconds;
        EXPECT_LE(first, blockStart + 2) << seconds;
        engine.ProcessBlock(nullptr, 0); // the note is released: the next render starts silent
    }
}

// More events in one block than the processor's queue holds: the rest follow in the next blocks,
// in order, so the last note-on and every note-off arrive.
TEST(EngineHost, AnOverfullBlockPassesItsEventsOn)
{
    EngineLibrary library(kTestEngine);
    EngineInstance engine(library, 48000.0f);
    std::vector<TimedMidiEvent> events;
    for (int k = 0; k < 300; ++k)
    {
        events.push_back({0.1, 0x90, 60, 90});
        events.push_back({0.1, 0x80, 60, 0});
    }
    events.push_back({0.1, 0x90, 69, 100});
    events.push_back({0.5, 0x80, 69, 0});
    Quorvel::tools::EngineRenderSettings settings;
    settings.frames = 36000;
    const auto out = Quorvel::tools::RenderThroughEngine(engine, events, settings);
    ASSERT_EQ(out[0].size(), 36000u);
    const std::size_t first = FirstSound(out[0]);
    EXPECT_GE(first, 4800u);
    EXPECT_LE(first, 4800u + 4 * engine.BlockSize());
    const std::vector<float> held(out[0].begin() + 9600, out[0].begin() + 9600 + 8192);
    const Quorvel::test::Spectrum spectrum(held, 48000.0);
    EXPECT_GT(spectrum.Magnitude(440.0), 20.0 * spectrum.Magnitude(261.63));
    EXPECT_LT(Quorvel::test::Rms(out[0], 26000), 1e-5) << "a note-off was lost";
}

TEST(EngineHost, ProgressIsReportedUpToTheEnd)
{
    EngineLibrary library(kTestEngine);
    EngineInstance engine(library, 44100.0f);
    Quorvel::tools::EngineRenderSettings settings;
    settings.frames = 44100 * 3 + 1;
    std::vector<double> reports;
    settings.progress = [&](double done) { reports.push_back(done); };
    const auto out = Quorvel::tools::RenderThroughEngine(engine, {}, settings);
    EXPECT_EQ(out[0].size() % engine.BlockSize(), 0u);
    EXPECT_GE(out[0].size(), settings.frames);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

} // namespace
