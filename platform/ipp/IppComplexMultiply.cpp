#include "platform/ipp/Ipp.h"

#include <emmintrin.h>

namespace
{
// Two complex products per SSE2 register: (ar, ai) * (br, bi) = (ar br - ai bi, ai br + ar bi).
// Loads are unaligned so any float buffer works; on aligned data they cost the same.
void MultiplyComplex(const Ipp32fc* a, const Ipp32fc* b, Ipp32fc* out, int len)
{
    const auto* pa = reinterpret_cast<const float*>(a);
    const auto* pb = reinterpret_cast<const float*>(b);
    auto* po = reinterpret_cast<float*>(out);
    const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0,
                                                             static_cast<int>(0x80000000u)));
    int k = 0;
    for (; k + 2 <= len; k += 2)
    {
        const __m128 va = _mm_loadu_ps(pa + 2 * k);
        const __m128 vb = _mm_loadu_ps(pb + 2 * k);
        const __m128 bRe = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 bIm = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 aSwapped = _mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 t1 = _mm_mul_ps(va, bRe);
        const __m128 t2 = _mm_xor_ps(_mm_mul_ps(aSwapped, bIm), negateReal);
        _mm_storeu_ps(po + 2 * k, _mm_add_ps(t1, t2));
    }
    for (; k < len; ++k)
    {
        const Ipp32fc x = a[k];
        const Ipp32fc y = b[k];
        out[k] = {x.re * y.re - x.im * y.im, x.im * y.re + x.re * y.im};
    }
}
} // namespace

IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len)
{
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    MultiplyComplex(pSrc1, pSrc2, pDst, len);
    return ippStsNoErr;
}

IppStatus ippsMul_32fc_I(const Ipp32fc* pSrc, Ipp32fc* pSrcDst, int len)
{
    return ippsMul_32fc(pSrc, pSrcDst, pSrcDst, len);
}
