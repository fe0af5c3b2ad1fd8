// The rotary speaker and the plate reverb: nanoseconds per stereo frame (items per second =
// frames) at 44.1 and 96 kHz, 128-frame blocks, a typical setting and each module's worst case.
#include "engine/modules/effects/LeslieSpeaker.h"
#include "engine/modules/effects/Reverb.h"

#include "bench/ModuleBlockBuffers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

constexpr unsigned kBlock = 128;
constexpr float kRates[] = {44100.0f, 96000.0f};

// `perBlock` runs before every block (parameter automation of a worst case).
void Run(benchmark::State& state, Module& module, unsigned inputs, const std::function<void(int)>& perBlock = {})
{
    module.Init(kBlock, kRates[state.range(0)]);
    Quorvel::bench::ModuleBlockBuffers buffers(kBlock, inputs, 2);
    Quorvel::bench::TimeModuleBlocks(state, module, buffers, perBlock);
}

void BM_LeslieSpeaker(benchmark::State& state)
{
    LeslieSpeaker module;
    module.SetParameterNormalized(LeslieSpeaker::kSlowFast, 1.0f);
    module.SetParameterValue(LeslieSpeaker::kDrumRotorMode, 2.0f);
    module.SetParameterNormalized(LeslieSpeaker::kDryWet, 0.8f);
    // Typical: a core voicing; worst: a measured cabinet with its 7-band equaliser.
    module.SetParameterValue(LeslieSpeaker::kModel, state.range(1) ? 4.0f : 1.0f);
    Run(state, module, 2);
}

void BM_PlateReverb(benchmark::State& state)
{
    Reverb module;
    module.SetParameterNormalized(DattorroCore::kDecay, 0.8f);
    if (!state.range(1))
    {
        Run(state, module, 11);
        return;
    }
    // Worst: the size glides all the time, so every length is recomputed per frame and every
    // read interpolates.
    Run(state, module, 11, [&module](int block) {
        if (block % 64 == 0)
            module.SetParameterValue(DattorroCore::kSize, (block / 64) % 2 ? 0.6f : 1.4f);
    });
}

void Args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "worst"});
    for (int rate = 0; rate < 2; ++rate)
        for (int worst = 0; worst < 2; ++worst)
            b->Args({rate, worst});
}
} // namespace

BENCHMARK(BM_LeslieSpeaker)->Apply(Args);
BENCHMARK(BM_PlateReverb)->Apply(Args);
