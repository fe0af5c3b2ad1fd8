// Preset bundles: export and import of a 200-preset bank (goal: under 1 s each), and the peak
// memory of importing a bundle that carries one 50 MB additional file (goal: under 4x the file),
// reported as the counter "peak_rss_growth_x" (growth of the peak resident size over the file).
#include "BenchPresets.h"

#include "jucequorvellib/src/Preset/PresetBundle.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Quorvel::JuceQuorvelLib;

namespace {

namespace fs = std::filesystem;

struct Folder
{
    explicit Folder(const std::string& name)
        : mRoot(fs::temp_directory_path() / ("harlowe_bench_" + name + "_" + std::to_string(::getpid())))
    {
        fs::create_directories(mRoot / "packs");
        fs::create_directories(mRoot / "user");
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    BundleFolders Folders() const { return {mRoot / "packs", mRoot / "user"}; }
    fs::path mRoot;
};

std::vector<PresetData> Bank(int count)
{
    std::vector<PresetData> presets;
    for (int i = 0; i < count; ++i)
    {
        PresetData preset = PresetBench::LibraryPreset(i);
        preset.mId.mPackName = "Bench";
        presets.push_back(std::move(preset));
    }
    return presets;
}

void BM_Export200(benchmark::State& state)
{
    Folder folder("export");
    const std::vector<PresetData> presets = Bank(200);
    for (auto _ : state)
    {
        const ExportResult result = Export(folder.mRoot / "bank.bundle", presets, {}, folder.mRoot / "packs");
        if (!result.mSuccess)
            state.SkipWithError(result.mMessage.c_str());
    }
}
BENCHMARK(BM_Export200)->Unit(benchmark::kMillisecond);

void BM_Import200(benchmark::State& state)
{
    Folder folder("import");
    Export(folder.mRoot / "bank.bundle", Bank(200), {}, folder.mRoot / "packs");
    for (auto _ : state)
    {
        std::vector<PresetData> presets;
        std::vector<PresetDataId> failed;
        if (!Import(folder.mRoot / "bank.bundle", presets, failed, {}, folder.Folders()) || presets.size() != 200)
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_Import200)->Unit(benchmark::kMillisecond);

long PeakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

void BM_ImportBundleWith50MbFile(benchmark::State& state)
{
    constexpr size_t kFileSize = 50u << 20;
    Folder folder("bigimport");
    {
        std::ofstream(folder.mRoot / "big.bin", std::ios::binary) << std::string(kFileSize, 'x');
        const ExportHook hook = [&](PresetData&, std::vector<FileToExport>& files) {
            files.push_back({folder.mRoot / "big.bin", "Samples/big.bin", {}});
        };
        // Exported in a child process, so that the export's own memory does not count here.
        const pid_t child = fork();
        if (child == 0)
            _exit(Export(folder.mRoot / "big.bundle", Bank(1), hook, folder.mRoot / "packs").mSuccess ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        fs::remove(folder.mRoot / "big.bin");
    }
    const long before = PeakRssBytes();
    for (auto _ : state)
    {
        std::vector<PresetData> presets;
        std::vector<PresetDataId> failed;
        fs::remove_all(folder.mRoot / "user");
        if (!Import(folder.mRoot / "big.bundle", presets, failed, {}, folder.Folders()))
            state.SkipWithError("import failed");
    }
    state.counters["peak_rss_growth_x"] = double(PeakRssBytes() - before) / double(kFileSize);
}
BENCHMARK(BM_ImportBundleWith50MbFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
