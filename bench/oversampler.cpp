// One channel up and back down per 44-frame block (1 ms at 44.1 kHz), at factors 2 and 4.
#include "engine/dsp/Oversampler.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <vector>

namespace
{
constexpr unsigned kBlock = 44;

void RoundTrip(benchmark::State& state, int mode)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    const auto factor = static_cast<unsigned>(state.range(0));
    Quorvel::dsp::Oversampler over(factor, mode, kBlock);
    std::vector<float> input(kBlock), high(kBlock * factor), output(kBlock);
    for (unsigned i = 0; i < kBlock; ++i)
        input[i] = std::sin(0.1f * static_cast<float>(i));
    for (auto _ : state)
    {
        over.Upsample(input.data(), high.data(), kBlock);
        over.Downsample(high.data(), output.data(), kBlock);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

void BM_OversamplerIir(benchmark::State& state)
{
    RoundTrip(state, Quorvel::dsp::Oversampler::kIir);
}

void BM_OversamplerFir(benchmark::State& state)
{
    RoundTrip(state, Quorvel::dsp::Oversampler::kFir);
}
} // namespace

BENCHMARK(BM_OversamplerIir)->Arg(2)->Arg(4);
BENCHMARK(BM_OversamplerFir)->Arg(2)->Arg(4);
