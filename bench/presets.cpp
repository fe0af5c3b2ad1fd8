// Preset archive speed: saving and loading the largest preset the macro system allows, and the
// database population path, which reads only the head of every preset file in the library.
#include "BenchPresets.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Quorvel::JuceQuorvelLib;

namespace {

using PresetBench::WorstCasePreset;

void BM_WriteWorstCasePreset(benchmark::State& state)
{
    PresetData preset = WorstCasePreset();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::ostringstream os;
        SavePresetArchive(os, preset);
        bytes = os.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteWorstCasePreset);

void BM_ReadWorstCasePreset(benchmark::State& state)
{
    PresetData preset = WorstCasePreset();
    std::ostringstream os;
    SavePresetArchive(os, preset);
    const std::string text = os.str();
    for (auto _ : state)
    {
        std::istringstream is(text);
        PresetData read;
        LoadPresetArchive(is, read);
        benchmark::DoNotOptimize(read.mParameters.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadWorstCasePreset);

class PresetLibrary
{
public:
    static constexpr int kFileCount = 5000;

    PresetLibrary()
        : mRoot(std::filesystem::temp_directory_path() / ("harlowe_bench_presets_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mRoot);
        for (int i = 0; i < kFileCount; ++i)
        {
            PresetData preset = PresetBench::LibraryPreset(i);
            const auto path = mRoot / std::to_string(i);
            std::ofstream os(path, std::ios::binary);
            SavePresetArchive(os, preset);
            mPaths.push_back(path);
        }
    }
    ~PresetLibrary()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    const std::vector<std::filesystem::path>& Paths() const { return mPaths; }

private:
    std::filesystem::path mRoot;
    std::vector<std::filesystem::path> mPaths;
};

void BM_ReadPresetHeads(benchmark::State& state)
{
    const PresetLibrary library;
    for (auto _ : state)
    {
        for (const auto& path : library.Paths())
        {
            std::ifstream is(path, std::ios::binary);
            PresetDataParseHelper head;
            LoadPresetArchive(is, head);
            benchmark::DoNotOptimize(head.mId.mName.size());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PresetLibrary::kFileCount);
}
BENCHMARK(BM_ReadPresetHeads)->Unit(benchmark::kMillisecond);

} // namespace
