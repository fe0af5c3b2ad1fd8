// The two steps of a preset load for a full Harlowe preset (every saved parameter of the
// instrument's own description, data/resources/Harlowe.xml), through the plug-in preset manager
// over the tests' fake controller and the slot manager over the fake engine library. Loads run
// synchronously on the benchmark's thread, which is the message thread: both steps, reading
// the file included. The fade-out before the first step is the audio thread's and is left out.
// Goal: both steps under 50 ms together, inside the preset-change fade.
#include "tests/wrapperlib/PlugInPresets/FakePresetController.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace Quorvel::WrapperLib;

struct Bench
{
    Bench()
    {
        ContentLoader loader(92, true, {});
        mLoaded = loader.Load(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml", "") == 1;
        mController = std::make_unique<test::FakePresetController>(false);
        mController->StartEngine(HARLOWE_FAKE_ENGINE_FULL_PATH);
        mController->mProcessing = false;
        mFolder = std::filesystem::temp_directory_path() / ("harlowe_bench_presets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder / "Bank");
        mManager = std::make_unique<PresetManager>(mController.get(), mFolder.string());
        for (int k = 0; k < 2; ++k)
        {
            // Every saved value, each preset a little different from the other.
            mManager->GetParamWrapper().SelectPresetParamsForSave();
            Quorvel::JuceQuorvelLib::PresetData preset = mManager->GetCurrentState();
            preset.mId.mName = "Full" + std::to_string(k);
            preset.mId.mPackName = "Bank";
            preset.mId.mInstrumentId = 92;
            for (auto& [name, value] : preset.mParameters)
                value = k == 0 ? value : 1.0f - value;
            mParameters = preset.mParameters.size() + preset.mData.size();
            mPaths[k] = (mFolder / "Bank" / preset.mId.mName).string();
            Quorvel::JuceQuorvelLib::WritePresetFile(mPaths[k], preset);
        }
    }
    ~Bench()
    {
        mManager.reset();
        mController.reset();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }

    bool mLoaded = false;
    std::unique_ptr<test::FakePresetController> mController;
    std::unique_ptr<PresetManager> mManager;
    std::filesystem::path mFolder;
    std::string mPaths[2];
    std::size_t mParameters = 0;
};

void BM_LoadFullPreset_BothSteps(benchmark::State& state)
{
    Bench bench;
    if (!bench.mLoaded)
    {
        state.SkipWithError("data/resources/Harlowe.xml could not be read");
        return;
    }
    int k = 0;
    for (auto _ : state)
    {
        PresetLoadRequest request;
        request.mPath = bench.mPaths[k++ % 2];
        if (!bench.mManager->RequestPresetLoad(request))
            state.SkipWithError("load failed");
    }
    // The steps as the manager timed them.
    double step1 = 0.0;
    double step2 = 0.0;
    int steps = 0;
    for (const auto& timing : bench.mController->Timings())
    {
        if (timing.mLabel.find("' Step 1 ") != std::string::npos)
        {
            step1 += timing.mValue;
            ++steps;
        }
        else if (timing.mLabel.find("' Step 2") != std::string::npos)
            step2 += timing.mValue;
    }
    if (steps > 0)
    {
        state.counters["step1_ms"] = step1 / steps;
        state.counters["step2_ms"] = step2 / steps;
    }
    state.counters["parameters"] = static_cast<double>(bench.mParameters);
}
BENCHMARK(BM_LoadFullPreset_BothSteps)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
