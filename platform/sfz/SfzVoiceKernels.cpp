#include "platform/sfz/SfzVoiceKernels.h"

#include <immintrin.h>

#include <algorithm>

namespace Quorvel::sfz {

namespace {

// ---- SSE2: the x86-64 baseline, one frame at a time.

// The Catmull-Rom cubic written as four tap weights of the fraction f: both channels of a frame
// share them, and one vector holds them.
inline __m128 CubicWeights(float f)
{
    const __m128 a = _mm_setr_ps(-0.5f, 1.5f, -1.5f, 0.5f);
    const __m128 b = _mm_setr_ps(1.0f, -2.5f, 2.0f, -0.5f);
    const __m128 c = _mm_setr_ps(-0.5f, 0.0f, 0.5f, 0.0f);
    const __m128 d = _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f);
    const __m128 x = _mm_set1_ps(f);
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, x), b), x), c), x), d);
}

// Taps p[-1] .. p[2] as floats (16-bit samples: one 8-byte load, sign-extended).
inline __m128 LoadTaps(const std::int16_t* p)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 1));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}

inline __m128 LoadTaps(const float* p)
{
    return _mm_loadu_ps(p - 1);
}

// Horizontal sums of a and b: lane 0 = sum(a), lane 1 = sum(b).
inline __m128 PairSum(__m128 a, __m128 b)
{
    const __m128 t = _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
    return _mm_add_ps(t, _mm_movehl_ps(t, t));
}

// Asks for the cache lines that the voice's reads a host block or so later will use. A hundred
// voices' sample streams, each moving on a line or two per control period, are more streams
// than the hardware prefetchers follow: unasked, nearly every read would wait on memory for its
// first window. At a fixed distance in frames, each read asks for the lines its own frames
// will have moved the far end by, so a voice's successive reads ask for each line once whatever
// their lengths; the lines come in while the other voices render. Samples [0, readable) only.
constexpr double kReadAheadFrames = 160.0;

// GCC 12 deletes a loop of nothing but _mm_prefetch calls as if it did nothing.
inline void PrefetchLine(const void* p)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
}

template <bool Stereo, typename T>
inline void ReadAhead(const T* left, const T* right, double position, double step, int frames, std::int64_t readable)
{
    constexpr std::int64_t kLine = 64 / sizeof(T);
    // The vector paths load windows of up to 32 samples from a group's first tap on.
    const double from = position + kReadAheadFrames * step + 32.0;
    if (!(from < double(readable - 1)))
        return;
    const auto first = static_cast<std::int64_t>(from);
    const std::int64_t last =
        std::min(first + std::min(static_cast<std::int64_t>(double(frames) * step), 8 * kLine), readable - 1);
    for (std::int64_t at = first; at < last + kLine; at += kLine)
    {
        const std::int64_t i = std::min(at, last);
        PrefetchLine(left + i);
        if constexpr (Stereo)
            PrefetchLine(right + i);
    }
}

template <bool Stereo, typename T>
inline double ReadFramesSse2(const T* left, const T* right, double position, double step, float scale, float* outL,
                             float* outR, int frames)
{
    const __m128 gain = _mm_set1_ps(scale);
    for (int k = 0; k < frames; ++k)
    {
        const std::int64_t i = static_cast<std::int64_t>(position);
        const __m128 w = _mm_mul_ps(CubicWeights(static_cast<float>(position - double(i))), gain);
        if constexpr (Stereo)
        {
            const __m128 sums = PairSum(_mm_mul_ps(LoadTaps(left + i), w), _mm_mul_ps(LoadTaps(right + i), w));
            _mm_store_ss(outL + k, sums);
            _mm_store_ss(outR + k, _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        else
        {
            _mm_store_ss(outL + k, PairSum(_mm_mul_ps(LoadTaps(left + i), w), _mm_setzero_ps()));
        }
        position += step;
    }
    return position;
}

double ReadStereo16Sse2(const std::int16_t* l, const std::int16_t* r, double position, double step, float scale,
                        float* outL, float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesSse2<true>(l, r, position, step, scale, outL, outR, frames);
}

double ReadMono16Sse2(const std::int16_t* x, double position, double step, float scale, float* out, int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesSse2<false>(x, x, position, step, scale, out, out, frames);
}

double ReadStereo32Sse2(const float* l, const float* r, double position, double step, float scale, float* outL,
                        float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesSse2<true>(l, r, position, step, scale, outL, outR, frames);
}

double ReadMono32Sse2(const float* x, double position, double step, float scale, float* out, int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesSse2<false>(x, x, position, step, scale, out, out, frames);
}

void MixSse2(const float* left, const float* right, const float* envelope, float startL, float stepL, float startR,
             float stepR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float env = envelope[i];
        const float step = float(i + 1);
        outL[i] += left[i] * env * (startL + stepL * step);
        outR[i] += right[i] * env * (startR + stepR * step);
    }
}

// Both channels' frames and states in the first two lanes of one vector: one vector operation
// steps both recursions, each lane as the float form would.
using ChannelPair = float __attribute__((vector_size(16)));

// F filters then B bands per frame, the states in registers. Always inlined, so that a caller
// compiled for a wider path compiles it for that path too.
template <int F, int B>
__attribute__((always_inline)) inline void ChainStereo(const SfzFilterChain& chain, float* left, float* right,
                                                       int frames)
{
    ChannelPair fs1[F > 0 ? F : 1], fs2[F > 0 ? F : 1], bz1[B > 0 ? B : 1], bz2[B > 0 ? B : 1];
    SfzVoiceFilter filters[F > 0 ? F : 1];
    SfzEqBand bands[B > 0 ? B : 1];
    for (int f = 0; f < F; ++f)
    {
        const SfzVoiceFilter::State* st = chain.filterStates[f];
        fs1[f] = ChannelPair{st[0].s1, st[1].s1, 0.0f, 0.0f};
        fs2[f] = ChannelPair{st[0].s2, st[1].s2, 0.0f, 0.0f};
        filters[f] = *chain.filters[f]; // local copies: the output stores cannot alias them
    }
    for (int b = 0; b < B; ++b)
    {
        const SfzEqBand::State* st = chain.bandStates[b];
        bz1[b] = ChannelPair{st[0].z1, st[1].z1, 0.0f, 0.0f};
        bz2[b] = ChannelPair{st[0].z2, st[1].z2, 0.0f, 0.0f};
        bands[b] = *chain.bands[b];
    }
    for (int i = 0; i < frames; ++i)
    {
        ChannelPair x{left[i], right[i], 0.0f, 0.0f};
        for (int f = 0; f < F; ++f)
            x = filters[f].Step(x, fs1[f], fs2[f]);
        for (int b = 0; b < B; ++b)
            x = bands[b].Step(x, bz1[b], bz2[b]);
        left[i] = x[0], right[i] = x[1];
    }
    for (int f = 0; f < F; ++f)
    {
        SfzVoiceFilter::State* st = chain.filterStates[f];
        st[0] = {fs1[f][0], fs2[f][0]}, st[1] = {fs1[f][1], fs2[f][1]};
    }
    for (int b = 0; b < B; ++b)
    {
        SfzEqBand::State* st = chain.bandStates[b];
        st[0] = {bz1[b][0], bz2[b][0]}, st[1] = {bz1[b][1], bz2[b][1]};
    }
}

#define HARLOWE_CHAIN_CASES()                                                                                          \
    switch (chain.filterCount * 4 + chain.bandCount)                                                                   \
    {                                                                                                                  \
    case 1: return ChainStereo<0, 1>(chain, left, right, frames);                                                      \
    case 2: return ChainStereo<0, 2>(chain, left, right, frames);                                                      \
    case 3: return ChainStereo<0, 3>(chain, left, right, frames);                                                      \
    case 4: return ChainStereo<1, 0>(chain, left, right, frames);                                                      \
    case 5: return ChainStereo<1, 1>(chain, left, right, frames);                                                      \
    case 6: return ChainStereo<1, 2>(chain, left, right, frames);                                                      \
    case 7: return ChainStereo<1, 3>(chain, left, right, frames);                                                      \
    case 8: return ChainStereo<2, 0>(chain, left, right, frames);                                                      \
    case 9: return ChainStereo<2, 1>(chain, left, right, frames);                                                      \
    case 10: return ChainStereo<2, 2>(chain, left, right, frames);                                                     \
    case 11: return ChainStereo<2, 3>(chain, left, right, frames);                                                     \
    default: return;                                                                                                   \
    }

void FilterChainStereoSse2(const SfzFilterChain& chain, float* left, float* right, int frames)
{
    HARLOWE_CHAIN_CASES()
}

// ---- AVX2 with FMA: eight frames at a time, their taps gathered.

#define HARLOWE_AVX2 __attribute__((target("avx2,fma")))

struct Taps8
{
    __m256 before, at, after, afterNext; // taps i - 1, i, i + 1, i + 2 of eight frames
};

// The sign-extended lower and upper 16-bit halves of each 32-bit lane, as floats.
HARLOWE_AVX2 inline __m256 LowHalves(__m256i v)
{
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16));
}

HARLOWE_AVX2 inline __m256 HighHalves(__m256i v)
{
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(v, 16));
}

// `first` points at tap -1 of index 0; `offsets` are the frames' indices from there. Two
// 32-bit gathers bring the four 16-bit taps of each frame, little-endian pairs.
HARLOWE_AVX2 inline Taps8 GatherTaps(const std::int16_t* first, __m256i offsets)
{
    const __m256i low = _mm256_i32gather_epi32(reinterpret_cast<const int*>(first), offsets, 2);
    const __m256i high = _mm256_i32gather_epi32(reinterpret_cast<const int*>(first + 2), offsets, 2);
    return {LowHalves(low), HighHalves(low), LowHalves(high), HighHalves(high)};
}

HARLOWE_AVX2 inline Taps8 GatherTaps(const float* first, __m256i offsets)
{
    return {_mm256_i32gather_ps(first, offsets, 4), _mm256_i32gather_ps(first + 1, offsets, 4),
            _mm256_i32gather_ps(first + 2, offsets, 4), _mm256_i32gather_ps(first + 3, offsets, 4)};
}

// The same taps from a window of sixteen samples from tap -1 of index 0 on, loaded at once and
// spread by permutes: for steps up to 12/7 the eight frames' taps all lie in it, and a permute
// costs a fraction of a gather's element loads. Offsets + 3 must stay below 16.
struct Window16
{
    __m256 low, high; // samples 0 .. 7 and 8 .. 15 of the window
};

HARLOWE_AVX2 inline Window16 LoadWindow(const std::int16_t* first)
{
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
    return {_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(raw))),
            _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(raw, 1)))};
}

HARLOWE_AVX2 inline Window16 LoadWindow(const float* first)
{
    return {_mm256_loadu_ps(first), _mm256_loadu_ps(first + 8)};
}

// Eight samples from tap -1 of index 0 on, for four frames.
HARLOWE_AVX2 inline __m256 LoadWindow8(const std::int16_t* first)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))));
}

HARLOWE_AVX2 inline __m256 LoadWindow8(const float* first)
{
    return _mm256_loadu_ps(first);
}

struct TapIndices8
{
    __m256i index[4];
    __m256 upper[4]; // lanes whose tap lies in the window's upper half
};

HARLOWE_AVX2 inline TapIndices8 WindowIndices(__m256i offsets)
{
    TapIndices8 t;
    const __m256i seven = _mm256_set1_epi32(7);
    for (int k = 0; k < 4; ++k)
    {
        t.index[k] = _mm256_add_epi32(offsets, _mm256_set1_epi32(k));
        t.upper[k] = _mm256_castsi256_ps(_mm256_cmpgt_epi32(t.index[k], seven));
    }
    return t;
}

// A permute takes the low three bits of each index: the upper half's lanes come from `high`.
HARLOWE_AVX2 inline __m256 WindowTap(const Window16& w, const TapIndices8& t, int k)
{
    return _mm256_blendv_ps(_mm256_permutevar8x32_ps(w.low, t.index[k]), _mm256_permutevar8x32_ps(w.high, t.index[k]),
                            t.upper[k]);
}

template <typename T>
HARLOWE_AVX2 inline Taps8 WindowTaps(const T* first, const TapIndices8& t)
{
    const Window16 w = LoadWindow(first);
    return {WindowTap(w, t, 0), WindowTap(w, t, 1), WindowTap(w, t, 2), WindowTap(w, t, 3)};
}

// The taps of frames whose offsets + 3 stay below 8, from an eight-sample window.
template <typename T>
HARLOWE_AVX2 inline Taps8 WindowTaps8(const T* first, __m256i offsets)
{
    const __m256 w = LoadWindow8(first);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i at = _mm256_add_epi32(offsets, one), after = _mm256_add_epi32(at, one);
    return {_mm256_permutevar8x32_ps(w, offsets), _mm256_permutevar8x32_ps(w, at), _mm256_permutevar8x32_ps(w, after),
            _mm256_permutevar8x32_ps(w, _mm256_add_epi32(after, one))};
}

struct Weights8
{
    __m256 w0, w1, w2, w3;
};

// The four weights of CubicWeights for eight fractions, times the scale.
HARLOWE_AVX2 inline Weights8 CubicWeights8(__m256 f, __m256 scale)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 w0 = _mm256_mul_ps(_mm256_fmsub_ps(_mm256_fnmadd_ps(half, f, one), f, half), f);
    const __m256 w1 =
        _mm256_fmadd_ps(_mm256_mul_ps(_mm256_fmsub_ps(_mm256_set1_ps(1.5f), f, _mm256_set1_ps(2.5f)), f), f, one);
    const __m256 w2 = _mm256_mul_ps(
        _mm256_fmadd_ps(_mm256_fnmadd_ps(_mm256_set1_ps(1.5f), f, _mm256_set1_ps(2.0f)), f, half), f);
    const __m256 w3 = _mm256_mul_ps(_mm256_mul_ps(_mm256_fmsub_ps(half, f, half), f), f);
    return {_mm256_mul_ps(w0, scale), _mm256_mul_ps(w1, scale), _mm256_mul_ps(w2, scale), _mm256_mul_ps(w3, scale)};
}

HARLOWE_AVX2 inline __m256 Interpolate(const Taps8& t, const Weights8& w)
{
    return _mm256_add_ps(_mm256_fmadd_ps(w.w2, t.after, _mm256_mul_ps(w.w0, t.before)),
                         _mm256_fmadd_ps(w.w3, t.afterNext, _mm256_mul_ps(w.w1, t.at)));
}

template <bool Stereo, typename T>
HARLOWE_AVX2 inline double ReadFramesAvx2(const T* left, const T* right, double position, double step, float scale,
                                          float* outL, float* outR, int frames, std::int64_t readable)
{
    const __m256d stepV = _mm256_set1_pd(step);
    const __m256d low = _mm256_mul_pd(_mm256_setr_pd(0.0, 1.0, 2.0, 3.0), stepV);
    const __m256d high = _mm256_mul_pd(_mm256_setr_pd(4.0, 5.0, 6.0, 7.0), stepV);
    const double step8 = 8.0 * step;
    const __m256 gain = _mm256_set1_ps(scale);
    // Eight frames' taps fit a sixteen-sample window when the last frame's whole part, below
    // 1 + 7 step, is at most 12; the window must end inside the readable samples.
    const bool windowed = 7.0 * step < 12.0;
    const std::int64_t windowEnd = readable - 15;
    int k = 0;
    for (; k + 8 <= frames; k += 8)
    {
        // Positions from the group's first whole frame: small, so their whole parts fit 32 bits
        // and their fractions are exact differences.
        const std::int64_t base = static_cast<std::int64_t>(position);
        const __m256d from = _mm256_set1_pd(position - double(base));
        const __m256d relativeLow = _mm256_add_pd(from, low), relativeHigh = _mm256_add_pd(from, high);
        const __m128i wholeLow = _mm256_cvttpd_epi32(relativeLow), wholeHigh = _mm256_cvttpd_epi32(relativeHigh);
        const __m128 fractionLow = _mm256_cvtpd_ps(_mm256_sub_pd(relativeLow, _mm256_cvtepi32_pd(wholeLow)));
        const __m128 fractionHigh = _mm256_cvtpd_ps(_mm256_sub_pd(relativeHigh, _mm256_cvtepi32_pd(wholeHigh)));
        const __m256i offsets = _mm256_set_m128i(wholeHigh, wholeLow);
        const Weights8 w = CubicWeights8(_mm256_set_m128(fractionHigh, fractionLow), gain);
        if (windowed && base <= windowEnd)
        {
            const TapIndices8 indices = WindowIndices(offsets);
            _mm256_storeu_ps(outL + k, Interpolate(WindowTaps(left + base - 1, indices), w));
            if constexpr (Stereo)
                _mm256_storeu_ps(outR + k, Interpolate(WindowTaps(right + base - 1, indices), w));
        }
        else
        {
            _mm256_storeu_ps(outL + k, Interpolate(GatherTaps(left + base - 1, offsets), w));
            if constexpr (Stereo)
                _mm256_storeu_ps(outR + k, Interpolate(GatherTaps(right + base - 1, offsets), w));
        }
        position += step8;
    }
    // Four more from an eight-sample window (their taps fit it for steps below 4/3): periods of
    // a host block that is not a multiple of eight often leave four.
    if (frames - k >= 4 && 3.0 * step < 4.0 && static_cast<std::int64_t>(position) <= readable - 7)
    {
        const std::int64_t base = static_cast<std::int64_t>(position);
        const __m256d relative = _mm256_add_pd(_mm256_set1_pd(position - double(base)), low);
        const __m128i whole = _mm256_cvttpd_epi32(relative);
        const __m128 fraction = _mm256_cvtpd_ps(_mm256_sub_pd(relative, _mm256_cvtepi32_pd(whole)));
        // Lanes 4 .. 7 repeat lanes 0 .. 3; only the lower half is stored.
        const __m256i offsets = _mm256_set_m128i(whole, whole);
        const Weights8 w = CubicWeights8(_mm256_set_m128(fraction, fraction), gain);
        _mm_storeu_ps(outL + k, _mm256_castps256_ps128(Interpolate(WindowTaps8(left + base - 1, offsets), w)));
        if constexpr (Stereo)
            _mm_storeu_ps(outR + k, _mm256_castps256_ps128(Interpolate(WindowTaps8(right + base - 1, offsets), w)));
        position += 4.0 * step;
        k += 4;
    }
    return ReadFramesSse2<Stereo>(left, right, position, step, scale, outL + k, outR + k, frames - k);
}

HARLOWE_AVX2 double ReadStereo16Avx2(const std::int16_t* l, const std::int16_t* r, double position, double step,
                                     float scale, float* outL, float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesAvx2<true>(l, r, position, step, scale, outL, outR, frames, readable);
}

HARLOWE_AVX2 double ReadMono16Avx2(const std::int16_t* x, double position, double step, float scale, float* out,
                                   int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesAvx2<false>(x, x, position, step, scale, out, out, frames, readable);
}

HARLOWE_AVX2 double ReadStereo32Avx2(const float* l, const float* r, double position, double step, float scale,
                                     float* outL, float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesAvx2<true>(l, r, position, step, scale, outL, outR, frames, readable);
}

HARLOWE_AVX2 double ReadMono32Avx2(const float* x, double position, double step, float scale, float* out, int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesAvx2<false>(x, x, position, step, scale, out, out, frames, readable);
}

HARLOWE_AVX2 void MixAvx2(const float* left, const float* right, const float* envelope, float startL, float stepL,
                          float startR, float stepR, float* outL, float* outR, int frames)
{
    const __m256 ramp = _mm256_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    const __m256 startLeft = _mm256_set1_ps(startL), stepLeft = _mm256_set1_ps(stepL);
    const __m256 startRight = _mm256_set1_ps(startR), stepRight = _mm256_set1_ps(stepR);
    int i = 0;
    for (; i + 8 <= frames; i += 8)
    {
        const __m256 index = _mm256_add_ps(ramp, _mm256_set1_ps(float(i)));
        const __m256 env = _mm256_loadu_ps(envelope + i);
        const __m256 gainL = _mm256_fmadd_ps(stepLeft, index, startLeft);
        const __m256 gainR = _mm256_fmadd_ps(stepRight, index, startRight);
        _mm256_storeu_ps(outL + i, _mm256_fmadd_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), env), gainL,
                                                   _mm256_loadu_ps(outL + i)));
        _mm256_storeu_ps(outR + i, _mm256_fmadd_ps(_mm256_mul_ps(_mm256_loadu_ps(right + i), env), gainR,
                                                   _mm256_loadu_ps(outR + i)));
    }
    // Four more in half a register: periods of a host block that is not a multiple of eight
    // often leave four.
    if (i + 4 <= frames)
    {
        const __m128 index = _mm_add_ps(_mm256_castps256_ps128(ramp), _mm_set1_ps(float(i)));
        const __m128 env = _mm_loadu_ps(envelope + i);
        const __m128 gainL = _mm_fmadd_ps(_mm256_castps256_ps128(stepLeft), index, _mm256_castps256_ps128(startLeft));
        const __m128 gainR = _mm_fmadd_ps(_mm256_castps256_ps128(stepRight), index, _mm256_castps256_ps128(startRight));
        _mm_storeu_ps(outL + i, _mm_fmadd_ps(_mm_mul_ps(_mm_loadu_ps(left + i), env), gainL, _mm_loadu_ps(outL + i)));
        _mm_storeu_ps(outR + i, _mm_fmadd_ps(_mm_mul_ps(_mm_loadu_ps(right + i), env), gainR, _mm_loadu_ps(outR + i)));
        i += 4;
    }
    MixSse2(left + i, right + i, envelope + i, startL + stepL * float(i), stepL, startR + stepR * float(i), stepR,
            outL + i, outR + i, frames - i);
}

// The same chain, its products and sums fused: each recursion's step is shorter.
HARLOWE_AVX2 void FilterChainStereoAvx2(const SfzFilterChain& chain, float* left, float* right, int frames)
{
    HARLOWE_CHAIN_CASES()
}

// ---- AVX-512: sixteen frames at a time. One two-source permute spreads a 32-sample window
// over sixteen frames' taps, where AVX2 needs two permutes and a blend for eight.

#define HARLOWE_AVX512 __attribute__((target("avx512f,avx2,fma")))
// GCC 12 takes the conversions' deliberately undefined start values for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

struct Taps16
{
    __m512 before, at, after, afterNext; // taps i - 1, i, i + 1, i + 2 of sixteen frames
};

// The sign-extended lower and upper 16-bit halves of each 32-bit lane, as floats.
HARLOWE_AVX512 inline __m512 LowHalves16(__m512i v)
{
    return _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16));
}

HARLOWE_AVX512 inline __m512 HighHalves16(__m512i v)
{
    return _mm512_cvtepi32_ps(_mm512_srai_epi32(v, 16));
}

// Lanes outside `lanes` load nothing (their offsets may point past the readable samples).
HARLOWE_AVX512 inline Taps16 GatherTaps16(const std::int16_t* first, __m512i offsets, __mmask16 lanes)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low = _mm512_mask_i32gather_epi32(zero, lanes, offsets, first, 2);
    const __m512i high = _mm512_mask_i32gather_epi32(zero, lanes, offsets, first + 2, 2);
    return {LowHalves16(low), HighHalves16(low), LowHalves16(high), HighHalves16(high)};
}

HARLOWE_AVX512 inline Taps16 GatherTaps16(const float* first, __m512i offsets, __mmask16 lanes)
{
    const __m512 zero = _mm512_setzero_ps();
    return {_mm512_mask_i32gather_ps(zero, lanes, offsets, first, 4),
            _mm512_mask_i32gather_ps(zero, lanes, offsets, first + 1, 4),
            _mm512_mask_i32gather_ps(zero, lanes, offsets, first + 2, 4),
            _mm512_mask_i32gather_ps(zero, lanes, offsets, first + 3, 4)};
}

struct Window32
{
    __m512 low, high; // samples 0 .. 15 and 16 .. 31 of the window
};

// 16-bit samples widen as they load: the conversion costs two instructions per 32 samples,
// however many frames read them.
HARLOWE_AVX512 inline Window32 LoadWindow32(const std::int16_t* first)
{
    return {_mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)))),
            _mm512_cvtepi32_ps(
                _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 16))))};
}

HARLOWE_AVX512 inline Window32 LoadWindow32(const float* first)
{
    return {_mm512_loadu_ps(first), _mm512_loadu_ps(first + 16)};
}

// Index bit 4 picks the window's upper half: offsets + 3 must stay below 32.
template <typename T>
HARLOWE_AVX512 inline Taps16 WindowTaps16(const T* first, __m512i offsets)
{
    const Window32 w = LoadWindow32(first);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i at = _mm512_add_epi32(offsets, one), after = _mm512_add_epi32(at, one);
    return {_mm512_permutex2var_ps(w.low, offsets, w.high), _mm512_permutex2var_ps(w.low, at, w.high),
            _mm512_permutex2var_ps(w.low, after, w.high),
            _mm512_permutex2var_ps(w.low, _mm512_add_epi32(after, one), w.high)};
}

struct Weights16
{
    __m512 w0, w1, w2, w3;
};

// CubicWeights8's arithmetic on sixteen fractions.
HARLOWE_AVX512 inline Weights16 CubicWeights16(__m512 f, __m512 scale)
{
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 w0 = _mm512_mul_ps(_mm512_fmsub_ps(_mm512_fnmadd_ps(half, f, one), f, half), f);
    const __m512 w1 =
        _mm512_fmadd_ps(_mm512_mul_ps(_mm512_fmsub_ps(_mm512_set1_ps(1.5f), f, _mm512_set1_ps(2.5f)), f), f, one);
    const __m512 w2 = _mm512_mul_ps(
        _mm512_fmadd_ps(_mm512_fnmadd_ps(_mm512_set1_ps(1.5f), f, _mm512_set1_ps(2.0f)), f, half), f);
    const __m512 w3 = _mm512_mul_ps(_mm512_mul_ps(_mm512_fmsub_ps(half, f, half), f), f);
    return {_mm512_mul_ps(w0, scale), _mm512_mul_ps(w1, scale), _mm512_mul_ps(w2, scale), _mm512_mul_ps(w3, scale)};
}

HARLOWE_AVX512 inline __m512 Interpolate16(const Taps16& t, const Weights16& w)
{
    return _mm512_add_ps(_mm512_fmadd_ps(w.w2, t.after, _mm512_mul_ps(w.w0, t.before)),
                         _mm512_fmadd_ps(w.w3, t.afterNext, _mm512_mul_ps(w.w1, t.at)));
}

// What every group of a run shares: the sixteen frames' offsets from the first in steps, the
// scale, and whether a window holds their taps.
struct Run16
{
    __m512d low, high; // 0 .. 7 and 8 .. 15 steps
    __m512 gain;
    bool windowed;
    std::int64_t windowEnd; // the last first-whole-frame whose window ends inside the samples
};

HARLOWE_AVX512 inline Run16 PrepareRun16(double step, float scale, std::int64_t readable)
{
    const __m512d stepV = _mm512_set1_pd(step);
    // Sixteen frames' taps fit a 32-sample window when the last frame's whole part, below
    // 1 + 15 step, is at most 28; the window must end inside the readable samples.
    return {_mm512_mul_pd(_mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0), stepV),
            _mm512_mul_pd(_mm512_setr_pd(8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0), stepV),
            _mm512_set1_ps(scale), 15.0 * step < 28.0, readable - 31};
}

// Up to sixteen frames from `position` on; the lanes past `count` are neither loaded nor stored,
// so a run's last few frames take one masked group.
template <bool Stereo, typename T>
HARLOWE_AVX512 inline void ReadGroup16(const Run16& run, const T* left, const T* right, double position, int count,
                                       float* outL, float* outR)
{
    // As in the AVX2 path: positions from the group's first whole frame, so that their whole
    // parts fit 32 bits and their fractions are exact differences.
    const std::int64_t base = static_cast<std::int64_t>(position);
    const __m512d start = _mm512_set1_pd(position - double(base));
    const __m512d relativeLow = _mm512_add_pd(start, run.low), relativeHigh = _mm512_add_pd(start, run.high);
    const __m256i wholeLow = _mm512_cvttpd_epi32(relativeLow), wholeHigh = _mm512_cvttpd_epi32(relativeHigh);
    const __m256 fractionLow = _mm512_cvtpd_ps(_mm512_sub_pd(relativeLow, _mm512_cvtepi32_pd(wholeLow)));
    const __m256 fractionHigh = _mm512_cvtpd_ps(_mm512_sub_pd(relativeHigh, _mm512_cvtepi32_pd(wholeHigh)));
    const __m512i offsets = _mm512_inserti64x4(_mm512_castsi256_si512(wholeLow), wholeHigh, 1);
    const __m512 fractions = _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(fractionLow)),
                                                                 _mm256_castps_pd(fractionHigh), 1));
    const Weights16 w = CubicWeights16(fractions, run.gain);
    const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
    if (run.windowed && base <= run.windowEnd)
    {
        _mm512_mask_storeu_ps(outL, lanes, Interpolate16(WindowTaps16(left + base - 1, offsets), w));
        if constexpr (Stereo)
            _mm512_mask_storeu_ps(outR, lanes, Interpolate16(WindowTaps16(right + base - 1, offsets), w));
    }
    else
    {
        _mm512_mask_storeu_ps(outL, lanes, Interpolate16(GatherTaps16(left + base - 1, offsets, lanes), w));
        if constexpr (Stereo)
            _mm512_mask_storeu_ps(outR, lanes, Interpolate16(GatherTaps16(right + base - 1, offsets, lanes), w));
    }
}

template <bool Stereo, typename T>
HARLOWE_AVX512 inline double ReadFramesAvx512(const T* left, const T* right, double position, double step,
                                              float scale, float* outL, float* outR, int frames,
                                              std::int64_t readable)
{
    const Run16 run = PrepareRun16(step, scale, readable);
    const double step16 = 16.0 * step;
    int k = 0;
    for (; k + 16 <= frames; k += 16)
    {
        ReadGroup16<Stereo>(run, left, right, position, 16, outL + k, outR + k);
        position += step16;
    }
    if (k < frames)
    {
        ReadGroup16<Stereo>(run, left, right, position, frames - k, outL + k, outR + k);
        position += double(frames - k) * step;
    }
    return position;
}

HARLOWE_AVX512 double ReadStereo16Avx512(const std::int16_t* l, const std::int16_t* r, double position, double step,
                                         float scale, float* outL, float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesAvx512<true>(l, r, position, step, scale, outL, outR, frames, readable);
}

HARLOWE_AVX512 double ReadMono16Avx512(const std::int16_t* x, double position, double step, float scale, float* out,
                                       int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesAvx512<false>(x, x, position, step, scale, out, out, frames, readable);
}

HARLOWE_AVX512 double ReadStereo32Avx512(const float* l, const float* r, double position, double step, float scale,
                                         float* outL, float* outR, int frames, std::int64_t readable)
{
    ReadAhead<true>(l, r, position, step, frames, readable);
    return ReadFramesAvx512<true>(l, r, position, step, scale, outL, outR, frames, readable);
}

HARLOWE_AVX512 double ReadMono32Avx512(const float* x, double position, double step, float scale, float* out,
                                       int frames, std::int64_t readable)
{
    ReadAhead<false>(x, x, position, step, frames, readable);
    return ReadFramesAvx512<false>(x, x, position, step, scale, out, out, frames, readable);
}

#pragma GCC diagnostic pop
#undef HARLOWE_AVX512
#undef HARLOWE_CHAIN_CASES
#undef HARLOWE_AVX2

constexpr SfzVoiceKernels kSse2{ReadStereo16Sse2, ReadMono16Sse2, ReadStereo32Sse2, ReadMono32Sse2, MixSse2,
                                FilterChainStereoSse2};
constexpr SfzVoiceKernels kAvx2Fma{ReadStereo16Avx2, ReadMono16Avx2, ReadStereo32Avx2, ReadMono32Avx2, MixAvx2,
                                   FilterChainStereoAvx2};
// The mix and the filter chain gain nothing from wider vectors: 32 frames at most per call, and
// the chain's recursions run one frame after another.
constexpr SfzVoiceKernels kAvx512{ReadStereo16Avx512, ReadMono16Avx512, ReadStereo32Avx512, ReadMono32Avx512,
                                  MixAvx2, FilterChainStereoAvx2};

} // namespace

const SfzVoiceKernels& SfzVoiceKernelsFor(SimdPath path)
{
    return ForSimdPath(path, kSse2, kAvx2Fma, kAvx512);
}

const SfzVoiceKernels& ActiveSfzVoiceKernels()
{
    return SfzVoiceKernelsFor(ActiveSimdPath());
}

void ApplyStereoWidth(float* left, float* right, int frames, float width)
{
    const __m128 half = _mm_set1_ps(0.5f), w = _mm_set1_ps(width);
    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        const __m128 mid = _mm_mul_ps(half, _mm_add_ps(l, r));
        const __m128 side = _mm_mul_ps(_mm_mul_ps(half, _mm_sub_ps(l, r)), w);
        _mm_storeu_ps(left + i, _mm_add_ps(mid, side));
        _mm_storeu_ps(right + i, _mm_sub_ps(mid, side));
    }
    for (; i < frames; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]), side = 0.5f * (left[i] - right[i]) * width;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

} // namespace Quorvel::sfz
