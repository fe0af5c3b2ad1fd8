// Real-time factor and memory of the whole processor (both sample layers, tone EQ, output
// amplifier with tremolo, the pedal rig), driven through the engine library exactly as the
// plug-in drives it: dlopen, factory, internal blocks, denormals flushed.
//
// Voices: each held key sounds in both sample layers, so 8, 32 and 128 voices are 4, 16 and 64
// keys spread over the keyboard, struck again every second (their release voices overlap the
// next strike for a moment); 0 voices is an idle instance, nothing played. "rig" 1 is a full
// rack (compressor, chorus, tape echo and plate reverb pedals at half wet, the valve amplifier,
// the convolution reverb); 0 is the same rack with the rig's own bypass engaged.
//
// rt_factor: seconds of audio rendered per second of wall time (above 1 is faster than real
// time), counting the audio thread's CPU time (the sample engine's streaming threads work beside
// it). Memory: RSS growth for the first processor (its sample streaming set-up included) and for
// each further one, and the process's peak RSS; with the rack active when the engine has one.
//
// HARLOWE_ENGINE=<path> selects another engine library.

#include "tools/render/EngineInstance.h"
#include "tools/render/EngineLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quorvel::tools::EngineInstance;
using Quorvel::tools::EngineLibrary;

std::string EnginePath()
{
    const char* path = std::getenv("HARLOWE_ENGINE");
    return path != nullptr ? path : HARLOWE_ENGINE_LIBRARY_PATH;
}

// One library for the whole program, as the plug-in keeps it for all its processors.
EngineLibrary* Library(std::string& error)
{
    static std::unique_ptr<EngineLibrary> library;
    static std::string loadError;
    if (!library && loadError.empty())
    {
        try
        {
            library = std::make_unique<EngineLibrary>(EnginePath());
        }
        catch (const std::exception& e)
        {
            loadError = e.what();
        }
    }
    error = loadError;
    return library.get();
}

// The parameter named `suffix` or ending in "_" + suffix (the instrument's module path is
// the engine's business).
const EngineInstance::Parameter* Find(const EngineInstance& engine, const std::string& suffix)
{
    if (const auto* exact = engine.FindParameter(suffix))
        return exact;
    for (const auto& p : engine.Parameters())
        if (p.name.size() > suffix.size() && p.name.compare(p.name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            p.name[p.name.size() - suffix.size() - 1] == '_')
            return &p;
    return nullptr;
}

// The normalized value that selects `value` of a stepped parameter of `count` values.
float Stepped(int value, int count)
{
    return (float(value) + 0.5f) / float(count);
}

struct Setting
{
    const char* name;
    float value;
};

// Sets what it finds; returns the names it could not find.
std::string Apply(EngineInstance& engine, const std::vector<Setting>& settings)
{
    std::string missing;
    for (const Setting& s : settings)
    {
        if (const auto* p = Find(engine, s.name))
            engine.SetParameter(p->name, s.value);
        else
            missing += std::string(missing.empty() ? "" : ", ") + s.name;
    }
    return missing;
}

// Sets the instrument and the rack up; returns what the engine lacks. An engine without any of
// the rack's parameters (the small test library) runs as "rack bypassed".
std::string Configure(EngineInstance& engine, bool rig)
{
    const std::string instrument = Apply(engine, {{"GlobalTuning", 0.5f},
                                                  {"DirectOutVolume", 0.7f},
                                                  {"TremoloOnOff", 1.0f},
                                                  {"TremoloDepth", 0.5f}});
    if (!instrument.empty())
        return instrument;
    const std::vector<Setting> rack = {
        {"Pedal1_ModuleType", Stepped(3, 16)},  // compressor
        {"Pedal2_ModuleType", Stepped(1, 16)},  // chorus
        {"Pedal3_ModuleType", Stepped(12, 16)}, // tape echo
        {"Pedal4_ModuleType", Stepped(8, 16)},  // plate reverb
        {"Pedal1_Wet", 0.5f},
        {"Pedal2_Wet", 0.5f},
        {"Pedal3_Wet", 0.5f},
        {"Pedal4_Wet", 0.5f},
        {"Amplifier_TargetModuleType", Stepped(1, 3)}, // the valve amplifier
        {"VozarOdu_Bypass", rig ? 0.0f : 1.0f},
    };
    const std::string missing = Apply(engine, rack);
    if (!rig && Find(engine, "VozarOdu_Bypass") == nullptr && Find(engine, "Pedal1_ModuleType") == nullptr)
        return {};
    return missing;
}

std::vector<EngineInstance::MidiMessage> Strike(int keys, bool release)
{
    std::vector<EngineInstance::MidiMessage> events;
    for (int k = 0; k < keys; ++k)
    {
        const auto note = static_cast<std::uint8_t>(21 + k * 88 / keys);
        if (release)
            events.push_back({0x80, note, 0});
        events.push_back({0x90, note, static_cast<std::uint8_t>(60 + (k * 37) % 60)});
    }
    return events;
}

// Plays `blocks` internal blocks, the events first (spread over as many blocks as the queue needs).
void Play(EngineInstance& engine, std::vector<EngineInstance::MidiMessage> events, std::size_t blocks)
{
    std::size_t next = 0;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        next += engine.ProcessBlock(events.data() + next, events.size() - next);
        if ((b + 1) % 16 == 0)
            engine.EndHostBlock();
    }
}

// rig: 1 active, 0 bypassed, -1 active when the engine has a rack (the memory figures).
std::unique_ptr<EngineInstance> Prepare(benchmark::State& state, float rate, int rig)
{
    std::string error;
    EngineLibrary* library = Library(error);
    if (library == nullptr)
    {
        state.SkipWithError(("no engine library: " + error).c_str());
        return nullptr;
    }
    auto engine = std::make_unique<EngineInstance>(*library, rate);
    if (rig < 0)
        rig = Find(*engine, "VozarOdu_Bypass") != nullptr && Find(*engine, "Pedal1_ModuleType") != nullptr ? 1 : 0;
    const std::string missing = Configure(*engine, rig != 0);
    if (!missing.empty())
    {
        state.SkipWithError(("the engine has no parameter " + missing).c_str());
        return nullptr;
    }
    if (!engine->WaitUntilLoaded(std::chrono::minutes(5)))
    {
        state.SkipWithError("the samples did not load within 5 minutes");
        return nullptr;
    }
    return engine;
}

void ProcessorRealTime(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    auto engine = Prepare(state, rate, state.range(2) != 0 ? 1 : 0);
    if (!engine)
        return;
    const std::size_t blocksPerSecond = std::size_t(rate) / engine->BlockSize();
    // Settle the rack's switches and the first strike. Silence (no voice) is timed once every
    // tail has decayed and the rack's hold (the tape echo's 16.5 s among it) has passed.
    Play(*engine, Strike(voices / 2, false), voices == 0 ? 20 * blocksPerSecond : blocksPerSecond / 2);

    double audioSeconds = 0.0;
    for (auto _ : state)
    {
        Play(*engine, Strike(voices / 2, true), blocksPerSecond);
        audioSeconds += double(blocksPerSecond * engine->BlockSize()) / rate;
    }
    state.counters["rt_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] = benchmark::Counter(audioSeconds * rate, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}

double StatusMegabytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0; // kB
    return 0.0;
}

// Processors created one after another at a rate, each loaded and playing for 20 s: the RSS
// each one adds (the goal holds at 48 kHz).
void ProcessorMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    std::vector<double> growth;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<EngineInstance>> engines;
        double before = StatusMegabytes("VmRSS:");
        for (int k = 0; k < count; ++k)
        {
            auto engine = Prepare(state, rate, -1);
            if (!engine)
                return;
            // Long enough for every delay line in use to have been written through (the
            // tape echo's loop is 16.25 s): lines take resident memory as they are written.
            Play(*engine, Strike(32, false), 20 * static_cast<std::size_t>(rate) / engine->BlockSize());
            const double after = StatusMegabytes("VmRSS:");
            growth.push_back(after - before);
            before = after;
            engines.push_back(std::move(engine));
        }
    }
    double next = 0.0;
    for (std::size_t k = 1; k < growth.size(); ++k)
        next += growth[k];
    state.counters["rss_first_MB"] = growth.empty() ? 0.0 : growth.front();
    state.counters["rss_each_next_MB"] = growth.size() > 1 ? next / double(growth.size() - 1) : 0.0;
    state.counters["peak_rss_MB"] = StatusMegabytes("VmHWM:");
}

} // namespace

// Memory first: the timing runs below leave freed memory in the allocator's pools.
// One rate per process: a second run would reuse the first one's freed pools.
BENCHMARK(ProcessorMemory)
    ->ArgNames({"instances", "rate"})
    ->Args({4, 48000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessorRealTime)
    ->ArgNames({"rate", "voices", "rig"})
    ->ArgsProduct({{44100, 96000}, {0, 8, 32, 128}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
