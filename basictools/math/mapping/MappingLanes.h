#pragma once

// Four-lane single-precision helpers for the block forms of the mappings. GCC vector extensions
// keep the code portable while compiling to one SSE instruction per operation on x86-64.
// exp and log are the Cephes single-precision polynomial approximations: within a few units in
// the last place of the scalar library functions over the ranges the mappings use.

#include <cstdint>
#include <cstring>

namespace Quorvel::MappingTools::Lanes {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Splat(float v)
{
    return Float4{v, v, v, v};
}

// Unaligned loads and stores: callers' blocks are usually 16-byte aligned, but a misaligned one
// must not fault, and on current processors the unaligned forms cost the same.
inline Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 Select(Int4 mask, Float4 ifTrue, Float4 ifFalse)
{
    return mask ? ifTrue : ifFalse;
}

inline Float4 Min(Float4 a, Float4 b)
{
    return a < b ? a : b;
}

inline Float4 Max(Float4 a, Float4 b)
{
    return a > b ? a : b;
}

inline Float4 Floor(Float4 x)
{
    // Truncation rounds towards zero; one step down mends the negative non-integers.
    const Float4 t = __builtin_convertvector(__builtin_convertvector(x, Int4), Float4);
    return t - Select(t > x, Splat(1.0f), Splat(0.0f));
}

inline Float4 CopySign(Float4 magnitude, Float4 sign)
{
    const Int4 signBit = Int4{} + std::int32_t(0x80000000u);
    return (Float4)(((Int4)magnitude & ~signBit) | ((Int4)sign & signBit));
}

inline Float4 Abs(Float4 x)
{
    return (Float4)((Int4)x & (Int4{} + 0x7fffffff));
}

// e^x. The argument is clamped to +-88.37626 so that the result stays a finite float.
inline Float4 Exp(Float4 x)
{
    x = Min(Max(x, Splat(-88.3762626647949f)), Splat(88.3762626647949f));

    // x = n ln2 + r, with ln2 split in two so that r keeps its low bits.
    const Float4 n = Floor(x * 1.44269504088896341f + 0.5f);
    x = x - n * 0.693359375f;
    x = x - n * -2.12194440e-4f;

    const Float4 z = x * x;
    Float4 y = Splat(1.9875691500e-4f);
    y = y * x + 1.3981999507e-3f;
    y = y * x + 8.3334519073e-3f;
    y = y * x + 4.1665795894e-2f;
    y = y * x + 1.6666665459e-1f;
    y = y * x + 5.0000001201e-1f;
    y = y * z + x + 1.0f;

    const Int4 exponent = (__builtin_convertvector(n, Int4) + 127) << 23;
    return y * (Float4)exponent;
}

// Natural logarithm; 0 and negative inputs give a non-number (0 is the callers' special case).
inline Float4 Log(Float4 x)
{
    const Int4 invalid = x <= 0.0f;
    x = Max(x, Splat(1.17549435e-38f)); // smallest normal: denormals have no exponent field to split

    Int4 bits = (Int4)x;
    Float4 e = __builtin_convertvector((bits >> 23) - 127, Float4);
    bits = (bits & 0x007fffff) | 0x3f000000; // mantissa in [0.5, 1)
    x = (Float4)bits;
    e = e + 1.0f;

    // Fold the mantissa at sqrt(1/2) so that the polynomial sees [sqrt(1/2) - 1, sqrt(2) - 1).
    const Int4 below = x < 0.707106781186547524f;
    e = e - Select(below, Splat(1.0f), Splat(0.0f));
    x = x - 1.0f + Select(below, x, Splat(0.0f));

    const Float4 z = x * x;
    Float4 y = Splat(7.0376836292e-2f);
    y = y * x - 1.1514610310e-1f;
    y = y * x + 1.1676998740e-1f;
    y = y * x - 1.2420140846e-1f;
    y = y * x + 1.4249322787e-1f;
    y = y * x - 1.6668057665e-1f;
    y = y * x + 2.0000714765e-1f;
    y = y * x - 2.4999993993e-1f;
    y = y * x + 3.3333331174e-1f;
    y = y * x * z;

    y = y + e * -2.12194440e-4f;
    y = y - z * 0.5f;
    x = x + y + e * 0.693359375f;
    return (Float4)((Int4)x | invalid);
}

// x^p for x > 0 (0 and negative x need the caller's care). The small whole powers that curves
// use most are plain products: exact to the last place and several times faster.
inline Float4 Pow(Float4 x, float p)
{
    if (p == 2.0f)
        return x * x;
    if (p == 3.0f)
        return x * x * x;
    if (p == 1.0f)
        return x;
    return Exp(Log(x) * p);
}

// Applies a four-lane function to a block of any length: the 1 to 3 values after the last full
// group go through the same four-lane code, padded with a copy of their first value, so that a
// block gives the same results whatever its length.
template <typename Function>
inline void ForEachGroupOf4(float* values, unsigned count, Function&& function)
{
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
        Store(values + i, function(Load(values + i)));

    const unsigned rest = count - i;
    if (rest != 0) {
        float group[4] = {values[i], values[i], values[i], values[i]};
        std::memcpy(group, values + i, rest * sizeof(float));
        Store(group, function(Load(group)));
        std::memcpy(values + i, group, rest * sizeof(float));
    }
}

} // namespace Quorvel::MappingTools::Lanes
