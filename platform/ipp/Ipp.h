#pragma once

// The subset of the Intel IPP signal-processing interface that Harlowe calls, implemented in
// this folder over FFTW3. The names, argument orders and CCS spectrum layout follow the IPP
// calls, so that a build against the real SDK only has to swap this header and library.
//
// CCS layout of a real FFT of length N: N/2 + 1 complex bins, interleaved (re, im), DC and
// Nyquist included with zero imaginary parts, i.e. N + 2 floats.

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp32f = float;
using Ipp32s = std::int32_t;

struct Ipp32fc
{
    Ipp32f re;
    Ipp32f im;
};

using IppStatus = int;

enum : IppStatus
{
    ippStsNoErr = 0,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
};

// Normalisation flags of the FFT functions.
enum : int
{
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8,
};

enum IppHintAlgorithm
{
    ippAlgHintNone = 0,
    ippAlgHintFast = 1,
    ippAlgHintAccurate = 2,
};

// Opaque FFT FFT state; lives inside the caller's FFT state memory.
struct IppsFFTSpec_R_32f;

// Largest supported order (2^27 real samples).
inline constexpr int kIppMaxFftOrder = 27;

// ---- Memory: 64-byte aligned blocks, released with ippsFree. A length <= 0 gives null.
Ipp8u* ippsMalloc_8u(int len);
Ipp32f* ippsMalloc_32f(int len);
Ipp32fc* ippsMalloc_32fc(int len);
void ippsFree(void* ptr);

// ---- Vector helpers.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsZero_32f(Ipp32f* pDst, int len);
// pDst[k] = pSrc1[k] * pSrc2[k] for complex values; pDst may alias either source.
IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len);
IppStatus ippsMul_32fc_I(const Ipp32fc* pSrc, Ipp32fc* pSrcDst, int len);

// ---- Real FFT of length 2^order.
// Sizes in bytes of the FFT state memory, the initialisation buffer (may be 0: Init then
// takes a null buffer) and the work buffer that the transforms take.
IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize,
                               int* pBufferSize);
// Builds the FFT state inside pMemSpec (of the size given above) and stores its address in
// *ppFFTSpec. Plans are made here, never in the transforms: call it off the audio thread.
IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint,
                            Ipp8u* pMemSpec, Ipp8u* pMemInit);

// The transforms allocate nothing and take no lock. pSrc and pDst may be the same buffer
// (then it needs N + 2 floats). They need the work buffer, except the forward transform of a
// 64-byte aligned input (ippsMalloc_*), out of place or in place, which also runs fastest.
IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
IppStatus ippsFFTInv_CCSToR_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
IppStatus ippsFFTFwd_RToCCS_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
