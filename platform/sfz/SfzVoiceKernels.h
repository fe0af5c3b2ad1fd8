#pragma once

#include "basictools/CpuFeatures.h"
#include "platform/sfz/SfzFilters.h"

#include <cstdint>

namespace Quorvel::sfz {

// A voice's two-pole filters and EQ bands in series, as one pass runs them over both channels:
// filters first, then bands, each in order. States are [left, right] pairs.
struct SfzFilterChain
{
    const SfzVoiceFilter* filters[2] = {};
    SfzVoiceFilter::State* filterStates[2] = {};
    int filterCount = 0;
    const SfzEqBand* bands[3] = {};
    SfzEqBand::State* bandStates[3] = {};
    int bandCount = 0;
};

// The per-frame loops of a voice, one set per vector path. Every path gives the SSE2 path's
// results within float rounding; a voice takes ActiveSfzVoiceKernels() when it starts, so the
// audio thread only calls through what it stored.
struct SfzVoiceKernels
{
    // Catmull-Rom cubic reads of `frames` frames from `position` on, `step` apart: frame k reads
    // taps [i - 1, i + 2] of each channel around i = floor(position_k), every one of which must
    // lie inside the sample (the caller handles the frames near a loop's end or the sample's).
    // The results are scaled by `scale` (integer samples to floats). Returns the position after
    // the last frame. `frames` stays below 2^31 / step; no buffer needs any alignment. Samples
    // [0, readable) of each channel may be read beyond the taps (a path may load a window of
    // them at once; the taps alone decide the results). Each read also asks the cache for the
    // samples a host block or so further on (inside [0, readable)), where a voice's next reads
    // will be.
    double (*readStereo16)(const std::int16_t* left, const std::int16_t* right, double position, double step,
                           float scale, float* outLeft, float* outRight, int frames, std::int64_t readable);
    double (*readMono16)(const std::int16_t* samples, double position, double step, float scale, float* out,
                         int frames, std::int64_t readable);
    double (*readStereo32)(const float* left, const float* right, double position, double step, float scale,
                           float* outLeft, float* outRight, int frames, std::int64_t readable);
    double (*readMono32)(const float* samples, double position, double step, float scale, float* out, int frames,
                         std::int64_t readable);
    // Adds the voice to the output under its envelope and a gain ramp:
    // outLeft[i] += left[i] * envelope[i] * (startLeft + stepLeft * (i + 1)), the same on the right.
    void (*mix)(const float* left, const float* right, const float* envelope, float startLeft, float stepLeft,
                float startRight, float stepRight, float* outLeft, float* outRight, int frames);
    // The chain over `frames` frames of both channels, in place. Each stage's recursion waits on
    // its own previous result: in one frame loop the stages' and channels' recursions overlap
    // instead of following each other, which running the stages one after another cannot do.
    void (*filterChainStereo)(const SfzFilterChain& chain, float* left, float* right, int frames);
};

// Narrows (or widens) a stereo voice around its mid signal, in place:
// mid = 0.5 (l + r), side = 0.5 (l - r) width, l = mid + side, r = mid - side. Four frames at a
// time with the same operations per frame, so the results are the one-frame loop's to the bit.
void ApplyStereoWidth(float* left, float* right, int frames, float width);

// The kernels of `path`; only for a path CpuRuns().
const SfzVoiceKernels& SfzVoiceKernelsFor(SimdPath path);
// The kernels of ActiveSimdPath().
const SfzVoiceKernels& ActiveSfzVoiceKernels();

} // namespace Quorvel::sfz
