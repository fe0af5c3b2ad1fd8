#include "engine/convolution/ConvolutionKernels.h"

#include <immintrin.h>

namespace Quorvel::dsp
{

namespace
{
// ---- SSE2: the x86-64 baseline.

// Sixteen outputs per pass over the taps, each tap broadcast once.
void DirectFormSse2(const float* taps, std::uint64_t T, const float* x, float* y, std::uint64_t frames)
{
    std::uint64_t n = 0;
    for (; n + 16 <= frames; n += 16)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
        const float* b = x + n;
        for (std::uint64_t j = 0; j < T; ++j)
        {
            const __m128 r = _mm_set1_ps(taps[j]);
            a0 = _mm_add_ps(a0, _mm_mul_ps(r, _mm_loadu_ps(b + j)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(r, _mm_loadu_ps(b + j + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(r, _mm_loadu_ps(b + j + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(r, _mm_loadu_ps(b + j + 12)));
        }
        _mm_storeu_ps(y + n, a0);
        _mm_storeu_ps(y + n + 4, a1);
        _mm_storeu_ps(y + n + 8, a2);
        _mm_storeu_ps(y + n + 12, a3);
    }
    for (; n + 4 <= frames; n += 4)
    {
        __m128 a0 = _mm_setzero_ps();
        const float* b = x + n;
        for (std::uint64_t j = 0; j < T; ++j)
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(taps[j]), _mm_loadu_ps(b + j)));
        _mm_storeu_ps(y + n, a0);
    }
    for (; n < frames; ++n)
    {
        float sum = 0.0f;
        const float* b = x + n;
        for (std::uint64_t j = 0; j < T; ++j)
            sum += taps[j] * b[j];
        y[n] = sum;
    }
}

// (ar, ai) x (br, bi) = (ar br - ai bi, ai br + ar bi), two bins per register.
inline __m128 ComplexProductSse2(__m128 va, __m128 vb)
{
    const __m128 sign = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0,
                                                       static_cast<int>(0x80000000u)));
    const __m128 bRe = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 bIm = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 aSwap = _mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 cross = _mm_xor_ps(_mm_mul_ps(aSwap, bIm), sign);
    return _mm_add_ps(_mm_mul_ps(va, bRe), cross);
}

void MultiplyAccumulateSse2(const float* a, const float* b, float* acc, std::uint64_t n)
{
    for (std::uint64_t i = 0; i < n; i += 4)
    {
        const __m128 product = ComplexProductSse2(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i));
        _mm_storeu_ps(acc + i, _mm_add_ps(_mm_loadu_ps(acc + i), product));
    }
}

void MultiplySse2(const float* a, const float* b, float* out, std::uint64_t n)
{
    for (std::uint64_t i = 0; i < n; i += 4)
        _mm_storeu_ps(out + i, ComplexProductSse2(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
}

// ---- AVX2 with FMA.

#define HARLOWE_AVX2 __attribute__((target("avx2,fma")))

// 8 G consecutive outputs in G registers: every tap is broadcast once and meets G unaligned
// loads of the input, so the loads stay within the two a cycle that feed two FMAs a cycle.
template <int G>
HARLOWE_AVX2 inline void DirectGroupsAvx2(const float* taps, std::uint64_t T, const float* x, float* y)
{
    __m256 acc[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
        acc[g] = _mm256_setzero_ps();
    for (std::uint64_t j = 0; j < T; ++j)
    {
        const __m256 r = _mm256_broadcast_ss(taps + j);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            acc[g] = _mm256_fmadd_ps(r, _mm256_loadu_ps(x + j + 8 * g), acc[g]);
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
        _mm256_storeu_ps(y + 8 * g, acc[g]);
}

// The last `count` (1 to 7) outputs: masked loads and stores, so nothing past the buffers is
// touched; four partial sums over the taps keep the FMA chain from stalling on its latency.
HARLOWE_AVX2 void DirectTailAvx2(const float* taps, std::uint64_t T, const float* x, float* y, std::uint64_t count)
{
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    std::uint64_t j = 0;
    for (; j + 4 <= T; j += 4)
    {
        a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(taps + j), _mm256_maskload_ps(x + j, mask), a0);
        a1 = _mm256_fmadd_ps(_mm256_broadcast_ss(taps + j + 1), _mm256_maskload_ps(x + j + 1, mask), a1);
        a2 = _mm256_fmadd_ps(_mm256_broadcast_ss(taps + j + 2), _mm256_maskload_ps(x + j + 2, mask), a2);
        a3 = _mm256_fmadd_ps(_mm256_broadcast_ss(taps + j + 3), _mm256_maskload_ps(x + j + 3, mask), a3);
    }
    for (; j < T; ++j)
        a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(taps + j), _mm256_maskload_ps(x + j, mask), a0);
    _mm256_maskstore_ps(y, mask, _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
}

HARLOWE_AVX2 void DirectFormAvx2(const float* taps, std::uint64_t T, const float* x, float* y, std::uint64_t frames)
{
    std::uint64_t n = 0;
    for (; n + 64 <= frames; n += 64)
        DirectGroupsAvx2<8>(taps, T, x + n, y + n);
    switch ((frames - n) / 8)
    {
    case 7: DirectGroupsAvx2<7>(taps, T, x + n, y + n); n += 56; break;
    case 6: DirectGroupsAvx2<6>(taps, T, x + n, y + n); n += 48; break;
    case 5: DirectGroupsAvx2<5>(taps, T, x + n, y + n); n += 40; break;
    case 4: DirectGroupsAvx2<4>(taps, T, x + n, y + n); n += 32; break;
    case 3: DirectGroupsAvx2<3>(taps, T, x + n, y + n); n += 24; break;
    case 2: DirectGroupsAvx2<2>(taps, T, x + n, y + n); n += 16; break;
    case 1: DirectGroupsAvx2<1>(taps, T, x + n, y + n); n += 8; break;
    default: break;
    }
    if (n < frames)
        DirectTailAvx2(taps, T, x + n, y + n, frames - n);
}

// Four bins per register: acc + a br + (a swapped) (-bi, bi), two FMAs.
HARLOWE_AVX2 inline __m256 ComplexMultiplyAddAvx2(__m256 va, __m256 vb, __m256 acc)
{
    const __m256 negateReal = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    const __m256 bRe = _mm256_moveldup_ps(vb);
    const __m256 bIm = _mm256_xor_ps(_mm256_movehdup_ps(vb), negateReal);
    const __m256 aSwap = _mm256_permute_ps(va, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_fmadd_ps(aSwap, bIm, _mm256_fmadd_ps(va, bRe, acc));
}

HARLOWE_AVX2 inline __m128 ComplexMultiplyAddAvx2(__m128 va, __m128 vb, __m128 acc)
{
    const __m128 negateReal = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    const __m128 bRe = _mm_moveldup_ps(vb);
    const __m128 bIm = _mm_xor_ps(_mm_movehdup_ps(vb), negateReal);
    const __m128 aSwap = _mm_permute_ps(va, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_fmadd_ps(aSwap, bIm, _mm_fmadd_ps(va, bRe, acc));
}

HARLOWE_AVX2 void MultiplyAccumulateAvx2(const float* a, const float* b, float* acc, std::uint64_t n)
{
    std::uint64_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m256 s0 = ComplexMultiplyAddAvx2(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), _mm256_loadu_ps(acc + i));
        const __m256 s1 = ComplexMultiplyAddAvx2(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8),
                                                 _mm256_loadu_ps(acc + i + 8));
        _mm256_storeu_ps(acc + i, s0);
        _mm256_storeu_ps(acc + i + 8, s1);
    }
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(acc + i, ComplexMultiplyAddAvx2(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i),
                                                         _mm256_loadu_ps(acc + i)));
    if (i < n)
        _mm_storeu_ps(acc + i, ComplexMultiplyAddAvx2(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i), _mm_loadu_ps(acc + i)));
}

HARLOWE_AVX2 void MultiplyAvx2(const float* a, const float* b, float* out, std::uint64_t n)
{
    std::uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, ComplexMultiplyAddAvx2(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i),
                                                         _mm256_setzero_ps()));
    if (i < n)
        _mm_storeu_ps(out + i, ComplexMultiplyAddAvx2(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i), _mm_setzero_ps()));
}

#undef HARLOWE_AVX2

// ---- AVX-512: the direct form on sixteen outputs per register. The spectrum products, bound
// by memory rather than arithmetic, keep their AVX2 form.

#define HARLOWE_AVX512 __attribute__((target("avx512f,avx2,fma")))

template <int G>
HARLOWE_AVX512 inline void DirectGroupsAvx512(const float* taps, std::uint64_t T, const float* x, float* y)
{
    __m512 acc[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
        acc[g] = _mm512_setzero_ps();
    for (std::uint64_t j = 0; j < T; ++j)
    {
        const __m512 r = _mm512_set1_ps(taps[j]);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            acc[g] = _mm512_fmadd_ps(r, _mm512_loadu_ps(x + j + 16 * g), acc[g]);
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
        _mm512_storeu_ps(y + 16 * g, acc[g]);
}

// The last `count` (1 to 15) outputs under a lane mask, as in the AVX2 form.
HARLOWE_AVX512 void DirectTailAvx512(const float* taps, std::uint64_t T, const float* x, float* y,
                                     std::uint64_t count)
{
    const auto mask = static_cast<__mmask16>((1u << count) - 1u);
    __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(), a3 = _mm512_setzero_ps();
    std::uint64_t j = 0;
    for (; j + 4 <= T; j += 4)
    {
        a0 = _mm512_fmadd_ps(_mm512_set1_ps(taps[j]), _mm512_maskz_loadu_ps(mask, x + j), a0);
        a1 = _mm512_fmadd_ps(_mm512_set1_ps(taps[j + 1]), _mm512_maskz_loadu_ps(mask, x + j + 1), a1);
        a2 = _mm512_fmadd_ps(_mm512_set1_ps(taps[j + 2]), _mm512_maskz_loadu_ps(mask, x + j + 2), a2);
        a3 = _mm512_fmadd_ps(_mm512_set1_ps(taps[j + 3]), _mm512_maskz_loadu_ps(mask, x + j + 3), a3);
    }
    for (; j < T; ++j)
        a0 = _mm512_fmadd_ps(_mm512_set1_ps(taps[j]), _mm512_maskz_loadu_ps(mask, x + j), a0);
    _mm512_mask_storeu_ps(y, mask, _mm512_add_ps(_mm512_add_ps(a0, a1), _mm512_add_ps(a2, a3)));
}

HARLOWE_AVX512 void DirectFormAvx512(const float* taps, std::uint64_t T, const float* x, float* y,
                                     std::uint64_t frames)
{
    std::uint64_t n = 0;
    for (; n + 128 <= frames; n += 128)
        DirectGroupsAvx512<8>(taps, T, x + n, y + n);
    switch ((frames - n) / 16)
    {
    case 7: DirectGroupsAvx512<7>(taps, T, x + n, y + n); n += 112; break;
    case 6: DirectGroupsAvx512<6>(taps, T, x + n, y + n); n += 96; break;
    case 5: DirectGroupsAvx512<5>(taps, T, x + n, y + n); n += 80; break;
    case 4: DirectGroupsAvx512<4>(taps, T, x + n, y + n); n += 64; break;
    case 3: DirectGroupsAvx512<3>(taps, T, x + n, y + n); n += 48; break;
    case 2: DirectGroupsAvx512<2>(taps, T, x + n, y + n); n += 32; break;
    case 1: DirectGroupsAvx512<1>(taps, T, x + n, y + n); n += 16; break;
    default: break;
    }
    if (n < frames)
        DirectTailAvx512(taps, T, x + n, y + n, frames - n);
}

#undef HARLOWE_AVX512

constexpr ConvolutionKernels kSse2{DirectFormSse2, MultiplyAccumulateSse2, MultiplySse2};
constexpr ConvolutionKernels kAvx2Fma{DirectFormAvx2, MultiplyAccumulateAvx2, MultiplyAvx2};
constexpr ConvolutionKernels kAvx512{DirectFormAvx512, MultiplyAccumulateAvx2, MultiplyAvx2};
} // namespace

const ConvolutionKernels& ConvolutionKernelsFor(SimdPath path)
{
    return ForSimdPath(path, kSse2, kAvx2Fma, kAvx512);
}

const ConvolutionKernels& ActiveConvolutionKernels()
{
    return ConvolutionKernelsFor(ActiveSimdPath());
}

} // namespace Quorvel::dsp
