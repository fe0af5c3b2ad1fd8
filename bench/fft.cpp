// Real FFTs through our IPP layer next to the same transforms called directly on FFTW
// (same plan flags, same buffers), for 256 to 65,536 points.
#include "platform/ipp/Ipp.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <xmmintrin.h>

namespace
{
struct Buffers
{
    int n;
    float* in;
    float* out;
    float* back;
    explicit Buffers(int length)
        : n(length), in(ippsMalloc_32f(length + 2)), out(ippsMalloc_32f(length + 2)), back(ippsMalloc_32f(length + 2))
    {
        for (int i = 0; i < n + 2; ++i)
            in[i] = std::sin(0.01f * static_cast<float>(i)) + 0.25f * std::cos(0.37f * static_cast<float>(i));
    }
    ~Buffers()
    {
        ippsFree(in);
        ippsFree(out);
        ippsFree(back);
    }
};

struct LayerPlan
{
    Ipp8u* specMemory = nullptr;
    Ipp8u* work = nullptr;
    IppsFFTSpec_R_32f* spec = nullptr;
    explicit LayerPlan(int order)
    {
        int specSize = 0, initSize = 0, workSize = 0;
        ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &initSize, &workSize);
        specMemory = ippsMalloc_8u(specSize);
        work = ippsMalloc_8u(workSize);
        ippsFFTInit_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, specMemory, nullptr);
    }
    ~LayerPlan()
    {
        ippsFree(work);
        ippsFree(specMemory);
    }
};

// Denormals flushed, as the engine host does around its calls.
void FlushDenormals()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

int OrderOf(int n)
{
    return static_cast<int>(std::log2(static_cast<double>(n)));
}

void BM_Forward_Layer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    LayerPlan plan(OrderOf(n));
    for (auto _ : state)
    {
        ippsFFTFwd_RToCCS_32f(b.in, b.out, plan.spec, plan.work);
        benchmark::ClobberMemory();
    }
}

void BM_Forward_Fftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    fftwf_plan p = fftwf_plan_dft_r2c_1d(n, b.back, reinterpret_cast<fftwf_complex*>(b.out), FFTW_ESTIMATE);
    for (auto _ : state)
    {
        fftwf_execute_dft_r2c(p, b.in, reinterpret_cast<fftwf_complex*>(b.out));
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(p);
}

// Inverse scaled by 1/N, keeping the spectrum: the layer copies it scaled into its work buffer;
// the direct form lets FFTW overwrite it and scales the output, one pass over the data each.
void BM_Inverse_Layer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    LayerPlan plan(OrderOf(n));
    for (auto _ : state)
    {
        ippsFFTInv_CCSToR_32f(b.in, b.back, plan.spec, plan.work);
        benchmark::ClobberMemory();
    }
}

void BM_Inverse_Fftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    fftwf_plan p = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(b.out), b.back, FFTW_ESTIMATE);
    const float scale = 1.0f / static_cast<float>(n);
    for (auto _ : state)
    {
        fftwf_execute_dft_c2r(p, reinterpret_cast<fftwf_complex*>(b.in), b.back);
        for (int i = 0; i < n; ++i)
            b.back[i] *= scale;
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(p);
}

// In place: FFTW's own in-place plans allocate while they run, so the layer copies the input to
// its work buffer and runs the out-of-place plan instead.
void BM_ForwardInPlace_Layer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    LayerPlan plan(OrderOf(n));
    for (auto _ : state)
    {
        ippsFFTFwd_RToCCS_32f_I(b.out, plan.spec, plan.work);
        benchmark::ClobberMemory();
    }
}

void BM_ForwardInPlace_Fftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FlushDenormals();
    Buffers b(n);
    fftwf_plan p = fftwf_plan_dft_r2c_1d(n, b.back, reinterpret_cast<fftwf_complex*>(b.back), FFTW_ESTIMATE);
    for (auto _ : state)
    {
        fftwf_execute_dft_r2c(p, b.out, reinterpret_cast<fftwf_complex*>(b.out));
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(p);
}
} // namespace

BENCHMARK(BM_Forward_Layer)->RangeMultiplier(2)->Range(256, 65536);
BENCHMARK(BM_Forward_Fftw)->RangeMultiplier(2)->Range(256, 65536);
BENCHMARK(BM_Inverse_Layer)->RangeMultiplier(2)->Range(256, 65536);
BENCHMARK(BM_Inverse_Fftw)->RangeMultiplier(2)->Range(256, 65536);
BENCHMARK(BM_ForwardInPlace_Layer)->RangeMultiplier(2)->Range(256, 65536);
BENCHMARK(BM_ForwardInPlace_Fftw)->RangeMultiplier(2)->Range(256, 65536);
