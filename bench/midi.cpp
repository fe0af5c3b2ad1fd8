// MIDI learn speed: the look-up and takeover that run for every incoming controller message on
// the audio thread, with every controller slot assigned, and loading a user file of 200
// configurations.
#include "jucequorvellib/src/Midi/BasicMidiAssignmentManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

using namespace Quorvel::JuceQuorvelLib;

namespace {

struct TempFolder
{
    TempFolder()
        : path(std::filesystem::temp_directory_path() / ("harlowe_bench_midi_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path / "resources");
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

MidiConfigLocations Locations(const std::filesystem::path& root)
{
    MidiConfigLocations locations;
    const std::string resources = (root / "resources").string() + "/";
    locations.mResourcesFolder = [resources] { return resources; };
    locations.mSharedFolder = [] { return std::string(); };
    locations.mSharedControllerFileName = "Harlowe.xml";
    return locations;
}

// 2,080 assignments: every controller of every channel, in the current configuration and in the
// fallback layout, with all six takeover modes spread over them.
void BM_FindAssignmentAndTakeover(benchmark::State& state)
{
    TempFolder folder;
    BasicMidiAssignmentManager manager(Locations(folder.path));
    MidiAssignmentConfig current;
    current.SetName("Everything");
    MidiAssignmentConfig fallback;
    fallback.SetName("Generic 9 Knobs");
    fallback.mFactory = true;
    fallback.mReadOnly = false;
    int parameter = 0;
    for (int channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
        for (int number = 0; number < MidiAssignmentConfig::kNbControllersPerChannel; ++number) {
            MidiConfigManager::AssignCC(current, number, channel, parameter, false, false);
            current.FindCC(number, channel)->mTakeover = parameter % 6;
            MidiConfigManager::AssignCC(fallback, number, channel, 10000 + parameter, false, false);
            ++parameter;
        }
    }
    manager.AddMidiConfig(current.GetKey(), current, false);
    manager.AddMidiConfig(fallback.GetKey(), fallback, true);
    manager.SetCurrentMidiConfigName(current.GetKey());
    manager.SetCurrentFallbackMidiConfigName(fallback.GetName());
    manager.SetCurrentConfigHasPriority(true);
    manager.SetGlobalTakeoverMode(kTakeoverHook);

    // Controllers in a scattered order, so the tables are not walked in cache order.
    std::vector<std::pair<int, int>> controllers;
    for (int channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int number = 0; number < MidiAssignmentConfig::kNbControllersPerChannel; ++number)
            controllers.emplace_back(number, channel);
    std::shuffle(controllers.begin(), controllers.end(), std::mt19937(7));

    std::size_t i = 0;
    int step = 0;
    float parameterValue = 0.5f;
    for (auto _ : state) {
        const auto [number, channel] = controllers[i];
        i = i + 1 == controllers.size() ? 0 : i + 1;
        const MidiAssignmentInfo info = manager.FindAssignment(number, channel, true);
        float value = parameterValue;
        const float incoming = static_cast<float>(step++ & 127) / 127.0f;
        if (manager.ComputeTakeoverValue(1, number, channel, info.mTakeoverMode, value, incoming))
            parameterValue = value;
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(parameterValue);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindAssignmentAndTakeover);

// A user file of 200 configurations with 32 controllers each, read into a fresh manager.
void BM_Load200Configurations(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = (folder.path / "plugin.prefmidi.xml").string();
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n";
        for (int c = 0; c < 200; ++c) {
            out << "\t<midiconfig name=\"Configuration " << c << "\" factory=\"0\">\n";
            for (int a = 0; a < 32; ++a)
                out << "\t\t<assignment controller=\"" << (a + c) % 120 << "\" paramid=\"" << a
                    << "\" min=\"0.1\" max=\"0.9\" channel=\"" << a % 16 << "\"/>\n";
            out << "\t</midiconfig>\n";
        }
        out << "</rootnode>\n";
    }
    for (auto _ : state) {
        BasicMidiAssignmentManager manager(Locations(folder.path));
        if (!manager.LoadMIDIConfigs(path, false) || manager.GetNbMidiConfigs() != 200)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Load200Configurations)->Unit(benchmark::kMillisecond);

} // namespace
