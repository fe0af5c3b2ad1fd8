#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Quorvel::dsp
{
// A cascade of second-order sections (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) at the high
// rate, run in table order after the gain. Latency is in base-rate frames.
struct OversamplerDesign
{
    float gain = 0.0f;
    std::vector<float> b1;
    std::vector<std::pair<float, float>> a; // (a1, a2) per section
    std::int32_t latency = 0;
    std::int32_t sectionCount = 0;
};

// Built-in designs, keyed by factor; built once on first use (thread-safe), read-only after.
// IIR: elliptic, order 16, 100 dB from 1.111 x base Nyquist (factors 2, 4, 6, 8, 16, 32).
const std::map<unsigned, OversamplerDesign>& IirDesignTable();
// Compact IIR: Chebyshev I, 1 dB ripple to 0.907 x base Nyquist (factors 2, 4, 6, 8). Callers
// that must have a design look it up with .at(), which throws std::out_of_range.
const std::map<unsigned, OversamplerDesign>& CompactIirDesignTable();
// Linear-phase low-pass kernels, cut-off about 0.95 x base Nyquist, DC gain 1.
const std::map<unsigned, std::vector<float>>& FirKernelTable();
const std::map<unsigned, std::vector<float>>& CompactFirKernelTable();

// Used for factors without an entry: silence, and a plain one-tap kernel.
const OversamplerDesign& NullOversamplerDesign();
const std::vector<float>& UnityKernel();

namespace generated
{
// Coefficients written by tools/filterdesign/design_oversampler_tables.py.
struct GeneratedIirDesign
{
    float gain;
    float b1[8];
    float a[8][2];
};
struct GeneratedCompactIirDesign
{
    float gain;
    float a[4][2];
};
extern const GeneratedIirDesign kEllipticFactor6, kEllipticFactor8, kEllipticFactor16, kEllipticFactor32;
extern const GeneratedCompactIirDesign kChebyshevFactor4, kChebyshevFactor6, kChebyshevFactor8;
extern const float kFirHalfKernel2[49], kFirHalfKernel4[97], kFirHalfKernel6[145], kFirHalfKernel8[193],
    kFirHalfKernel16[385], kFirHalfKernel32[769];
extern const float kCompactFirHalfKernel2[48], kCompactFirHalfKernel4[104], kCompactFirHalfKernel6[140],
    kCompactFirHalfKernel8[196], kCompactFirHalfKernel16[372], kCompactFirHalfKernel32[716];
} // namespace generated
} // namespace Quorvel::dsp
