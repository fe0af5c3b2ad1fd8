// Engine traffic overhead: what the whole hosting chain costs per host block around an engine
// that does nothing (a null engine clearing its outputs): the mixer, the process data manager
// (host automation into parameter packets, host events into MIDI packets, the end-of-block
// collection) and the handler's sub-blocks. Host blocks of 16 to 4,096 frames at 48 kHz, with 0,
// 100 and 16,384 parameter points and 0 or 1,024 MIDI events. Compare with bench_hosting's
// HandlerBlocks, the handler alone.
#include "bench/NullEngine.h"
#include "engine/processor/ProcessorInterface.h"
#include "support/HostProcessData.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/IEngineController.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsManager.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

constexpr std::int32_t kParameters = 64;
constexpr std::uint32_t kInstrument = 9100;

class NullFactory final : public Processor::IProcessorFactory
{
public:
    NullFactory() : IProcessorFactory("1.0.0", "bench", "Null") {}
    std::int32_t GetInterfaceVersion() override { return 9; }
    Processor::IProcessor* CreateProcessor() override { return new bench::NullEngineProcessor(48, kParameters); }
};

class BenchController final : public IEngineController, public IParametersModifier
{
public:
    std::uint32_t GetSlotCount() const override { return 1; }
    std::int32_t GetSlotInstrument(std::uint32_t slot) const override { return slot == 0 ? kInstrument : 0; }
    bool IsEngineRunning() const override { return true; }
    float GetParamValue(std::uint32_t) const override { return 0.5f; }
    const ParamValue* GetParamRawValue(std::uint32_t) const override { return nullptr; }
    void SetParamValue(int, std::uint32_t, const ParamValue&) override {}
    void PullEngineOutputParams() override {}
    bool IsParamInputLocked() const override { return false; }
    std::optional<std::uint32_t> GetReservedParamId(int, std::uint32_t) const override { return std::nullopt; }
    std::optional<std::uint32_t> GetReservedInternalParamId(int, std::uint32_t) const override { return std::nullopt; }
    void ResetMidiTakeover() override {}
    std::optional<float> GetCurrentFloatValue(std::uint32_t, const SlotDescription&) const override { return 0.5f; }
};

void RegisterInstrument()
{
    static const bool done = [] {
        InstrumentParamDescArray::AddInstrument(kInstrument);
        ParameterDescriptors& d = InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument);
        for (std::int32_t p = 0; p < kParameters; ++p)
        {
            ParamDescriptor descriptor;
            descriptor.mName = "Param" + std::to_string(p);
            descriptor.mProcessorIndex = 0;
            descriptor.mProcessorParamName = "P" + std::to_string(p);
            d.AppendDescriptor(ParameterDescriptors::Target::kVst, descriptor);
        }
        return true;
    }();
    (void)done;
}

// range(0): host block frames; range(1): parameter points per block; range(2): MIDI events.
void MixerBlocks(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto points = static_cast<std::int32_t>(state.range(1));
    const auto events = static_cast<std::int32_t>(state.range(2));
    RegisterInstrument();
    ProcessorDescriptors::Instance()->Clear();
    ProcessorDescriptors::Instance()->AddDescriptor("none", "Null", true);

    BenchController controller;
    NullFactory factory;
    PlugInsManager manager(48000.0f);
    manager.Init(&controller, nullptr);
    PlugInSlot& slot = manager.GetSlots()[0];
    slot.mHandler = std::make_unique<PlugInHandler>("Null", static_cast<std::int32_t>(kInstrument), &factory, nullptr);
    slot.mProcessorId = 0;
    if (!slot.mHandler->InitProcessor(false))
    {
        state.SkipWithError("the null engine did not bind");
        return;
    }
    ProcessDataManager data;
    data.SetUp(&controller, &manager);
    data.PrepareSlot(0);
    SlotDescription description;
    description.mInstrumentId = static_cast<std::int32_t>(kInstrument);
    manager.BindSlotParams(slot, true, description);
    PlugInsMixer mixer(manager, data);
    mixer.SetSampleRate(std::nullopt, 48000.0f);
    SlotTransitionState transition;
    transition.SetSampleRate(48000.0);

    test::HostBlock host(48000.0, 4096);
    host.mContext.state |= Steinberg::Vst::ProcessContext::kPlaying;
    // Points spread over the parameters and the block.
    const std::int32_t perParameter = std::max(1, points / kParameters);
    for (std::int32_t n = 0; n < points; ++n)
    {
        const std::int32_t parameter = points < kParameters ? n : n / perParameter;
        const std::int32_t k = points < kParameters ? 0 : n % perParameter;
        host.mChanges.Add(static_cast<std::uint32_t>(parameter % kParameters),
                          static_cast<std::int32_t>(static_cast<std::int64_t>(k) * frames / perParameter),
                          (n % 100) / 100.0);
    }
    for (std::int32_t e = 0; e < events; ++e)
    {
        const auto offset = static_cast<std::int32_t>(static_cast<std::int64_t>(e) * frames / events);
        if ((e & 1) == 0)
            host.mEvents.NoteOn(offset, static_cast<Steinberg::int16>(36 + e % 48), 0.8f);
        else
            host.mEvents.NoteOff(offset, static_cast<Steinberg::int16>(36 + (e - 1) % 48));
    }
    for (auto _ : state)
    {
        host.mData.numSamples = frames;
        benchmark::DoNotOptimize(mixer.Process(host.mData, transition));
        // The drain's part, off the audio thread in the plug-in: keep the value ring empty.
        data.GetQueues(0).mParamOutputQueue.Discard();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["block_us_at_48k"] = 1e6 * frames / 48000.0;
    ProcessorDescriptors::Instance()->Clear();
}
BENCHMARK(MixerBlocks)
    ->ArgNames({"frames", "points", "midi"})
    ->Args({16, 0, 0})
    ->Args({64, 0, 0})
    ->Args({64, 100, 0})
    ->Args({256, 100, 0})
    ->Args({1024, 100, 0})
    ->Args({4096, 0, 0})
    ->Args({4096, 100, 0})
    ->Args({4096, 16384, 0})
    ->Args({4096, 0, 1024})
    ->Args({4096, 16384, 1024});

} // namespace
