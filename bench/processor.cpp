// The synth processor through its interface over the test instrument (sine voice, tone EQ,
// output amplifier, two tremolo LFOs), and the tone EQ and output amplifier alone: nanoseconds
// per frame (items per second = frames) at 44.1 and 96 kHz, internal block sizes.
#include "engine/processor/DsplibProcessor.h"
#include "engine/processor/HarloweEQ.h"
#include "engine/processor/HarloweOutputAmp.h"
#include "tests/engine/processor/instrument/TestInstrument.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Quorvel;
using TestProcessor = Processor::DsplibProcessor<test::TestInstrument, true>;

float RateOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? 44100.0f : 96000.0f;
}

// Whole processor: a held note with the tremolo on and the meter running.
void SynthProcessorBlocks(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    const float rate = RateOf(state);
    auto p = std::make_unique<TestProcessor>();
    p->SetHost(nullptr);
    p->Initialize(&rate);
    const uint32_t frames = p->GetInternalBlockSize(rate);
    const unsigned tree = test::TestInstrument::kTreeParameterCount;
    p->SetParameter(test::TestInstrument::Id(test::TestInstrument::kTremoloOnOff), 1.0f);
    p->SetParameter(test::TestInstrument::Id(test::TestInstrument::kTremoloDepth), 0.7f);
    p->SetParameter(test::TestInstrument::kEq + 1, 0.8f);
    p->SetParameter(tree + test::TestInstrument::kGuiVisible, 1.0f);
    p->SetParameter(test::TestInstrument::kPresetLoadingId, 0.0f);

    std::vector<float> storage(2 * (frames + 4), 0.0f);
    float* outputs[] = {storage.data(), storage.data() + frames + 4};
    Processor::ProcessDataWithBuffers data;
    data.mOutputs = outputs;
    data.mOutputCount = 2;
    data.mFrameCount = frames;
    Processor::MIDIPacket note;
    note.mData[0] = 0x90;
    note.mData[1] = 60;
    note.mData[2] = 100;
    p->BeginBlock();
    p->PushMidiEvent(&note);
    p->Process(&data);
    for (auto _ : state)
    {
        p->BeginBlock();
        p->BeginEvents();
        p->Process(&data);
        benchmark::DoNotOptimize(storage.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    p->Terminate();
}
BENCHMARK(SynthProcessorBlocks)->Arg(0)->Arg(1)->ArgName("rate96k");

template <class M>
void ModuleBlocks(benchmark::State& state, unsigned inputs, unsigned outputs)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const float rate = RateOf(state);
    const unsigned frames = rate > 50000.0f ? 96 : 44;
    M module(M::NumParams == 3 && inputs == 1 ? "HarloweEQ" : "HarloweOutAmp");
    module.SetParameterNormalized(1, 0.6f);
    module.Init(frames, rate);
    const unsigned stride = frames + 4;
    std::vector<float> storage((inputs + outputs) * stride + 8, 0.0f);
    std::vector<const float*> in;
    std::vector<float*> out;
    for (unsigned c = 0; c < inputs; ++c)
    {
        float* channel = storage.data() + 4 + c * stride;
        channel[-1] = 1.0f;
        for (unsigned i = 0; i < frames; ++i)
            channel[i] = 0.5f * std::sin(0.05f * static_cast<float>(i + 13 * c));
        in.push_back(channel);
    }
    for (unsigned c = 0; c < outputs; ++c)
        out.push_back(storage.data() + 4 + (inputs + c) * stride);
    dsp::ModuleProcessContext context;
    context.mInputs = in.data();
    context.mOutputs = out.data();
    context.mInputCount = inputs;
    context.mOutputCount = outputs;
    context.mFrameCount = frames;
    for (auto _ : state)
    {
        dsp::RunModuleBlock(module, context);
        benchmark::DoNotOptimize(storage.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

void ToneEq(benchmark::State& state)
{
    ModuleBlocks<dsp::HarloweEQ>(state, 1, 1);
}
void OutputAmp(benchmark::State& state)
{
    ModuleBlocks<dsp::HarloweOutputAmp>(state, 3, 2);
}
BENCHMARK(ToneEq)->Arg(0)->Arg(1)->ArgName("rate96k");
BENCHMARK(OutputAmp)->Arg(0)->Arg(1)->ArgName("rate96k");

} // namespace
