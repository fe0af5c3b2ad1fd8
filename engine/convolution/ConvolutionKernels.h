#pragma once

#include "basictools/CpuFeatures.h"

#include <cstdint>

namespace Quorvel::dsp
{

// The inner loops of the convolution engine, one set per vector path. Every path gives the
// SSE2 path's results within float rounding; owners take ActiveConvolutionKernels() while they
// set up and call through the stored pointer on the audio thread.
struct ConvolutionKernels
{
    // Direct form: y[n] = sum over j < taps of reversedTaps[j] * x[n + j], for n < frames.
    // x holds frames + taps - 1 samples (history first); nothing past it is read. taps >= 1;
    // no buffer needs any alignment; y must not overlap x.
    void (*directForm)(const float* reversedTaps, std::uint64_t taps, const float* x, float* y,
                       std::uint64_t frames);
    // acc += a x b over n floats of interleaved complex pairs (n a multiple of 4).
    void (*multiplyAccumulate)(const float* a, const float* b, float* acc, std::uint64_t n);
    // out = a x b over n floats of interleaved complex pairs (n a multiple of 4); out may be a or b.
    void (*multiply)(const float* a, const float* b, float* out, std::uint64_t n);
};

// The kernels of `path`; only for a path CpuRuns().
const ConvolutionKernels& ConvolutionKernelsFor(SimdPath path);
// The kernels of ActiveSimdPath().
const ConvolutionKernels& ActiveConvolutionKernels();

} // namespace Quorvel::dsp
