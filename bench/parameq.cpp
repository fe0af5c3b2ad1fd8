// The rotary speaker's eight-band equalizer on one stereo 44-frame block (the engine's internal
// block at 44.1 kHz): every band on, settled coefficients, and the same with a cutoff moving
// every block (coefficient ramps and the per-frame reciprocal).
#include "engine/modules/ParamEq.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>
#include <xmmintrin.h>

namespace
{
using Quorvel::dsp::ModuleProcessContext;
using Eq = Quorvel::dsp::ParamEq<8>;

constexpr unsigned kBlock = 44;

struct Rig
{
    alignas(16) float mIn[2][4 + kBlock] = {};
    alignas(16) float mOut[2][kBlock] = {};
    const float* mInputs[2];
    float* mOutputs[2];
    ModuleProcessContext mContext;
    Eq mEq{"ParamEq"};

    Rig()
    {
        for (unsigned c = 0; c < 2; ++c)
        {
            mIn[c][3] = 1.0f;
            for (unsigned i = 0; i < kBlock; ++i)
                mIn[c][4 + i] = 0.5f * std::sin(0.1f * static_cast<float>(i + c));
            mInputs[c] = mIn[c] + 4;
            mOutputs[c] = mOut[c];
        }
        mContext.mInputs = mInputs;
        mContext.mOutputs = mOutputs;
        mContext.mInputCount = 2;
        mContext.mOutputCount = 2;
        mContext.mFrameCount = kBlock;
        for (unsigned b = 0; b < 8; ++b)
        {
            mEq.SetParameterValue(Eq::OnIndex(b), 1.0f);
            mEq.SetParameterValue(Eq::ModeIndex(b), static_cast<float>(Eq::kBell));
            mEq.SetParameterValue(Eq::GainIndex(b), b % 2 ? 4.0f : -4.0f);
            mEq.SetParameterValue(Eq::CutoffIndex(b), 60.0f * static_cast<float>(1u << b));
            mEq.SetParameterValue(Eq::QIndex(b), 1.5f);
        }
        mEq.SetParameterValue(Eq::kScale, 1.0f);
        mEq.Init(kBlock, 44100.0f);
    }
};

void RunBlocks(benchmark::State& state, bool moving)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    Rig rig;
    unsigned n = 0;
    for (auto _ : state)
    {
        if (moving)
            rig.mEq.SetParameterNormalized(Eq::CutoffIndex(3), 0.02f + 0.0001f * static_cast<float>(++n % 100));
        Quorvel::dsp::RunModuleBlock(rig.mEq, rig.mContext);
        benchmark::DoNotOptimize(rig.mOut[0][kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_ParamEq8StereoSettled(benchmark::State& state)
{
    RunBlocks(state, false);
}
void BM_ParamEq8StereoMovingCutoff(benchmark::State& state)
{
    RunBlocks(state, true);
}
BENCHMARK(BM_ParamEq8StereoSettled);
BENCHMARK(BM_ParamEq8StereoMovingCutoff);
} // namespace
