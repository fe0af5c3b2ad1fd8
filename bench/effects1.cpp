// Distortion, dynamics and delay effect modules: nanoseconds per stereo frame (items per second = frames)
// at 44.1, 96 and 192 kHz, 128-frame blocks, typical settings and each module's worst case.
#include "engine/modules/effects/BitCrusher.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/modules/effects/Delay.h"
#include "engine/modules/effects/KelvorDisto.h"
#include "engine/modules/effects/TapeDistortion.h"
#include "engine/modules/effects/TubeScreamer808.h"
#include "engine/modules/effects/Wavefolder.h"
#include "engine/modules/effects/Waveshaper.h"

#include "bench/ModuleBlockBuffers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace Quorvel::dsp;

constexpr unsigned kBlock = 128;

void Run(benchmark::State& state, Module& module, unsigned inputs, unsigned outputs,
         unsigned extraActive = ~0u)
{
    const auto rates = std::vector<float>{44100.0f, 96000.0f, 192000.0f};
    module.Init(kBlock, rates[static_cast<std::size_t>(state.range(0))]);
    Quorvel::bench::ModuleBlockBuffers buffers(kBlock, inputs, outputs, extraActive);
    Quorvel::bench::TimeModuleBlocks(state, module, buffers);
}

void BM_Waveshaper(benchmark::State& state)
{
    Waveshaper module;
    module.SetParameterValue(Waveshaper::kDrive, 12.0f);
    module.SetParameterValue(Waveshaper::kWet, 1.0f);
    module.SetParameterNormalized(Waveshaper::kStereo, 1.0f);
    module.SetParameterNormalized(Waveshaper::kAutoComp, state.range(1) ? 1.0f : 0.0f); // worst: make-up on
    Run(state, module, 4, 2);
}

void BM_Wavefolder(benchmark::State& state)
{
    Wavefolder module;
    module.SetParameterValue(Wavefolder::kType, 1.0f);
    module.SetParameterValue(Wavefolder::kDrive, 12.0f);
    module.SetParameterValue(Wavefolder::kWet, 1.0f);
    module.SetParameterNormalized(Wavefolder::kStereo, 1.0f);
    // Typical: at the base rate without anti-aliasing; worst: doubled rate, anti-aliased, make-up.
    const float worst = state.range(1) ? 1.0f : 0.0f;
    module.SetParameterValue(Wavefolder::kUpsmp, worst);
    module.SetParameterValue(Wavefolder::kAntiAl, worst);
    module.SetParameterNormalized(Wavefolder::kAutoComp, worst);
    Run(state, module, 6, 2);
}

void BM_Delay(benchmark::State& state)
{
    Delay module;
    module.SetParameterValue(Delay::kDelayTimeMs, 350.0f);
    module.SetParameterValue(Delay::kFeedback, 0.5f);
    module.SetParameterValue(Delay::kWet, 0.5f);
    module.SetParameterValue(Delay::kLPFreq, 8000.0f);
    if (state.range(1))
    {
        // Worst: ping-pong with a vibrato input, so every read interpolates.
        module.SetParameterNormalized(Delay::kStereoMode, 1.0f);
        Run(state, module, 10, 2, 9);
        return;
    }
    Run(state, module, 2, 2);
}

void BM_BitCrusher(benchmark::State& state)
{
    BitCrusher module;
    module.SetParameterNormalized(BitCrusher::kWet, 1.0f);
    module.SetParameterValue(BitCrusher::kBitdepth, 8.0f);
    module.SetParameterValue(BitCrusher::kDownsample, 4.0f);
    if (state.range(1))
    {
        // Worst: anti-alias filters, companding and period jitter.
        module.SetParameterNormalized(BitCrusher::kConfAliasing, 1.0f);
        module.SetParameterNormalized(BitCrusher::kConfScale, 1.0f);
        module.SetParameterValue(BitCrusher::kScale, 100.0f);
        module.SetParameterValue(BitCrusher::kJitter, 50.0f);
        module.SetParameterValue(BitCrusher::kJitterMode, 1.0f);
    }
    Run(state, module, 2, 2);
}

void BM_Overdrive(benchmark::State& state)
{
    TubeScreamer808 module;
    module.SetParameterNormalized(TubeScreamer808::kDryWet, 1.0f);
    module.SetParameterNormalized(TubeScreamer808::kDrive, 0.6f);
    module.SetParameterNormalized(TubeScreamer808::kTone, 0.5f);
    module.SetParameterNormalized(TubeScreamer808::kLevel, 0.8f);
    if (state.range(1))
    {
        // Worst: the diodes driven hard (+30 dB into the clipper), where the omega function
        // takes its logarithm branch, and a modulation input connected.
        module.SetParameterValue(TubeScreamer808::kInGainCompensated, 30.0f);
        Run(state, module, 6, 2, 3);
        return;
    }
    Run(state, module, 2, 2);
}

void BM_Compressor(benchmark::State& state)
{
    Compressor module;
    module.SetParameterNormalized(Compressor::kWet, 1.0f);
    module.SetParameterValue(Compressor::kThreshold, -20.0f);
    module.SetParameterValue(Compressor::kRatio, 4.0f);
    module.SetParameterValue(Compressor::kAttack, 5.0f);
    module.SetParameterValue(Compressor::kRelease, 100.0f);
    module.SetParameterValue(Compressor::kOutputGain, 0.0f);
    if (state.range(1))
    {
        // Worst: independent detectors with level smoothing, soft knee, make-up and a 10 ms
        // look-ahead whose fades walk back through the gain lines.
        module.SetParameterValue(Compressor::kKneeWidth, 10.0f);
        module.SetParameterNormalized(Compressor::kMakeup, 1.0f);
        module.SetParameterNormalized(Compressor::kLevelMeasureSmoothAR, 1.0f);
        module.SetParameterNormalized(Compressor::kLookaheadEnable, 1.0f);
        module.SetParameterValue(Compressor::kLookaheadTimeMs, 10.0f);
    }
    Run(state, module, 2, 2);
}

void BM_BusDistortion(benchmark::State& state)
{
    KelvorDisto module;
    module.SetParameterValue(KelvorDisto::kHarmDistGain, 0.0f);
    module.SetParameterValue(KelvorDisto::kOverdriveGain, 10.0f);
    if (state.range(1))
    {
        // Worst: the steepest curve and the overdrive's automatic compensation (an exponential
        // per frame) on top of both stages and both meters.
        module.SetParameterValue(KelvorDisto::kHarmDistType, 2.0f);
        module.SetParameterValue(KelvorDisto::kAutoComp, 1.0f);
        module.SetParameterValue(KelvorDisto::kOverdriveGain, 25.0f);
    }
    Run(state, module, 2, 2);
}

void BM_TapeDistortion(benchmark::State& state)
{
    TapeDistortion module;
    module.SetParameterValue(TapeDistortion::kDrive, 12.0f);
    if (state.range(1))
    {
        // One path for every setting; the worst adds the drive modulation input and a level
        // that keeps most samples in the outer branch of the curve.
        module.SetParameterValue(TapeDistortion::kDrive, 30.0f);
        Run(state, module, 3, 2, 2);
        return;
    }
    Run(state, module, 2, 2);
}

void Args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "worst"});
    for (int rate = 0; rate < 3; ++rate)
        for (int worst = 0; worst < 2; ++worst)
            b->Args({rate, worst});
}
} // namespace

BENCHMARK(BM_Waveshaper)->Apply(Args);
BENCHMARK(BM_Wavefolder)->Apply(Args);
BENCHMARK(BM_Delay)->Apply(Args);
BENCHMARK(BM_BitCrusher)->Apply(Args);
BENCHMARK(BM_Overdrive)->Apply(Args);
BENCHMARK(BM_Compressor)->Apply(Args);
BENCHMARK(BM_BusDistortion)->Apply(Args);
BENCHMARK(BM_TapeDistortion)->Apply(Args);
