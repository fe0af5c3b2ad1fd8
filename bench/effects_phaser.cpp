// Wah and analog-phaser modules: nanoseconds per stereo frame (items per second = frames) at
// 44.1, 96 and 192 kHz with 128-frame blocks. The analog phaser runs its sections at x4, x2 and
// x1 at those rates; its worst case has twelve stages per section and both sections active.
#include "engine/modules/effects/AnalogPhaser.h"
#include "engine/modules/effects/AutoWah.h"

#include "bench/ModuleBlockBuffers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

constexpr unsigned kBlock = 128;

void Run(benchmark::State& state, Module& module)
{
    const float rates[] = {44100.0f, 96000.0f, 192000.0f};
    module.Init(kBlock, rates[state.range(0)]);
    Quorvel::bench::ModuleBlockBuffers buffers(kBlock, 2, 2);
    Quorvel::bench::TimeModuleBlocks(state, module, buffers);
}

// range(1): 0 manual wah, 1 envelope and oscillator (the pedal moves: coefficients every frame).
void BM_AutoWah(benchmark::State& state)
{
    AutoWah wah("AutoWah");
    if (state.range(1) != 0)
    {
        wah.SetParameterValue(AutoWah::kWahType, 1.0f);
        wah.SetParameterValue(AutoWah::kRate, 5.0f);
        wah.SetParameterValue(AutoWah::kSensitivity, 4.0f);
    }
    else
        wah.SetParameterNormalized(AutoWah::kCutoff, 0.5f);
    Run(state, wah);
}
BENCHMARK(BM_AutoWah)->ArgsProduct({{0, 1, 2}, {0, 1}});

// range(1): poles step (0: 2 stages, 5: 12 stages); range(2): stereo (dual mono, both sections)
// or mono (series, section 2 bypassed).
void BM_AnalogPhaser(benchmark::State& state)
{
    AnalogPhaser phaser("AnalogPhaser");
    phaser.SetParameterNormalized(AnalogPhaser::kPolesNb, static_cast<float>(state.range(1)) / 5.0f);
    phaser.SetParameterNormalized(AnalogPhaser::kStereo, state.range(2) != 0 ? 1.0f : 0.0f);
    phaser.SetParameterNormalized(AnalogPhaser::kDepth, 0.8f);
    phaser.SetParameterNormalized(AnalogPhaser::kFeedback, 0.6f);
    phaser.SetParameterNormalized(AnalogPhaser::kRate, 0.5f);
    Run(state, phaser);
}
BENCHMARK(BM_AnalogPhaser)->ArgsProduct({{0, 1, 2}, {0, 5}, {0, 1}});

} // namespace

