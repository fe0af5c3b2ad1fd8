// The rotary-speaker core per 44-frame block (1 ms at 44.1 kHz), both rotors turning fast.
#include "engine/dsp/RotarySpeakerCore.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>

namespace
{
constexpr unsigned kBlock = 44;

void BM_RotarySpeakerCore(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    auto core = std::make_unique<Quorvel::dsp::RotarySpeakerCore>();
    core->SetSampleRate(kBlock, 44100.0f);
    using P = Quorvel::dsp::RotarySpeakerCore::Parameter;
    core->SetParameter(P::kActive, 1);
    core->SetParameter(P::kBrake, 0);
    core->SetParameter(P::kDrumMode, 2);
    core->SetParameter(P::kSpeedSwitch, 1);
    core->SetParameter(P::kCabinetModel, static_cast<float>(state.range(0)));
    alignas(16) float source[kBlock], in[kBlock], left[kBlock], right[kBlock];
    for (unsigned i = 0; i < kBlock; ++i)
        source[i] = 0.3f * std::sin(0.07f * static_cast<float>(i));
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kBlock; ++i)
            in[i] = source[i]; // the core filters its input in place, as the owner's scratch copy
        core->Process(kBlock, in, left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
    }
}
} // namespace

// Cabinet model 0 (with reflections) and 2 (without).
BENCHMARK(BM_RotarySpeakerCore)->Arg(0)->Arg(2);
