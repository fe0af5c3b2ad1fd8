// The controller's edit path: MIDI controller values arriving through their helper parameters,
// an editor edit applied on the message thread, and the time from a post on another thread to
// the value applied on the message thread (woken at once, or at the next hand-off tick for a
// real-time poster). Its life cycle: initialize to a ready instance over Harlowe's description
// (warm: the description was read once in the process; the samples load later, in the engine),
// and the host state of a full Harlowe setting written and read back. The undo history's memory
// for preset loads, and the NKS metadata request.
#include "basictools/Resources.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/common/memorystream.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

class BenchHost : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        name[0] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IHostApplication::iid, Steinberg::Vst::IHostApplication)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class CountingListener : public IParamListener
{
public:
    void OnParamChanged(std::uint32_t, const ParamValue&, int) override { mCount.fetch_add(1); }
    std::atomic<int> mCount{0};
};

// One initialized controller over Harlowe's description for every benchmark of the program.
struct ControllerFixture
{
    ControllerFixture()
    {
        std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml");
        std::stringstream text;
        text << in.rdbuf();
        mFolder.WriteText("resources/Harlowe.xml", text.str());
        Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
        ProcessorDescriptors::Instance()->Clear();
        mController = Steinberg::owned(new BaseController(BaseController::kProductInstrumentId));
        mController->LoadDescriptionXml("Harlowe.so");
        mController->initialize(&mHost);
        mVolume = InstrumentParamDescArray::FindParamIdByName(BaseController::kProductInstrumentId, "Dynamics").value();
        mController->RegisterParamListener(mVolume, &mListener);
    }
    ~ControllerFixture()
    {
        mController->terminate();
        mController = nullptr;
    }

    test::TempFolder mFolder{"harlowe_bench_controller_"};
    BenchHost mHost;
    Steinberg::IPtr<BaseController> mController;
    CountingListener mListener;
    std::uint32_t mVolume = 0;
};

std::unique_ptr<ControllerFixture> gFixture;

ControllerFixture& Fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<ControllerFixture>();
    return *gFixture;
}

void BM_SetParamNormalizedOnMidiHelper(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    const std::uint32_t first = ParameterDescriptors::GetFirstMIDICCHelperVstIndex(controller.GetInstrumentId());
    std::uint32_t k = 0;
    for (auto _ : state)
    {
        const double value = static_cast<double>(k & 127) / 127.0;
        benchmark::DoNotOptimize(controller.setParamNormalized(first + (k % kMidiHelperCount), value));
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetParamNormalizedOnMidiHelper);

void BM_ApplyParamChangeOfAGuiEdit(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    const std::uint32_t id = Fixture().mVolume;
    BaseParameter* parameter = controller.FindParameter(id);
    int k = 0;
    for (auto _ : state)
    {
        ParamValue value((k++ & 1) ? 0.25f : 0.75f);
        benchmark::DoNotOptimize(controller.ApplyParamChange(BaseController::kFirstListenerSource, id, value, parameter, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyParamChangeOfAGuiEdit);

// Wall time from the post to the listener's notification on the message thread.
void PostToApply(benchmark::State& state, bool realtime)
{
    ControllerFixture& fixture = Fixture();
    std::unique_ptr<RealtimeThreadScope> scope;
    if (realtime)
        scope = std::make_unique<RealtimeThreadScope>();
    int k = 0;
    for (auto _ : state)
    {
        const int before = fixture.mListener.mCount.load();
        const auto start = std::chrono::steady_clock::now();
        ParamValue value((k++ & 1) ? 0.3f : 0.6f);
        fixture.mController->SetParamValue(BaseController::kSourceEngine, fixture.mVolume, value);
        while (fixture.mListener.mCount.load() == before)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_PostToApplyLatency(benchmark::State& state) { PostToApply(state, false); }
BENCHMARK(BM_PostToApplyLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PostToApplyLatencyFromTheAudioThread(benchmark::State& state) { PostToApply(state, true); }
BENCHMARK(BM_PostToApplyLatencyFromTheAudioThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

Steinberg::IPtr<BaseController> CreateController()
{
    ProcessorDescriptors::Instance()->Clear();
    auto controller = Steinberg::owned(new BaseController(BaseController::kProductInstrumentId));
    controller->LoadDescriptionXml("Harlowe.so");
    return controller;
}

void BM_InitializeToReady(benchmark::State& state)
{
    ControllerFixture& fixture = Fixture(); // the description has been read once: warm
    for (auto _ : state)
    {
        state.PauseTiming();
        auto controller = CreateController();
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller->initialize(&fixture.mHost));
        state.PauseTiming();
        controller->terminate();
        controller = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitializeToReady)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GetStateOfAFullSetting(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream;
        benchmark::DoNotOptimize(controller.getState(&stream));
        bytes = stream.getSize();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetStateOfAFullSetting)->Unit(benchmark::kMillisecond);

// Read, posted and applied on the message thread.
void BM_SetStateOfAFullSetting(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    Steinberg::MemoryStream saved;
    controller.getState(&saved);
    const std::string bytes(saved.getData(), static_cast<std::size_t>(saved.getSize()));
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
        benchmark::DoNotOptimize(controller.setState(&stream));
        juce::MessageManager::getInstance()->callFunctionOnMessageThread(
            [](void* data) -> void* {
                static_cast<BaseController*>(data)->GetMessageListener()->Drain();
                return nullptr;
            },
            &controller);
    }
}
BENCHMARK(BM_SetStateOfAFullSetting)->Unit(benchmark::kMillisecond);


// The bytes the undo history holds for 100 preset loads of Harlowe's whole state, against its cap.
void BM_UndoHeldBytesOfHundredPresetLoads(benchmark::State& state)
{
    class NullPresetTarget : public IPresetUndoTarget
    {
    public:
        bool HasBrowserController() const override { return true; }
        JuceQuorvelLib::PresetData CapturePresetFromParameters() override { return {}; }
        const JuceQuorvelLib::PresetData& GetCurrentPreset() const override { return mPreset; }
        bool IsCurrentPresetModified() const override { return false; }
        void MarkModified() override {}
        std::string WriteTemporaryPresetFile(const JuceQuorvelLib::PresetData&) override { return {}; }
        void RemoveTemporaryPresetFiles() override {}
        bool LoadPresetFromPath(int, int, const std::string&, int, bool) override { return true; }
        JuceQuorvelLib::PresetData mPreset;
    } target;
    const JuceQuorvelLib::PresetData snapshot = Fixture().mController->BuildStateRecord();
    std::size_t held = 0;
    int kept = 0;
    for (auto _ : state)
    {
        std::int64_t now = 1'000'000'000;
        UndoSystem undo([&now] { return now; }, {});
        for (int k = 0; k < 100; ++k)
        {
            now += 200'000'000;
            undo.AddChange(std::make_unique<PresetUndoableChange>(target, false, snapshot, snapshot, 0));
        }
        held = undo.GetHeldBytes();
        kept = undo.GetNumberOfTransactions();
    }
    state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
    state.counters["cap_MiB"] = static_cast<double>(UndoLimits{}.mMaxHeldBytes) / (1024.0 * 1024.0);
    state.counters["steps_kept"] = kept;
    state.counters["values_per_state"] = static_cast<double>(snapshot.mParameters.size() + snapshot.mData.size());
}
BENCHMARK(BM_UndoHeldBytesOfHundredPresetLoads)->Unit(benchmark::kMillisecond)->Iterations(3);

// An NKS host's request: Harlowe's whole metadata document built and written into its stream.
void BM_WriteNksMetadata(benchmark::State& state)
{
    BaseController& controller = *Fixture().mController;
    controller.LoadMIDIConfigs(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/plugin.prefmidi.xml", true);
    std::int64_t size = 0;
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream;
        benchmark::DoNotOptimize(controller.WriteNKSPerformanceGroups(&stream));
        size = stream.getSize();
    }
    state.counters["document_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteNksMetadata)->Unit(benchmark::kMillisecond);

} // namespace

// The controller goes before the process-wide objects it uses do.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gFixture.reset();
    benchmark::Shutdown();
    return 0;
}
