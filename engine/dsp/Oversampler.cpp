#include "engine/dsp/Oversampler.h"

#include <gsl/narrow>

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace Quorvel::dsp
{
namespace
{
constexpr unsigned kMaxFactor = 32;

unsigned RoundUp(unsigned value, unsigned multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

float HorizontalSum(__m128 v)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace

Oversampler::Oversampler(unsigned factor, std::int32_t mode, unsigned maxBlockSize)
    // Factor 0 would divide by zero and read no input; it means "no oversampling".
    : mFactor(std::clamp(factor, 1u, kMaxFactor)), mMode(mode == kFir ? kFir : kIir)
{
    if (mMode == kFir)
    {
        const auto& table = FirKernelTable();
        const auto it = table.find(mFactor);
        SetUpFir(it != table.end() ? it->second : UnityKernel(), maxBlockSize);
    }
    else
    {
        const auto& table = IirDesignTable();
        const auto it = table.find(mFactor);
        SetUpIir(it != table.end() ? it->second : NullOversamplerDesign());
    }
}

Oversampler::Oversampler(unsigned factor, const OversamplerDesign& design) : mFactor(std::max(factor, 1u)), mMode(kIir)
{
    SetUpIir(design);
}

void Oversampler::SetUpIir(const OversamplerDesign& design)
{
    mDownGain = design.gain;
    mUpGain = static_cast<float>(mFactor) * design.gain;
    mLatency = design.latency;
    // Never trust the count beyond the coefficients actually present.
    const auto sections = std::min({static_cast<std::size_t>(std::max(design.sectionCount, 0)), design.b1.size(),
                                    design.a.size()});
    mSectionCount = static_cast<std::int32_t>(sections);
    mB1.assign(design.b1.begin(), design.b1.begin() + static_cast<std::ptrdiff_t>(sections));
    mA.assign(design.a.begin(), design.a.begin() + static_cast<std::ptrdiff_t>(sections));
    mUpState.assign(sections, {0.0f, 0.0f});
    mDownState.assign(sections, {0.0f, 0.0f});
    mDownScratch.assign(mFactor, 0.0f);
}

void Oversampler::SetUpFir(const std::vector<float>& kernel, unsigned maxBlockSize)
{
    const unsigned f = mFactor;
    const auto taps = gsl::narrow<std::int32_t>(kernel.size());
    const auto l = static_cast<unsigned>(taps);
    mMaxBlock = std::max(maxBlockSize, 1u);
    mLatency = static_cast<std::int32_t>((l - 1) / f);
    mFirUpGain = static_cast<float>(f);

    // Phases: phase j holds taps h[j + F m], stored in groups of four, each group reversed, so
    // that the dot product runs forward over the input history.
    mPaddedTaps = RoundUp(std::max(l, 4u), f);
    const unsigned perPhase = mPaddedTaps / f;
    mPhaseGroups = (perPhase + 3) / 4;
    mPhases.assign(f, simd::aligned_vector<float>(mPhaseGroups * 4, 0.0f));
    for (unsigned j = 0; j < f; ++j)
        for (unsigned m = 0; j + f * m < l; ++m)
            mPhases[j][4 * (m / 4) + 3 - (m % 4)] = kernel[j + f * m];
    mUpHistoryLength = std::max(mPaddedTaps, mPhaseGroups * 4);
    mUpHistory.assign(mMaxBlock + mUpHistoryLength, 0.0f);

    mTaps4 = RoundUp(l, 4);
    mReversedKernel.assign(mTaps4, 0.0f);
    for (unsigned k = 0; k < l; ++k)
        mReversedKernel[mTaps4 - 1 - k] = kernel[k];
    mDownHistory.assign(mTaps4 - 1 + static_cast<std::size_t>(mMaxBlock) * f, 0.0f);
}

void Oversampler::Clear()
{
    std::fill(mUpState.begin(), mUpState.end(), std::pair<float, float>{0.0f, 0.0f});
    std::fill(mDownState.begin(), mDownState.end(), std::pair<float, float>{0.0f, 0.0f});
    std::fill(mUpHistory.begin(), mUpHistory.end(), 0.0f);
    std::fill(mDownHistory.begin(), mDownHistory.end(), 0.0f);
}

void Oversampler::Upsample(const float* input, float* output, unsigned n)
{
    if (mMode == kIir)
    {
        UpsampleIir(input, output, n);
        return;
    }
    // The histories hold one maximum block; a longer call runs in pieces instead of writing
    // past them.
    while (n > 0)
    {
        const unsigned chunk = std::min(n, mMaxBlock);
        UpsampleFir(input, output, chunk);
        input += chunk;
        output += static_cast<std::size_t>(chunk) * mFactor;
        n -= chunk;
    }
}

void Oversampler::Downsample(const float* input, float* output, unsigned n)
{
    if (mMode == kIir)
    {
        DownsampleIir(input, output, n);
        return;
    }
    while (n > 0)
    {
        const unsigned chunk = std::min(n, mMaxBlock);
        DownsampleFir(input, output, chunk);
        input += static_cast<std::size_t>(chunk) * mFactor;
        output += chunk;
        n -= chunk;
    }
}

namespace
{
constexpr std::int32_t kMaxInlineSections = 16;

// Every frame through all sections in transposed direct form II, as a wavefront: section k sits
// in lane k of a row of registers and works on frame t - k at step t, taking the frame section
// k - 1 finished the step before. Each lane performs the one-section recursion's operations in
// its order, so every output is the float the sections give one after another; the sections of
// a frame just no longer wait on each other. The first and last count - 1 steps fill and empty
// the row: a lane outside the block keeps its state.
template <unsigned Groups, typename Input, typename Output>
void RunWavefront(std::int32_t count, const float* b1, const std::pair<float, float>* a,
                  std::pair<float, float>* state, std::size_t frames, Input&& input, Output&& output)
{
    alignas(16) float lanes[5][4 * Groups] = {};
    for (std::int32_t k = 0; k < count; ++k)
    {
        lanes[0][k] = b1[k];
        lanes[1][k] = a[k].first;
        lanes[2][k] = a[k].second;
        lanes[3][k] = state[k].first;
        lanes[4][k] = state[k].second;
    }
    __m128 cb[Groups], ca1[Groups], ca2[Groups], s1[Groups], s2[Groups], y[Groups];
    __m128i index[Groups];
    for (unsigned g = 0; g < Groups; ++g)
    {
        cb[g] = _mm_load_ps(lanes[0] + 4 * g);
        ca1[g] = _mm_load_ps(lanes[1] + 4 * g);
        ca2[g] = _mm_load_ps(lanes[2] + 4 * g);
        s1[g] = _mm_load_ps(lanes[3] + 4 * g);
        s2[g] = _mm_load_ps(lanes[4] + 4 * g);
        y[g] = _mm_setzero_ps();
        const int first = static_cast<int>(4 * g);
        index[g] = _mm_setr_epi32(first, first + 1, first + 2, first + 3);
    }
    const auto last = static_cast<unsigned>(count - 1);
    const std::size_t steps = frames + last;
    for (std::size_t t = 0; t < steps; ++t)
    {
        // Each row moves up one lane; lane 0 takes the new frame.
        __m128 moved[Groups];
        for (unsigned g = 0; g < Groups; ++g)
            moved[g] = _mm_shuffle_ps(y[g], y[g], _MM_SHUFFLE(2, 1, 0, 3));
        __m128 x[Groups];
        x[0] = _mm_move_ss(moved[0], _mm_set_ss(t < frames ? input(t) : 0.0f));
        for (unsigned g = 1; g < Groups; ++g)
            x[g] = _mm_move_ss(moved[g], moved[g - 1]);
        const bool partial = t < last || t >= frames;
        for (unsigned g = 0; g < Groups; ++g)
        {
            const __m128 out = _mm_add_ps(s1[g], x[g]);
            const __m128 n1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(cb[g], x[g]), s2[g]), _mm_mul_ps(ca1[g], out));
            const __m128 n2 = _mm_sub_ps(x[g], _mm_mul_ps(ca2[g], out));
            y[g] = out;
            if (partial)
            {
                // Lane k holds frame t - k: inside the block, and a real section, or it waits.
                const __m128i frame = _mm_sub_epi32(_mm_set1_epi32(static_cast<int>(t)), index[g]);
                const __m128i inside = _mm_and_si128(
                    _mm_and_si128(_mm_cmpgt_epi32(frame, _mm_set1_epi32(-1)),
                                  _mm_cmplt_epi32(frame, _mm_set1_epi32(static_cast<int>(frames)))),
                    _mm_cmplt_epi32(index[g], _mm_set1_epi32(count)));
                const __m128 keep = _mm_castsi128_ps(inside);
                s1[g] = _mm_or_ps(_mm_and_ps(keep, n1), _mm_andnot_ps(keep, s1[g]));
                s2[g] = _mm_or_ps(_mm_and_ps(keep, n2), _mm_andnot_ps(keep, s2[g]));
            }
            else
            {
                s1[g] = n1;
                s2[g] = n2;
            }
        }
        if (t >= last)
        {
            alignas(16) float row[4];
            _mm_store_ps(row, y[last / 4]);
            output(t - last, row[last % 4]);
        }
    }
    for (unsigned g = 0; g < Groups; ++g)
    {
        _mm_store_ps(lanes[3] + 4 * g, s1[g]);
        _mm_store_ps(lanes[4] + 4 * g, s2[g]);
    }
    for (std::int32_t k = 0; k < count; ++k)
        state[k] = {lanes[3][k], lanes[4][k]};
}

// RunWavefront with as many rows of four lanes as the sections need (at most kMaxInlineSections).
template <typename Input, typename Output>
void RunSections(std::int32_t count, const float* b1, const std::pair<float, float>* a, std::pair<float, float>* state,
                 std::size_t frames, Input&& input, Output&& output)
{
    if (count <= 0)
    {
        for (std::size_t t = 0; t < frames; ++t)
            output(t, input(t));
        return;
    }
    switch ((count + 3) / 4)
    {
    case 1: return RunWavefront<1>(count, b1, a, state, frames, input, output);
    case 2: return RunWavefront<2>(count, b1, a, state, frames, input, output);
    case 3: return RunWavefront<3>(count, b1, a, state, frames, input, output);
    default: return RunWavefront<4>(count, b1, a, state, frames, input, output);
    }
}

// The same, section by section over a whole buffer (designs with very many sections).
void RunSectionsInPlace(std::int32_t count, const float* b1, const std::pair<float, float>* a,
                        std::pair<float, float>* state, float* buffer, std::size_t frames)
{
    for (std::int32_t k = 0; k < count; ++k)
    {
        float s1 = state[k].first, s2 = state[k].second;
        for (std::size_t i = 0; i < frames; ++i)
        {
            const float x = buffer[i];
            const float y = s1 + x;
            s1 = b1[k] * x + s2 - a[k].first * y;
            s2 = x - a[k].second * y;
            buffer[i] = y;
        }
        state[k] = {s1, s2};
    }
}
} // namespace

void Oversampler::UpsampleIir(const float* input, float* output, unsigned n)
{
    const unsigned f = mFactor;
    const std::size_t frames = static_cast<std::size_t>(n) * f;
    if (mSectionCount > kMaxInlineSections)
    {
        std::memset(output, 0, frames * sizeof(float));
        for (unsigned i = 0; i < n; ++i)
            output[static_cast<std::size_t>(i) * f] = mUpGain * input[i];
        RunSectionsInPlace(mSectionCount, mB1.data(), mA.data(), mUpState.data(), output, frames);
        return;
    }
    // Zero-stuffing: frame F i carries the gained input, the others are zero.
    // (The frames are asked for in order, once each.)
    const float* next = input;
    unsigned phase = 0;
    RunSections(
        mSectionCount, mB1.data(), mA.data(), mUpState.data(), frames,
        [&](std::size_t) {
            const float x = phase == 0 ? mUpGain * *next++ : 0.0f;
            phase = phase + 1 == f ? 0 : phase + 1;
            return x;
        },
        [&](std::size_t j, float y) { output[j] = y; });
}

void Oversampler::DownsampleIir(const float* input, float* output, unsigned n)
{
    const unsigned f = mFactor;
    if (mSectionCount > kMaxInlineSections)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            float* frames = mDownScratch.data();
            for (unsigned j = 0; j < f; ++j)
                frames[j] = mDownGain * input[static_cast<std::size_t>(i) * f + j];
            RunSectionsInPlace(mSectionCount, mB1.data(), mA.data(), mDownState.data(), frames, f);
            output[i] = frames[0];
        }
        return;
    }
    // Every high-rate frame goes through the filter; the first of each group is kept.
    // Output i is written once input F i has been read, so the two may be one buffer. (The
    // outputs come in order, once each.)
    float* kept = output;
    unsigned phase = 0;
    RunSections(
        mSectionCount, mB1.data(), mA.data(), mDownState.data(), static_cast<std::size_t>(n) * f,
        [&](std::size_t j) { return mDownGain * input[j]; },
        [&](std::size_t, float y) {
            if (phase == 0)
                *kept++ = y;
            phase = phase + 1 == f ? 0 : phase + 1;
        });
}

void Oversampler::UpsampleFir(const float* input, float* output, unsigned n)
{
    const unsigned f = mFactor;
    const unsigned h = mUpHistoryLength;
    float* history = mUpHistory.data();
    std::memcpy(history + h, input, static_cast<std::size_t>(n) * sizeof(float));
    for (unsigned i = 0; i < n; ++i)
    {
        // Frames x[i - 4g - 3 .. i - 4g] against taps (4g + 3 .. 4g) of each phase.
        const float* newest = history + h + i;
        for (unsigned j = 0; j < f; ++j)
        {
            const float* phase = mPhases[j].data();
            __m128 acc = _mm_setzero_ps();
            for (unsigned g = 0; g < mPhaseGroups; ++g)
                acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(phase + 4 * g), _mm_loadu_ps(newest - 4 * g - 3)));
            output[static_cast<std::size_t>(i) * f + j] = mFirUpGain * HorizontalSum(acc);
        }
    }
    std::memmove(history, history + n, static_cast<std::size_t>(h) * sizeof(float));
}

void Oversampler::DownsampleFir(const float* input, float* output, unsigned n)
{
    const unsigned f = mFactor;
    const unsigned keep = mTaps4 - 1;
    float* history = mDownHistory.data();
    const std::size_t frames = static_cast<std::size_t>(n) * f;
    std::memcpy(history + keep, input, frames * sizeof(float));
    const float* kernel = mReversedKernel.data();
    for (unsigned i = 0; i < n; ++i)
    {
        // The T4 frames ending at input frame F i, against the reversed kernel.
        const float* window = history + static_cast<std::size_t>(i) * f;
        __m128 acc = _mm_setzero_ps();
        for (unsigned t = 0; t < mTaps4; t += 4)
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(kernel + t), _mm_loadu_ps(window + t)));
        output[i] = HorizontalSum(acc);
    }
    std::memmove(history, history + frames, static_cast<std::size_t>(keep) * sizeof(float));
}
} // namespace Quorvel::dsp
