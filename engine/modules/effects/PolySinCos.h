#pragma once

#include <cstdint>
#include <cstring>

namespace Quorvel::dsp {

// Single-precision sine and cosine of the Cephes kind: reduction by multiples of pi/4 in three
// parts (exact for the phases and angles of a few turns that the effects use), then a degree-7
// sine or degree-8 cosine polynomial on [-pi/4, pi/4]. Written without branches so that loops
// over blocks vectorise; errors stay within a few float ulps for |x| below about 8192.
namespace PolyTrig {
constexpr float kFourOverPi = 1.27323954473516f;
constexpr float kDp1 = 0.78515625f;
constexpr float kDp2 = 2.4187564849853515625e-4f;
constexpr float kDp3 = 3.77489497744594108e-8f;

template <class T>
inline T SinPolynomial(T x, T z)
{
    return ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * x + x;
}

template <class T>
inline T CosPolynomial(T z)
{
    return ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z +
           1.0f;
}

// The octant j (0..7, even after rounding up) and the reduced argument of |x|.
inline void Reduce(float ax, int32_t& j, float& r)
{
    j = static_cast<int32_t>(ax * kFourOverPi);
    j = (j + 1) & ~1;
    const float y = static_cast<float>(j);
    r = ((ax - y * kDp1) - y * kDp2) - y * kDp3;
    j &= 7;
}
} // namespace PolyTrig

inline float PolySin(float x)
{
    using namespace PolyTrig;
    const float ax = x < 0.0f ? -x : x;
    int32_t j;
    float r;
    Reduce(ax, j, r);
    const float z = r * r;
    const bool useCos = (j & 2) != 0; // octants 2 and 6 (rounded from 1-2 and 5-6)
    const float v = useCos ? CosPolynomial(z) : SinPolynomial(r, z);
    const bool negative = (j > 3) != (x < 0.0f);
    return negative ? -v : v;
}

inline float PolyCos(float x)
{
    using namespace PolyTrig;
    const float ax = x < 0.0f ? -x : x;
    int32_t j;
    float r;
    Reduce(ax, j, r);
    const float z = r * r;
    const bool useSin = (j & 2) != 0;
    const float v = useSin ? SinPolynomial(r, z) : CosPolynomial(z);
    // cos is negative in octants 2..5 after rounding (j = 2 and j = 4).
    const bool negative = (j == 2) || (j == 4);
    return negative ? -v : v;
}

// Four angles at once, each lane the same float as the scalar function: the same operations in the
// same order, its branches as selects. For block loops the compiler would not vectorise at this
// optimisation level.
using PolyLanes = float __attribute__((vector_size(16)));

// Four floats from or to any address (no alignment asked).
inline PolyLanes LoadLanes(const float* p)
{
    PolyLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreLanes(float* p, PolyLanes v) { std::memcpy(p, &v, sizeof v); }

namespace PolyTrig {
using Ints = int32_t __attribute__((vector_size(16)));

// Reduce in every lane.
inline void Reduce4(PolyLanes ax, Ints& j, PolyLanes& r)
{
    j = __builtin_convertvector(ax * kFourOverPi, Ints);
    j = (j + 1) & ~1;
    const PolyLanes y = __builtin_convertvector(j, PolyLanes);
    r = ((ax - y * kDp1) - y * kDp2) - y * kDp3;
    j &= 7;
}
} // namespace PolyTrig

inline PolyLanes PolySin4(PolyLanes x)
{
    using namespace PolyTrig;
    const Ints negativeX = x < 0.0f;
    Ints j;
    PolyLanes r;
    Reduce4(negativeX ? -x : x, j, r);
    const PolyLanes z = r * r;
    const Ints useCos = (j & 2) != 0;
    const PolyLanes v = useCos ? CosPolynomial(z) : SinPolynomial(r, z);
    const Ints negative = (j > 3) != negativeX;
    return negative ? -v : v;
}

// Four cosines at once, each lane the same float as PolyCos.
inline PolyLanes PolyCos4(PolyLanes x)
{
    using namespace PolyTrig;
    Ints j;
    PolyLanes r;
    Reduce4(x < 0.0f ? -x : x, j, r);
    const PolyLanes z = r * r;
    const Ints useSin = (j & 2) != 0;
    const PolyLanes v = useSin ? SinPolynomial(r, z) : CosPolynomial(z);
    const Ints negative = (j == 2) | (j == 4);
    return negative ? -v : v;
}

} // namespace Quorvel::dsp
