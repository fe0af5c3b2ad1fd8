// Preset file speed: the load path (read, post-load fix-up), the verified save (temporary file,
// sync, read-back, rename) and the database population, which reads the head of every file.
#include "BenchPresets.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Quorvel::JuceQuorvelLib;

namespace {

namespace fs = std::filesystem;

class BenchFolder
{
public:
    explicit BenchFolder(const std::string& name)
        : mRoot(fs::temp_directory_path() / ("harlowe_bench_" + name + "_" + std::to_string(::getpid())))
    {
        fs::create_directories(mRoot);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const fs::path& Root() const { return mRoot; }

    // Writes the preset where its record says it lives, so that the self-check finds nothing to do.
    fs::path Put(PresetData preset) const
    {
        const fs::path path = PresetData::BuildPresetPath(preset.mId, mRoot / "Harlowe", preset.mId.mIsFactory);
        fs::create_directories(path.parent_path());
        std::ofstream os(path, std::ios::binary);
        SavePresetArchive(os, preset);
        return path;
    }

private:
    fs::path mRoot;
};

PresetData WorstCaseUserPreset()
{
    PresetData preset = PresetBench::WorstCasePreset();
    preset.mId.mPackName = "Bench";
    return preset;
}

void BM_ReadPresetFile(benchmark::State& state)
{
    const BenchFolder folder("read");
    const fs::path path = folder.Put(WorstCaseUserPreset());
    const auto flags = static_cast<PresetFileReadFlags>(state.range(0));
    for (auto _ : state)
    {
        PresetData read;
        if (!ReadPresetFile(path, read, flags))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read.mParameters.size());
    }
}
BENCHMARK(BM_ReadPresetFile)->ArgName("flags")->Arg(0)->Arg(kCheckAgainstFileSystem | kPostLoadFixUp);

void BM_FixUpAfterLoad(benchmark::State& state)
{
    PresetData preset = WorstCaseUserPreset();
    for (auto _ : state)
        benchmark::DoNotOptimize(PresetData::FixUpAfterLoad(preset));
}
BENCHMARK(BM_FixUpAfterLoad);

// Includes the fsync that makes the save survive a power cut: the figure depends on the disk.
void BM_WritePresetFile(benchmark::State& state)
{
    const BenchFolder folder("write");
    PresetData preset = WorstCaseUserPreset();
    const fs::path path = PresetData::BuildPresetPath(preset.mId, folder.Root() / "Harlowe", false);
    for (auto _ : state)
    {
        if (!WritePresetFile(path, preset))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WritePresetFile)->Unit(benchmark::kMicrosecond);

void BM_WriteAndReadBack(benchmark::State& state)
{
    const BenchFolder folder("roundtrip");
    PresetData preset = WorstCaseUserPreset();
    const fs::path path = PresetData::BuildPresetPath(preset.mId, folder.Root() / "Harlowe", false);
    for (auto _ : state)
    {
        PresetData read;
        if (!WritePresetFile(path, preset) || !ReadPresetFile(path, read, kCheckAgainstFileSystem | kPostLoadFixUp))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(read.mParameters.size());
    }
}
BENCHMARK(BM_WriteAndReadBack)->Unit(benchmark::kMicrosecond);

void BM_ReadPresetIdLibrary(benchmark::State& state)
{
    constexpr int kFileCount = 5000;
    const BenchFolder folder("library");
    std::vector<fs::path> paths;
    paths.reserve(kFileCount);
    for (int i = 0; i < kFileCount; ++i)
        paths.push_back(folder.Put(PresetBench::LibraryPreset(i)));
    const auto flags = static_cast<PresetFileReadFlags>(state.range(0));
    for (auto _ : state)
    {
        for (const auto& path : paths)
        {
            PresetDataId head;
            if (!ReadPresetId(path, head, flags))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(head.mName.size());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFileCount);
}
BENCHMARK(BM_ReadPresetIdLibrary)
    ->ArgName("flags")
    ->Arg(0)
    ->Arg(kCheckAgainstFileSystem | kPostLoadFixUp)
    ->Unit(benchmark::kMillisecond);

} // namespace
