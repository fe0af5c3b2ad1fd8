#include "engine/dsp/Oversampler.h"

#include <gsl/narrow>

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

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

// Every frame through all sections in transposed direct form II. Sections inside the frame
// loop let the processor overlap the sections' recursions instead of waiting on one chain.
template <typename Frames>
void RunSections(std::int32_t count, const float* b1, const std::pair<float, float>* a, std::pair<float, float>* state,
                 Frames&& frames)
{
    float s1[kMaxInlineSections], s2[kMaxInlineSections];
    for (std::int32_t k = 0; k < count; ++k)
    {
        s1[k] = state[k].first;
        s2[k] = state[k].second;
    }
    frames([&](float x) {
        for (std::int32_t k = 0; k < count; ++k)
        {
            const float y = s1[k] + x;
            s1[k] = b1[k] * x + s2[k] - a[k].first * y;
            s2[k] = x - a[k].second * y;
            x = y;
        }
        return x;
    });
    for (std::int32_t k = 0; k < count; ++k)
        state[k] = {s1[k], s2[k]};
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
    RunSections(mSectionCount, mB1.data(), mA.data(), mUpState.data(), [&](auto&& section) {
        for (unsigned i = 0; i < n; ++i)
        {
            float* out = output + static_cast<std::size_t>(i) * f;
            out[0] = section(mUpGain * input[i]);
            for (unsigned j = 1; j < f; ++j)
                out[j] = section(0.0f);
        }
    });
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
    RunSections(mSectionCount, mB1.data(), mA.data(), mDownState.data(), [&](auto&& section) {
        for (unsigned i = 0; i < n; ++i)
        {
            const float* in = input + static_cast<std::size_t>(i) * f;
            output[i] = section(mDownGain * in[0]);
            for (unsigned j = 1; j < f; ++j)
                section(mDownGain * in[j]);
        }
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
