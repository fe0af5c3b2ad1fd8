// The undo history and the NKS metadata: recording 10,000 transactions of parameter changes, the
// memory held by 100 preset-load steps of Harlowe's whole state, and building Harlowe's NKS
// metadata document as a host asks for it.
#include "basictools/Resources.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "public.sdk/source/common/memorystream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

class NullParams : public IUndoParamTarget
{
public:
    void BeginEdit(int, std::uint32_t) override {}
    void SetParamValue(int, std::uint32_t, const ParamValue&) override {}
    void EndEdit(int, std::uint32_t) override {}
    void MarkPresetModified() override {}
    std::string GetParamName(std::uint32_t) const override { return "Tremolo Depth"; }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t) const override { return nullptr; }
    std::string GetParamValueText(std::uint32_t, float) const override { return "42.0"; }
};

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
};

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

// One initialized controller over Harlowe's description, with the factory MIDI configurations.
struct HarloweController
{
    HarloweController()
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
        mController->LoadMIDIConfigs(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/plugin.prefmidi.xml", true);
    }
    ~HarloweController()
    {
        mController->terminate();
        mController = nullptr;
    }

    test::TempFolder mFolder{"harlowe_bench_undo_"};
    BenchHost mHost;
    Steinberg::IPtr<BaseController> mController;
};

std::unique_ptr<HarloweController> gController;

BaseController& Controller()
{
    if (!gController)
        gController = std::make_unique<HarloweController>();
    return *gController->mController;
}

// 10,000 edits 200 ms apart: one transaction each, the history at its count cap for most of them.
void BM_AddChangeTenThousandTransactions(benchmark::State& state)
{
    constexpr int kChanges = 10000;
    NullParams params;
    for (auto _ : state)
    {
        std::int64_t now = 1'000'000'000;
        UndoSystem undo([&now] { return now; }, {});
        for (int k = 0; k < kChanges; ++k)
        {
            now += 200'000'000;
            const auto id = static_cast<std::uint32_t>(k % 300);
            undo.AddChange(std::make_unique<ParameterUndoableChange>(id, ParamValue(0.25f), ParamValue(0.75f), params));
        }
        benchmark::DoNotOptimize(undo.GetNumberOfTransactions());
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_AddChangeTenThousandTransactions)->Unit(benchmark::kMillisecond);

// A drag: 10,000 changes of one parameter merged into one transaction.
void BM_AddChangeMergedDrag(benchmark::State& state)
{
    constexpr int kChanges = 10000;
    NullParams params;
    for (auto _ : state)
    {
        std::int64_t now = 1'000'000'000;
        UndoSystem undo([&now] { return now; }, {});
        for (int k = 0; k < kChanges; ++k)
        {
            now += 10'000'000;
            undo.AddChange(std::make_unique<ParameterUndoableChange>(
                7, ParamValue(0.0f), ParamValue(static_cast<float>(k + 1) / kChanges), params));
        }
        benchmark::DoNotOptimize(undo.GetNumberOfTransactions());
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_AddChangeMergedDrag)->Unit(benchmark::kMillisecond);

// 100 preset loads of Harlowe's whole state: the bytes the history holds, within its cap.
void BM_HeldBytesOfHundredPresetLoads(benchmark::State& state)
{
    const JuceQuorvelLib::PresetData snapshot = Controller().BuildStateRecord();
    NullPresetTarget target;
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
    state.counters["parameters_per_state"] = static_cast<double>(snapshot.mParameters.size() + snapshot.mData.size());
}
BENCHMARK(BM_HeldBytesOfHundredPresetLoads)->Unit(benchmark::kMillisecond)->Iterations(3);

// What an NKS host's request costs: the whole document built and written into its stream.
void BM_WriteHarloweNksMetadata(benchmark::State& state)
{
    BaseController& controller = Controller();
    std::int64_t size = 0;
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream;
        benchmark::DoNotOptimize(controller.WriteNKSPerformanceGroups(&stream));
        size = stream.getSize();
    }
    state.counters["document_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteHarloweNksMetadata)->Unit(benchmark::kMillisecond);

} // namespace
