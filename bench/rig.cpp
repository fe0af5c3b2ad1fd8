// The whole effects rack: nanoseconds per 44-frame block (the engine's block) at 44.1 and
// 96 kHz.
// - typical: compressor, chorus, phaser and delay pedals at half wet, the valve combo with some
//   drive, the modern bank's 1.8 s room at 30 % wet;
// - worst: the heaviest types (distortion, analog phaser, plate reverb, tape echo), the valve
//   combo, the modern bank's 6.8 s hall, with every block moving the input gain and the pedals'
//   wet controls (their smoothing and the linked mix controls run each block);
// - processor: the rack of the processor benchmark (compressor, chorus, tape echo and plate
//   reverb pedals at half wet, the valve combo, the 1.8 s room), for profiling it alone;
// - silence: the typical set-up fed silence once every tail has decayed (the rack sleeps), and
//   the same with silence skipping off (what silence cost before).
#include "ModuleBlockBuffers.h"
#include "engine/vozarodu/VozarOdu.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using namespace Quorvel;
using VozarOduEngine::Amplifier;
using VozarOduEngine::ConvoReverbVariant;
using VozarOduEngine::Pedal;
using VozarOduEngine::VozarOdu;

constexpr unsigned kBlock = 44;
const float kRates[] = {44100.0f, 96000.0f};

void SetUp(VozarOdu& rig, const Pedal::Type (&pedals)[4], unsigned impulse)
{
    rig.SetParameterNormalized(VozarOdu::kInputGain, 0.5f);  // 0 dB
    rig.SetParameterValue(VozarOdu::kOutputGain, 0.0f);
    for (unsigned slot = 0; slot < 4; ++slot)
    {
        const unsigned first = VozarOdu::FirstIndexOf(slot);
        rig.SetParameterValue(first + Pedal::kModuleType, static_cast<float>(pedals[slot]));
        rig.SetParameterValue(first + Pedal::kWet, 0.5f);
    }
    const unsigned amp = VozarOdu::FirstIndexOf(VozarOdu::kAmplifier);
    rig.SetParameterValue(amp + Amplifier::kTargetModuleType, static_cast<float>(Amplifier::kTypeFenderTwin));
    rig.SetParameterNormalized(amp + Amplifier::kCompensatedDrive, 0.6f);
    for (unsigned pot : {dsp::FenderTwin::kBass, dsp::FenderTwin::kMid, dsp::FenderTwin::kTreble})
        rig.SetParameterNormalized(amp + Amplifier::kTwinOffset + pot, 0.5f);
    const unsigned reverb = VozarOdu::FirstIndexOf(VozarOdu::kReverb);
    const unsigned wrapper = reverb + ConvoReverbVariant::kReverbOffset;
    rig.SetParameterValue(reverb + ConvoReverbVariant::kModuleType, 1.0f);
    rig.SetParameterValue(wrapper + ConvoReverbVariant::Wrapper::kDryWet, 0.3f);
    rig.SetParameterValue(wrapper + dsp::ConvolutionReverb::kStretch, 1.0f);
    rig.SetParameterValue(wrapper + dsp::ConvolutionReverb::kDecay, 1.0f);
    rig.SetParameterValue(wrapper + ConvoReverbVariant::Wrapper::kImpulse, static_cast<float>(impulse));
}

// The reverb's engine is built on its worker: run blocks until it plays.
bool WaitForReverb(VozarOdu& rig, bench::ModuleBlockBuffers& buffers)
{
    const auto& reverb = rig.GetReverb().Modern().Reverb();
    for (int n = 0; n < 50000; ++n)
    {
        dsp::RunModuleBlock(rig, buffers.context);
        if (n > 2 && reverb.Current() != nullptr && reverb.Next() == nullptr && reverb.Pending() == nullptr)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

void Run(benchmark::State& state, const Pedal::Type (&pedals)[4], unsigned impulse, bool automate,
         int silence = -1)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    auto rig = std::make_unique<VozarOdu>();
    SetUp(*rig, pedals, impulse);
    rig->Init(kBlock, kRates[state.range(0)]);
    bench::ModuleBlockBuffers buffers(kBlock, 2, 2);
    if (!WaitForReverb(*rig, buffers))
    {
        state.SkipWithError("impulse not loaded");
        return;
    }
    if (silence >= 0)
    {
        rig->SetSilenceSkipping(silence != 0);
        for (unsigned c = 0; c < 2; ++c)
            std::fill(const_cast<float*>(buffers.in[c]), const_cast<float*>(buffers.in[c]) + kBlock, 0.0f);
        // Past every tail and the hold: 30 s of silence.
        const int blocks = static_cast<int>(30.0f * kRates[state.range(0)] / static_cast<float>(kBlock));
        for (int n = 0; n < blocks; ++n)
            dsp::RunModuleBlock(*rig, buffers.context);
        if (silence != 0 && !rig->IsAsleep())
        {
            state.SkipWithError("the rack did not fall asleep");
            return;
        }
    }
    std::function<void(int)> perBlock;
    if (automate)
    {
        perBlock = [&rig](int block) {
            const float phase = static_cast<float>(block % 64) / 64.0f;
            rig->SetParameterNormalized(VozarOdu::kInputGain, 0.4f + 0.2f * phase);
            for (unsigned slot = 0; slot < 4; ++slot)
                rig->SetParameterNormalized(VozarOdu::FirstIndexOf(slot) + Pedal::kWet, 0.3f + 0.4f * phase);
        };
    }
    bench::TimeModuleBlocks(state, *rig, buffers, perBlock);
    state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RigTypical(benchmark::State& state)
{
    static const Pedal::Type pedals[4] = {Pedal::kCompressor, Pedal::kChorus, Pedal::kPhaser, Pedal::kDelay};
    Run(state, pedals, 4, false);
}

void BM_RigWorst(benchmark::State& state)
{
    static const Pedal::Type pedals[4] = {Pedal::kDistortion, Pedal::kAnalogPhaser, Pedal::kDattorro,
                                          Pedal::kSpaceEcho};
    Run(state, pedals, 8, true);
}

void BM_RigProcessor(benchmark::State& state)
{
    static const Pedal::Type pedals[4] = {Pedal::kCompressor, Pedal::kChorus, Pedal::kSpaceEcho, Pedal::kDattorro};
    Run(state, pedals, 4, false);
}

void BM_RigSilence(benchmark::State& state)
{
    static const Pedal::Type pedals[4] = {Pedal::kCompressor, Pedal::kChorus, Pedal::kPhaser, Pedal::kDelay};
    Run(state, pedals, 4, false, static_cast<int>(state.range(1)));
}

} // namespace

BENCHMARK(BM_RigSilence)->ArgNames({"rate", "skip"})->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigTypical)->ArgName("rate")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigWorst)->ArgName("rate")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigProcessor)->ArgName("rate")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
