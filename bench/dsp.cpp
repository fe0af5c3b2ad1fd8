// Cost of one engine block (44 frames at 44.1 kHz) of the multimode filter, per topology and
// with audio-rate FM, and of the envelope follower in RMS mode.
#include "engine/dsp/EnvFollower.h"
#include "engine/dsp/MultiModeFilter.h"
#include "tests/support/FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Quorvel::dsp;

namespace {

constexpr unsigned kBlock = 44;
constexpr float kRate = 44100.0f;

// Input buffers with their activity markers, 16-byte aligned.
struct Buffers
{
    alignas(16) float data[7][4 + kBlock] = {};
    alignas(16) float out[2][kBlock] = {};
    const float* inputs[7];
    float* outputs[2];
    ModuleProcessContext context;

    explicit Buffers(unsigned inputCount)
    {
        for (unsigned c = 0; c < 7; ++c)
        {
            data[c][3] = c < 3 ? 1.0f : 0.0f; // audio and FM source connected, no modulation
            for (unsigned i = 0; i < kBlock; ++i)
                data[c][4 + i] = 0.5f * std::sin(0.01f * static_cast<float>(i * (c + 1)));
            inputs[c] = data[c] + 4;
        }
        outputs[0] = out[0];
        outputs[1] = out[1];
        context.mInputs = inputs;
        context.mOutputs = outputs;
        context.mInputCount = inputCount;
        context.mOutputCount = inputCount == 3 ? 1 : 2;
        context.mFrameCount = kBlock;
    }
};

void RunFilter(benchmark::State& state, int mode, bool stereo, bool audioRateFM)
{
    Quorvel::test::FlushDenormals ftz;
    MultiModeFilter filter;
    filter.SetParameterValue(MultiModeFilter::kMode, static_cast<float>(mode));
    filter.SetParameterValue(MultiModeFilter::kFreq, 1200.0f);
    filter.SetParameterValue(MultiModeFilter::kQ, 2.0f);
    filter.SetParameterValue(MultiModeFilter::kCombFreq, 300.0f);
    filter.SetParameterValue(MultiModeFilter::kStereo, stereo ? 1.0f : 0.0f);
    filter.SetParameterValue(MultiModeFilter::kFMAmount, 0.3f);
    filter.SetParameterValue(MultiModeFilter::kConfFMAudioRate, audioRateFM ? 1.0f : 0.0f);
    filter.Init(kBlock, kRate);
    Buffers buffers(7);
    for (auto _ : state)
    {
        RunModuleBlock(filter, buffers.context);
        benchmark::DoNotOptimize(buffers.out[0][kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void RunFollower(benchmark::State& state, float windowMs, bool stereo)
{
    Quorvel::test::FlushDenormals ftz;
    EnvFollower follower("EnvFollower");
    follower.SetParameterValue(EnvFollower::kRMSWindowDurationMs, windowMs);
    follower.SetParameterNormalized(EnvFollower::kStereoInput, stereo ? 1.0f : 0.0f);
    follower.Init(kBlock, kRate);
    Buffers buffers(3);
    for (auto _ : state)
    {
        RunModuleBlock(follower, buffers.context);
        benchmark::DoNotOptimize(buffers.out[0][kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

} // namespace

// Modes: 0 first-order low-pass, 8 first-order band-pass (two sections), 2 state-variable
// low-pass (two stages), 11 saturating-capable band-pass (three stages), 19 feedback comb.
BENCHMARK_CAPTURE(RunFilter, FirstOrder_Stereo_FM, 0, true, true);
BENCHMARK_CAPTURE(RunFilter, FirstOrderBandPass_Stereo_FM, 8, true, true);
BENCHMARK_CAPTURE(RunFilter, StateVariable1_Stereo_FM, 1, true, true);
BENCHMARK_CAPTURE(RunFilter, StateVariable2_Stereo_FM, 2, true, true);
BENCHMARK_CAPTURE(RunFilter, StateVariable3_Stereo_FM, 3, true, true);
BENCHMARK_CAPTURE(RunFilter, StateVariable2_Stereo_BlockFM, 2, true, false);
BENCHMARK_CAPTURE(RunFilter, StateVariable2_Mono_FM, 2, false, true);
BENCHMARK_CAPTURE(RunFilter, Comb_Stereo, 19, true, true);
BENCHMARK_CAPTURE(RunFollower, Rms10ms_Mono, 10.0f, false);
BENCHMARK_CAPTURE(RunFollower, Rms10ms_Stereo, 10.0f, true);
BENCHMARK_CAPTURE(RunFollower, Peak_Mono, 0.0f, false);
