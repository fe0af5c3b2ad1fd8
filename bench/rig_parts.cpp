// Effects-rack parts: nanoseconds per 44-frame block (the engine's block) at 44.1 and 96 kHz for
// the tape echo pedal (typical: one head, feedback, wow and flutter, half wet) and the reverb
// slot (a 1.8 s room and a 6.8 s hall of the modern bank, a 4.8 s hall of the legacy bank).
#include "engine/vozarodu/ConvoReverbVariant.h"
#include "engine/vozarodu/PedalTapeEcho.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using namespace Quorvel;

constexpr unsigned kBlock = 44;
const float kRates[] = {44100.0f, 96000.0f};

struct Io
{
    explicit Io(unsigned inputs) : storage(8 * (kBlock + 8), 0.0f)
    {
        float* base = storage.data();
        while (reinterpret_cast<std::uintptr_t>(base) % 16 != 0)
            ++base;
        for (unsigned c = 0; c < 2; ++c)
        {
            in[c] = base + 4 + c * (kBlock + 8);
            out[c] = base + 4 + (2 + c) * (kBlock + 8);
            in[c][-1] = 1.0f;
            for (unsigned i = 0; i < kBlock; ++i)
                in[c][i] = 0.3f * std::sin(0.07f * static_cast<float>(i + 11 * c));
        }
        inputs_[0] = in[0];
        inputs_[1] = in[1];
        context.mInputs = inputs_;
        context.mOutputs = out;
        context.mInputCount = inputs;
        context.mOutputCount = 2;
        context.mFrameCount = kBlock;
    }
    std::vector<float> storage;
    float* in[2] = {};
    float* out[2] = {};
    const float* inputs_[5] = {};
    dsp::ModuleProcessContext context;
};

void Report(benchmark::State& state)
{
    state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TapeEcho(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // denormals flushed, as the engine host does
    VozarOduEngine::SpaceEchoWrapper echo;
    VozarOduEngine::ConfigurePedalTapeEcho(echo);
    using Echo = dsp::SpaceEcho_internalcopy;
    echo.SetParameterValue(Echo::kRepeatRate, 350.0f);
    echo.SetParameterValue(Echo::kInputVolume, 0.0f);
    echo.SetParameterValue(Echo::kIntensity, 0.6f);
    echo.SetParameterValue(Echo::kEchoVolume, 0.8f);
    echo.SetParameterValue(Echo::kWownFlutter, 0.3f);
    echo.SetParameterValue(Echo::kBass, 0.2f);
    echo.SetParameterValue(Echo::kTreble, -0.1f);
    echo.SetParameterValue(VozarOduEngine::SpaceEchoWrapper::kWet, 0.5f);
    echo.Init(kBlock, kRates[state.range(0)]);
    Io io(2);
    for (auto _ : state)
    {
        dsp::RunModuleBlock(echo, io.context);
        benchmark::DoNotOptimize(io.out[0][0]);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_ReverbSlot(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const unsigned type = static_cast<unsigned>(state.range(1));
    const unsigned entry = static_cast<unsigned>(state.range(2));
    using Slot = VozarOduEngine::ConvoReverbVariant;
    Slot slot;
    const unsigned offset = type == 0 ? Slot::kLegacyOffset : Slot::kReverbOffset;
    slot.SetParameterValue(Slot::kModuleType, static_cast<float>(type));
    slot.SetParameterValue(offset + Slot::Wrapper::kDryWet, 0.4f);
    slot.SetParameterValue(offset + dsp::ConvolutionReverb::kStretch, 1.0f);
    slot.SetParameterValue(offset + dsp::ConvolutionReverb::kDecay, 1.0f);
    slot.SetParameterValue(offset + Slot::Wrapper::kImpulse, static_cast<float>(entry));
    slot.Init(kBlock, kRates[state.range(0)]);
    Io io(5);
    auto& reverb = (type == 0 ? slot.Legacy() : slot.Modern()).Reverb();
    // The engine is built on the reverb's worker: wait until it plays.
    for (int n = 0; n < 20000 && (reverb.Current() == nullptr || reverb.Next() != nullptr); ++n)
    {
        dsp::RunModuleBlock(slot, io.context);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (reverb.Current() == nullptr)
    {
        state.SkipWithError("impulse not loaded");
        return;
    }
    for (auto _ : state)
    {
        dsp::RunModuleBlock(slot, io.context);
        benchmark::DoNotOptimize(io.out[0][0]);
        benchmark::ClobberMemory();
    }
    Report(state);
}

} // namespace

BENCHMARK(BM_TapeEcho)->ArgName("rate")->Arg(0)->Arg(1);
BENCHMARK(BM_ReverbSlot)
    ->ArgNames({"rate", "type", "impulse"})
    ->Args({0, 1, 4})
    ->Args({1, 1, 4})
    ->Args({0, 1, 8})
    ->Args({1, 1, 8})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0});
