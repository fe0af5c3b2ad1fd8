// Real-time factor of one stereo convolution reverb (48 kHz, blocks of 64) with a 3 s and a
// 10 s impulse, next to a textbook uniformly partitioned overlap-save convolution over FFTW
// (64-sample partitions, 128-point transforms) measured in the same run. Real-time factor is
// the processing time of a block divided by the block's duration: 0.01 means 1 % of a core.
//
// "Reverb" measures the audio thread only (the long partitions run on the engine's workers);
// "ReverbAllWork" runs with workers off, so the audio thread does every partition itself: the
// whole cost of the engine, comparable with the reference.
#include "ConvolutionBenchInput.h"
#include "engine/convolution/ConvolutionEngine.h"
#include "engine/convolution/ConvolutionKernels.h"
#include "engine/convolution/ConvolutionReverb.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace
{
using namespace Quorvel::dsp;

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 64;

std::vector<float> Tail(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> ir(length);
    for (std::size_t i = 0; i < length; ++i)
        ir[i] = noise(random) * std::exp(-static_cast<float>(i) / (0.5f * kRate));
    return ir;
}

void SetCounters(benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Reverb(benchmark::State& state, bool workers)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    const auto seconds = static_cast<std::size_t>(state.range(0));
    const std::vector<float> left = Tail(seconds * 48000, 1), right = Tail(seconds * 48000, 2);
    ConvolutionReverb reverb("Reverb");
    reverb.mLoader = [&](const std::string&, AlignedFloatVector& l, AlignedFloatVector& r, float& rate,
                         std::optional<ConvolutionReverb::IrDecayData>&) {
        l.assign(left.begin(), left.end());
        r.assign(right.begin(), right.end());
        rate = kRate;
        return true;
    };
    reverb.SetParameterNormalized(ConvolutionReverb::kWet, 0.5f);
    reverb.RequestImpulse("p", 1, true, false, 0.0f);
    reverb.Init(kBlock, kRate);
    // One second of noise, read a block further every call.
    const std::vector<float> noise = Quorvel::bench::UniformNoise(48000 + kBlock);
    std::vector<float> outL(kBlock), outR(kBlock);
    const float* inputs[2] = {noise.data(), noise.data() + 1};
    float* outputs[2] = {outL.data(), outR.data()};
    ModuleProcessContext io;
    io.mInputs = inputs;
    io.mOutputs = outputs;
    io.mInputCount = io.mOutputCount = 2;
    io.mFrameCount = kBlock;
    io.mOffline = workers ? 0 : 1;
    std::size_t position = 0;
    for (auto _ : state)
    {
        RunModuleBlock(reverb, io);
        position = position + kBlock >= 48000 ? 0 : position + kBlock;
        inputs[0] = noise.data() + position;
        inputs[1] = noise.data() + position + 1;
        benchmark::DoNotOptimize(outL.data());
    }
    SetCounters(state);
}

void BM_Reverb(benchmark::State& state)
{
    Reverb(state, true);
}
void BM_ReverbAllWork(benchmark::State& state)
{
    Reverb(state, false);
}

// The textbook form: every block, one 128-point forward FFT per channel, a complex multiply-add
// over all partitions, one inverse FFT; latency one block.
class UniformOverlapSave
{
public:
    explicit UniformOverlapSave(const std::vector<float>& ir)
    {
        mPartitions = (ir.size() + kBlock - 1) / kBlock;
        mTime = fftwf_alloc_real(2 * kBlock);
        mSpectrum = fftwf_alloc_complex(kBins);
        mForward = fftwf_plan_dft_r2c_1d(2 * kBlock, mTime, mSpectrum, FFTW_MEASURE);
        mInverse = fftwf_plan_dft_c2r_1d(2 * kBlock, mSpectrum, mTime, FFTW_MEASURE);
        mH.assign(mPartitions * kBins, {});
        mX.assign(mPartitions * kBins, {});
        for (std::size_t p = 0; p < mPartitions; ++p)
        {
            std::fill(mTime, mTime + 2 * kBlock, 0.0f);
            for (std::size_t i = 0; i < kBlock && p * kBlock + i < ir.size(); ++i)
                mTime[i] = ir[p * kBlock + i];
            fftwf_execute(mForward);
            for (std::size_t k = 0; k < kBins; ++k)
                mH[p * kBins + k] = {mSpectrum[k][0], mSpectrum[k][1]};
        }
        mHistory.assign(2 * kBlock, 0.0f);
        mAccumulator.assign(kBins, {});
    }
    ~UniformOverlapSave()
    {
        fftwf_destroy_plan(mForward);
        fftwf_destroy_plan(mInverse);
        fftwf_free(mTime);
        fftwf_free(mSpectrum);
    }
    void Process(const float* input, float* output)
    {
        std::copy(mHistory.begin() + kBlock, mHistory.end(), mHistory.begin());
        std::copy(input, input + kBlock, mHistory.begin() + kBlock);
        std::copy(mHistory.begin(), mHistory.end(), mTime);
        fftwf_execute(mForward);
        mNewest = (mNewest + mPartitions - 1) % mPartitions;
        for (std::size_t k = 0; k < kBins; ++k)
            mX[mNewest * kBins + k] = {mSpectrum[k][0], mSpectrum[k][1]};
        std::fill(mAccumulator.begin(), mAccumulator.end(), std::complex<float>());
        // Written out: std::complex's operator* guards against NaN and calls a library routine.
        float* acc = reinterpret_cast<float*>(mAccumulator.data());
        for (std::size_t p = 0; p < mPartitions; ++p)
        {
            const float* x = reinterpret_cast<const float*>(&mX[((mNewest + p) % mPartitions) * kBins]);
            const float* h = reinterpret_cast<const float*>(&mH[p * kBins]);
            for (std::size_t k = 0; k < 2 * kBins; k += 2)
            {
                acc[k] += x[k] * h[k] - x[k + 1] * h[k + 1];
                acc[k + 1] += x[k] * h[k + 1] + x[k + 1] * h[k];
            }
        }
        for (std::size_t k = 0; k < kBins; ++k)
        {
            mSpectrum[k][0] = mAccumulator[k].real();
            mSpectrum[k][1] = mAccumulator[k].imag();
        }
        fftwf_execute(mInverse);
        for (unsigned i = 0; i < kBlock; ++i)
            output[i] = mTime[kBlock + i] * (1.0f / (2 * kBlock));
    }

private:
    static constexpr std::size_t kBins = kBlock + 1;
    std::size_t mPartitions = 0;
    std::size_t mNewest = 0;
    float* mTime = nullptr;
    fftwf_complex* mSpectrum = nullptr;
    fftwf_plan mForward = nullptr;
    fftwf_plan mInverse = nullptr;
    std::vector<std::complex<float>> mH, mX, mAccumulator;
    std::vector<float> mHistory;
};

void BM_ReferenceUniformOverlapSave(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    const auto seconds = static_cast<std::size_t>(state.range(0));
    UniformOverlapSave left(Tail(seconds * 48000, 1)), right(Tail(seconds * 48000, 2));
    std::vector<float> inL(kBlock, 0.1f), inR(kBlock, -0.1f), outL(kBlock), outR(kBlock);
    for (auto _ : state)
    {
        left.Process(inL.data(), outL.data());
        right.Process(inR.data(), outR.data());
        benchmark::DoNotOptimize(outL.data());
    }
    SetCounters(state);
}

// The inner loops alone on each vector path the CPU runs (0: SSE2, 1: AVX2 with FMA, 2: AVX-512): the
// 2,048-tap direct form over one channel's block, and the frequency-domain multiply-accumulate
// of 1,024-point spectra (the 512-sample stage's products). Time per call.
void BM_DirectForm2048(benchmark::State& state)
{
    const auto path = static_cast<Quorvel::SimdPath>(state.range(0));
    const auto frames = static_cast<std::uint64_t>(state.range(1));
    if (!Quorvel::CpuRuns(path))
    {
        state.SkipWithError("path not run by this CPU");
        return;
    }
    const ConvolutionKernels& kernels = ConvolutionKernelsFor(path);
    const std::vector<float> taps = Tail(2048, 4);
    const std::vector<float> x = Tail(2048 + frames, 5);
    std::vector<float> y(frames);
    for (auto _ : state)
    {
        kernels.directForm(taps.data(), taps.size(), x.data(), y.data(), frames);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetLabel(Quorvel::SimdPathName(path));
}

void BM_SpectrumMultiplyAccumulate(benchmark::State& state)
{
    const auto path = static_cast<Quorvel::SimdPath>(state.range(0));
    if (!Quorvel::CpuRuns(path))
    {
        state.SkipWithError("path not run by this CPU");
        return;
    }
    const ConvolutionKernels& kernels = ConvolutionKernelsFor(path);
    const std::vector<float> a = Tail(2052, 6), b = Tail(2052, 7);
    std::vector<float> acc(2052, 0.0f);
    for (auto _ : state)
    {
        kernels.multiplyAccumulate(a.data(), b.data(), acc.data(), acc.size());
        benchmark::DoNotOptimize(acc.data());
    }
    state.SetLabel(Quorvel::SimdPathName(path));
}

// The engine's process call alone on the reverb's plan for a 3 s stereo impulse, the stages on
// its workers: the 2,048-tap head plus what the audio thread does besides (input copies into
// the stages' blocks, hand-overs, output mixing). Set beside twice BM_DirectForm2048 (both
// channels' heads) it shows the cost of everything but the head. Time per host block.
void BM_EngineProcessCall(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040u);
    const auto block = static_cast<unsigned>(state.range(0));
    const std::vector<float> left = Tail(3 * 48000, 1), right = Tail(3 * 48000, 2);
    ConvolutionEngine engine(
        "ConvolutionEngine",
        ConvolutionReverb::MakeConvoEngineConfig(ConvolutionReverb::kConfigTemplate)(left.size(), block, kRate),
        Quorvel::simd::aligned_vector<float>(left.begin(), left.end()),
        Quorvel::simd::aligned_vector<float>(right.begin(), right.end()));
    engine.Prepare(block, kRate);
    engine.Reset(true);
    engine.SetUseWorkers(true);
    const std::vector<float> noise = Quorvel::bench::UniformNoise(48000 + 2 * block);
    std::vector<float> outL(block), outR(block);
    float* outputs[2] = {outL.data(), outR.data()};
    std::size_t position = 0;
    for (auto _ : state)
    {
        const float* inputs[2] = {noise.data() + position, noise.data() + position + block};
        ModuleProcessContext io;
        io.mInputs = inputs;
        io.mOutputs = outputs;
        io.mInputCount = io.mOutputCount = 2;
        io.mFrameCount = block;
        engine.Process(io);
        benchmark::DoNotOptimize(outL.data());
        position = position + block >= 48000 ? 0 : position + block;
        // Faster than real time the workers would fall behind and blocks be dropped: wait for
        // them, off the clock, whenever a block was handed over.
        if (engine.HasComputingRequests())
        {
            state.PauseTiming();
            while (engine.HasComputingRequests())
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    state.counters["late"] = static_cast<double>(engine.LateBlockCount());
}

} // namespace

BENCHMARK(BM_EngineProcessCall)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectForm2048)->ArgsProduct({{0, 1, 2}, {64, 256}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumMultiplyAccumulate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverb)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ReverbAllWork)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ReferenceUniformOverlapSave)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_MAIN();
