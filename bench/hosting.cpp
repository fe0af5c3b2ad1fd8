// Hosting overhead: what the sub-block machinery costs per host block around an engine that does
// nothing (a null engine clearing its outputs), for host blocks of 16 to 4,096 frames, with and
// without 1,024 MIDI events and with automation on 16 parameters. Internal block size 44 frames.
// HostBlocks times the rebufferizer alone; HandlerBlocks the whole handler (sub-block calls into
// the processor interface, floating-point environment switches, outgoing lists).
#include "bench/NullEngine.h"
#include "engine/processor/ProcessorInterface.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/Rebufferizer.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace Quorvel;

bool NullEngine(void*, Processor::ProcessDataWithBuffers& a)
{
    for (uint32_t c = 0; c < a.mOutputCount; ++c)
        std::fill(a.mOutputs[c], a.mOutputs[c] + a.mFrameCount, 0.0f);
    return true;
}

bool ReadNothing(void*, int32_t, float& value)
{
    value = 0.5f;
    return true;
}

// range(0): host block frames; range(1): MIDI events per block; range(2): automated parameters.
void HostBlocks(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    const auto frames = static_cast<uint32_t>(state.range(0));
    const auto events = static_cast<uint32_t>(state.range(1));
    const auto parameters = static_cast<int32_t>(state.range(2));

    Processor::Info_V6 info;
    info.mParameterNumber = 64;
    info.mOutputChannels = 2;
    info.mInputChannels = 0;
    info.mLatency = 44;
    info.mVersion = 9;
    WrapperLib::Rebufferizer rebufferizer;
    rebufferizer.Init(info, 0);

    std::vector<float> left(frames), right(frames);
    float* outputs[] = {left.data(), right.data()};
    Processor::ProcessDataWithBuffers host;
    host.mOutputs = outputs;
    host.mOutputCount = 2;
    host.mFrameCount = frames;
    host.mPlaying = 1;

    for (auto _ : state)
    {
        host.mMidiInputCount = 0;
        for (uint32_t e = 0; e < events; ++e)
        {
            Processor::MIDIPacket& packet = host.mMidiInputs[host.mMidiInputCount++];
            packet.mData[0] = (e & 1) != 0 ? 0x80 : 0x90;
            packet.mData[1] = static_cast<uint8_t>(36 + e % 48);
            packet.mData[2] = 100;
            packet.mSampleOffset = static_cast<int32_t>(static_cast<uint64_t>(e) * frames / std::max(events, 1u));
        }
        host.mParameterInputCount = 0;
        for (int32_t id = 0; id < parameters; ++id)
        {
            host.mParameterInputs[host.mParameterInputCount++] = {id, 0, 0.25f};
            host.mParameterInputs[host.mParameterInputCount++] = {id, static_cast<int32_t>(frames - 1), 0.75f};
        }
        host.mMidiOutputCount = 0;
        host.mParameterOutputCount = 0;
        benchmark::DoNotOptimize(rebufferizer.Process(host, nullptr, &ReadNothing, nullptr, &NullEngine));
        host.mSongPosition += 0.01f;
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(HostBlocks)
    ->ArgNames({"frames", "midi", "params"})
    ->Args({16, 0, 0})
    ->Args({64, 0, 0})
    ->Args({256, 0, 0})
    ->Args({1024, 0, 0})
    ->Args({4096, 0, 0})
    ->Args({1024, 1024, 0})
    ->Args({4096, 1024, 0})
    ->Args({256, 0, 16})
    ->Args({4096, 0, 16});

// A processor that does nothing but clear its outputs (44-frame sub-blocks, 64 parameters): the
// cost left is the hosting's.
constexpr int32_t kNullParameters = 64;

class NullFactory final : public Processor::IProcessorFactory
{
public:
    NullFactory() : IProcessorFactory("1.0.0", "bench", "Null") {}
    int32_t GetInterfaceVersion() override { return 9; }
    Processor::IProcessor* CreateProcessor() override { return new bench::NullEngineProcessor(44, kNullParameters); }
};

void HandlerBlocks(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const auto frames = static_cast<uint32_t>(state.range(0));
    const auto events = static_cast<uint32_t>(state.range(1));
    NullFactory factory;
    WrapperLib::PlugInHandler handler("Null", 92, &factory, nullptr);
    const float rate = 44100.0f;
    if (!handler.InitProcessor(false) || !handler.Init(&rate))
    {
        state.SkipWithError("the null engine did not bind");
        return;
    }
    std::vector<float> left(frames), right(frames);
    float* outputs[] = {left.data(), right.data()};
    Processor::ProcessDataWithBuffers host;
    host.mOutputs = outputs;
    host.mOutputCount = 2;
    host.mFrameCount = frames;
    for (auto _ : state)
    {
        host.mMidiInputCount = 0;
        for (uint32_t e = 0; e < events; ++e)
        {
            Processor::MIDIPacket& packet = host.mMidiInputs[host.mMidiInputCount++];
            packet.mData[0] = (e & 1) != 0 ? 0x80 : 0x90;
            packet.mData[1] = static_cast<uint8_t>(36 + e % 48);
            packet.mData[2] = 100;
            packet.mSampleOffset = static_cast<int32_t>(static_cast<uint64_t>(e) * frames / std::max(events, 1u));
        }
        host.mMidiOutputCount = 0;
        host.mParameterOutputCount = 0;
        benchmark::DoNotOptimize(handler.Process(host));
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(HandlerBlocks)
    ->ArgNames({"frames", "midi"})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->Args({4096, 1024});

} // namespace
