// The plug-in bundle as a host meets it (JUCE's VST 3 hosting, build/vst3/Harlowe.vst3):
// CreationToFirstSound: from the host's call that creates an instance (and, cold, its scan of
//   the bundle) through its preparation to the first block that carries sound, a key pressed every 50 ms meanwhile (a note that
//   arrives before the samples are there is lost), blocks paced in real time. Cold: the first
//   instance of the process (module load, the plug-in's GUI runtime, description files, samples
//   from the disk cache); Warm: every later one (goal: under 1 s).
// MemoryPerFurtherInstance: resident memory that each instance beyond the first adds, once it
//   has played (counter MB_per_instance).
#include "tools/render/pluginhost/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using Quorvel::tools::PluginHost;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    double total = 0.0, resident = 0.0;
    statm >> total >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Seconds from `start` to the first block of `instance` with sound; negative when none came
// within 30 s.
double SecondsToFirstSound(juce::AudioPluginInstance& instance, Clock::time_point start)
{
    juce::AudioBuffer<float> buffer(std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                    kBlock);
    const auto blockTime = std::chrono::duration<double>(kBlock / kRate);
    const auto playStart = Clock::now();
    for (int block = 0; Clock::now() - start < std::chrono::seconds(30); ++block)
    {
        juce::MidiBuffer midi;
        if (block % 5 == 0)
        {
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 1);
        }
        buffer.clear();
        instance.processBlock(buffer, midi);
        if (buffer.getMagnitude(0, kBlock) > 1e-4f)
            return std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = playStart + std::chrono::duration_cast<Clock::duration>(blockTime * (block + 1));
        PluginHost::PumpMessages(static_cast<int>(
            std::max<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count(), 0)));
    }
    return -1.0;
}

bool Report(benchmark::State& state, double seconds)
{
    if (seconds < 0.0)
    {
        state.SkipWithError("no sound within 30 s");
        return false;
    }
    state.SetIterationTime(seconds);
    return true;
}

// Registered first, so it meets the process cold; the host's scan of the bundle counts, as a
// host without a plug-in cache does it.
void CreationToFirstSound_Cold(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        PluginHost host(HARLOWE_BUNDLE_DIR, kRate, kBlock);
        if (!Report(state, SecondsToFirstSound(host.Instance(), start)))
            return;
    }
}
BENCHMARK(CreationToFirstSound_Cold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A further instance of a scanned plug-in, as a host adds one to a project.
void CreationToFirstSound_Warm(benchmark::State& state)
{
    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, kBlock);
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto instance = host.CreateInstance();
        if (!Report(state, SecondsToFirstSound(*instance, start)))
            return;
        instance->releaseResources();
    }
}
BENCHMARK(CreationToFirstSound_Warm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Plays a few notes so the instance loads what it plays with.
void Play(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                    kBlock);
    for (int block = 0; block < 100; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 10 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + block / 10, 0.8f), 0);
        buffer.clear();
        instance.processBlock(buffer, midi);
        PluginHost::PumpMessages(5);
    }
}

void MemoryPerFurtherInstance(benchmark::State& state)
{
    constexpr int kFurther = 4;
    for (auto _ : state)
    {
        PluginHost host(HARLOWE_BUNDLE_DIR, kRate, kBlock);
        Play(host.Instance());
        const double before = ResidentMegabytes();
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> further;
        for (int k = 0; k < kFurther; ++k)
        {
            further.push_back(host.CreateInstance());
            Play(*further.back());
        }
        state.counters["MB_per_instance"] = (ResidentMegabytes() - before) / kFurther;
        for (auto& instance : further)
            instance->releaseResources();
        further.clear();
    }
}
BENCHMARK(MemoryPerFurtherInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
