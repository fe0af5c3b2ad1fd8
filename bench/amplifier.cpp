// Valve amplifier model: nanoseconds per stereo frame at 44.1 and 96 kHz, 128-frame blocks, with
// the spring reverb off and on, in real time (reverb workers on); and the time of a first
// initialisation (spring impulse build, reverb engine, warm-up of the circuit).
#include "engine/modules/amp/FenderTwin.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

constexpr unsigned kBlock = 128;
const float kRates[] = {44100.0f, 96000.0f};

void Configure(FenderTwin& amp, bool reverb)
{
    amp.SetParameterNormalized(FenderTwin::kBass, 0.5f);
    amp.SetParameterNormalized(FenderTwin::kMid, 0.5f);
    amp.SetParameterNormalized(FenderTwin::kTreble, 0.6f);
    amp.SetParameterNormalized(FenderTwin::kVolume, 0.5f);
    amp.SetParameterNormalized(FenderTwin::kMasterVolume, 1.0f);
    amp.SetParameterNormalized(FenderTwin::kIntensity, 0.5f);
    amp.SetParameterNormalized(FenderTwin::kSpeed, 0.5f);
    amp.SetParameterNormalized(FenderTwin::kOnAxis, 1.0f);
    amp.SetParameterNormalized(FenderTwin::kReverbLevel, reverb ? 0.5f : 0.0f);
}

void BM_Amplifier(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    FenderTwin amp;
    Configure(amp, state.range(1) != 0);
    amp.Init(kBlock, kRates[state.range(0)]);

    std::vector<float> storage(4 * (kBlock + 4) + 4, 0.0f);
    float* base = storage.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 16 != 0)
        ++base;
    const float* in[2] = {base + 4, base + 4 + (kBlock + 4)};
    float* out[2] = {base + 4 + 2 * (kBlock + 4), base + 4 + 3 * (kBlock + 4)};
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned k = 0; k < kBlock; ++k)
            const_cast<float*>(in[c])[k] = 0.3f * std::sin(0.05f * static_cast<float>(k + 3 * c));
    ModuleProcessContext context;
    context.mInputs = in;
    context.mOutputs = out;
    context.mInputCount = 2;
    context.mOutputCount = 2;
    context.mFrameCount = kBlock;

    for (auto _ : state)
    {
        RunModuleBlock(amp, context);
        benchmark::DoNotOptimize(out[0][0]);
        benchmark::ClobberMemory();
    }
    amp.Terminate();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: rate index (44.1, 96 kHz), reverb (0 off, 1 on).
BENCHMARK(BM_Amplifier)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"rate", "reverb"});

void BM_AmplifierInit(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    for (auto _ : state)
    {
        FenderTwin amp;
        Configure(amp, true);
        amp.Init(kBlock, kRates[state.range(0)]);
        state.PauseTiming();
        amp.Terminate();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AmplifierInit)->Arg(0)->Arg(1)->ArgName("rate")->Unit(benchmark::kMillisecond);
} // namespace
