// The plug-in's process call around an engine that does nothing (it clears its outputs): what
// the controller's per-block work (fades, swap servicing, silence decision, note marker, safety
// clip) and the mixer cost per host block at 48 kHz, for 32, 512 and 4,096 frames; and the safety
// clip alone on blocks whose every sample lies above +8 dB.
#include "bench/NullEngine.h"
#include "engine/processor/ProcessorInterface.h"
#include "support/HostProcessData.h"
#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"
#include "wrapperlib/src/HostProcessing/SafetyClip.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/IParametersModifier.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <benchmark/benchmark.h>
#include <public.sdk/source/vst/vstbus.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

constexpr std::uint32_t kInstrument = 9200;

// The engine: clears its outputs, nothing else.
using EmptyProcessor = bench::NullEngineProcessor;

class EmptyFactory final : public Processor::IProcessorFactory
{
public:
    EmptyFactory() : IProcessorFactory("1.0.0", "bench", "Empty") {}
    std::int32_t GetInterfaceVersion() override { return 9; }
    Processor::IProcessor* CreateProcessor() override { return new EmptyProcessor(); }
};

class BenchController final : public IProcessingController, public IEngineController, public IParametersModifier
{
public:
    // IProcessingController
    IEngineController& GetEngineController() override { return *this; }
    IParametersModifier* GetParametersModifier() override { return this; }
    ITimingSink* GetTimingSink() override { return nullptr; }
    std::string GetHostName() const override { return "Bench"; }
    std::uint32_t GetHostCategory() const override { return 0; }
    bool IsInitialized() const override { return true; }
    bool IsApplyingPresetData() const override { return false; }
    bool IsLoadingPreset() const override { return false; }
    bool IsSlotEditorVisible(std::uint32_t) const override { return false; }
    SlotRecord& GetSlotRecord(int group, std::uint32_t slot) override { return mSlots[group != 0 ? 1 : 0][slot]; }
    std::optional<std::uint32_t> FindReservedParamId(std::string_view, std::uint32_t) const override
    {
        return std::nullopt;
    }
    std::optional<std::uint32_t> FindReservedInternalParamId(std::string_view, std::uint32_t) const override
    {
        return std::nullopt;
    }
    void SetParamValue(int, std::uint32_t, const ParamValue&) override {}
    const ParamValue* GetParamRawValue(std::uint32_t) const override { return nullptr; }
    void PostSampleRateNotice(bool, float, float) override {}
    void NotifyHost(std::int32_t, std::int32_t) override {}
    void NotifyHostTiming(const std::string&, const std::string&, float) override {}
    void ApplyVoiceConfig(std::uint32_t, int) override {}
    std::optional<EngineCacheSettings> GetEngineCacheSettings() const override { return std::nullopt; }
    void SetSwapReleaseTimerRunning(bool) override {}
    // IEngineController
    std::uint32_t GetSlotCount() const override { return 1; }
    std::int32_t GetSlotInstrument(std::uint32_t slot) const override { return slot == 0 ? kInstrument : 0; }
    bool IsEngineRunning() const override { return true; }
    float GetParamValue(std::uint32_t) const override { return 0.5f; }
    void PullEngineOutputParams() override {}
    bool IsParamInputLocked() const override { return false; }
    std::optional<std::uint32_t> GetReservedParamId(int, std::uint32_t) const override { return std::nullopt; }
    std::optional<std::uint32_t> GetReservedInternalParamId(int, std::uint32_t) const override { return std::nullopt; }
    void ResetMidiTakeover() override {}

    std::array<std::array<SlotRecord, 3>, 2> mSlots;
};

// range(0): host block frames at 48 kHz.
void ProcessCall(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const auto frames = static_cast<std::int32_t>(state.range(0));
    static const bool registered = [] {
        InstrumentParamDescArray::AddInstrument(kInstrument);
        return true;
    }();
    (void)registered;
    ProcessorDescriptors::Instance()->Clear();
    ProcessorDescriptors::Instance()->AddDescriptor("none", "Empty", true);

    BenchController controller;
    controller.mSlots[0][0].mInstrumentId = kInstrument;
    Steinberg::Vst::BusList audioIn(Steinberg::Vst::kAudio, Steinberg::Vst::kInput);
    Steinberg::Vst::BusList audioOut(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput);
    Steinberg::Vst::BusList eventIn(Steinberg::Vst::kEvent, Steinberg::Vst::kInput);
    Steinberg::Vst::BusList eventOut(Steinberg::Vst::kEvent, Steinberg::Vst::kOutput);
    ControllerProcessing processing(controller, {audioIn, audioOut, eventIn, eventOut});
    processing.InitProcessing(); // no library: the empty engine goes into the slot by hand
    EmptyFactory factory;
    PlugInSlot& slot = processing.GetPlugInsManager()->GetSlots()[0];
    slot.mHandler = std::make_unique<PlugInHandler>("Empty", static_cast<std::int32_t>(kInstrument), &factory, nullptr);
    slot.mProcessorId = 0;
    if (!slot.mHandler->InitProcessor(false))
    {
        state.SkipWithError("the empty engine did not bind");
        return;
    }
    processing.setupProcessing({Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 4096, 48000.0});
    processing.setActive(true);

    test::HostBlock host(48000.0, 4096);
    for (auto _ : state)
    {
        host.mData.numSamples = frames;
        benchmark::DoNotOptimize(processing.process(host.mData));
    }
    processing.setActive(false);
    slot.Clear();
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["block_us_at_48k"] = 1e6 * frames / 48000.0;
    ProcessorDescriptors::Instance()->Clear();
}
BENCHMARK(ProcessCall)->ArgName("frames")->Arg(32)->Arg(512)->Arg(4096);

// range(0): frames of a block whose every sample is above +8 dB.
void ClipLoudBlock(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    std::vector<float> source(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        source[i] = (i % 2 == 0 ? 1.0f : -1.0f) * (2.6f + 3.0f * static_cast<float>(i % 97) / 97.0f);
    std::vector<float> block(frames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), block.begin());
        SafetyClip::Block(block.data(), frames);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(ClipLoudBlock)->ArgName("frames")->Arg(32)->Arg(512)->Arg(4096);

} // namespace
