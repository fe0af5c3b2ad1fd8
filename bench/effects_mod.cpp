// Modulation and bucket-brigade effects: nanoseconds per stereo frame at 44.1, 96 and 192 kHz,
// 128-frame blocks, typical settings and each module's worst case.
#include "engine/modules/effects/AnalogDelay.h"
#include "engine/modules/effects/Chorus.h"
#include "engine/modules/effects/Flanger.h"
#include "engine/modules/effects/Phaser.h"
#include "engine/modules/effects/StereoPan.h"

#include "bench/ModuleBlockBuffers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

constexpr unsigned kBlock = 128;

void Run(benchmark::State& state, Module& module, unsigned inputs)
{
    const float rates[] = {44100.0f, 96000.0f, 192000.0f};
    module.Init(kBlock, rates[state.range(0)]);
    Quorvel::bench::ModuleBlockBuffers buffers(kBlock, inputs, 2);
    Quorvel::bench::TimeModuleBlocks(state, module, buffers);
}

void BM_Chorus(benchmark::State& state)
{
    Chorus module;
    module.SetParameterValue(Chorus::kFeedback, 0.4f);
    if (state.range(1))
    {
        // Worst: stereo, three voices, both wet filters.
        module.SetParameterNormalized(Chorus::kStereoMode, 1.0f);
        module.SetParameterValue(Chorus::kVoices, 3.0f);
        module.SetParameterNormalized(Chorus::kLPFOn, 1.0f);
        module.SetParameterNormalized(Chorus::kHPFOn, 1.0f);
    }
    Run(state, module, 5);
}

void BM_Flanger(benchmark::State& state)
{
    Flanger module;
    module.SetParameterValue(Chorus::kDryWet, 0.5f);
    module.SetParameterValue(Flanger::kMinDelay, 0.5f);
    module.SetParameterValue(Flanger::kDepthFlanger, 1.0f);
    module.SetParameterValue(Chorus::kFeedback, 0.6f);
    if (state.range(1))
        module.SetParameterNormalized(Chorus::kStereoMode, 1.0f);
    Run(state, module, 5);
}

void BM_Phaser(benchmark::State& state)
{
    Phaser module;
    module.SetParameterValue(Phaser::kGain, 1.0f);
    module.SetParameterValue(Phaser::kFreq, 600.0f);
    module.SetParameterValue(Phaser::kFeedback, 0.5f);
    module.SetParameterValue(Phaser::kLFOAmount, 0.5f);
    module.SetParameterValue(Phaser::kStereo, 90.0f);
    module.SetParameterValue(Phaser::kNPoles, state.range(1) ? 12.0f : 4.0f); // worst: twelve stages
    Run(state, module, 6);
}

void BM_StereoPan(benchmark::State& state)
{
    StereoPan module;
    module.SetParameterValue(StereoPan::kAmount, 0.8f);
    module.SetParameterValue(StereoPan::kPan, 0.2f);
    if (state.range(1))
    {
        // Worst: the sine law with the low band split off.
        module.SetParameterValue(StereoPan::kPanMode, 1.0f);
        module.SetParameterValue(StereoPan::kLoMono, 1.0f);
    }
    Run(state, module, 5);
}

void BM_AnalogDelay(benchmark::State& state)
{
    AnalogDelay module;
    module.SetParameterValue(AnalogDelay::kDryWet, 0.5f);
    module.SetParameterValue(AnalogDelay::kFeedbackAmount, 0.5f);
    module.SetParameterValue(AnalogDelay::kLFODepth, 0.5f);
    // Worst: the shortest time, the most clock ticks per sample.
    module.SetParameterValue(AnalogDelay::kDelayTime, state.range(1) ? 0.1f : 0.5f);
    Run(state, module, 3);
}

void Args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "worst"});
    for (int rate = 0; rate < 3; ++rate)
        for (int worst = 0; worst < 2; ++worst)
            b->Args({rate, worst});
}
} // namespace

BENCHMARK(BM_Chorus)->Apply(Args);
BENCHMARK(BM_Flanger)->Apply(Args);
BENCHMARK(BM_Phaser)->Apply(Args);
BENCHMARK(BM_StereoPan)->Apply(Args);
BENCHMARK(BM_AnalogDelay)->Apply(Args);
