#include "platform/ipp/Ipp.h"

#include <fftw3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace
{
enum PlanKind : int
{
    kForwardOutOfPlace,
    kInverseOutOfPlace,
    kForwardInPlace, // aligned only: the unaligned variant slot stays empty
    kPlanKindCount
};

// FFTW's SIMD codelets assume the alignment of the planning call's arrays; arrays of another
// alignment need a plan made with FFTW_UNALIGNED. The input is always aligned (the caller's
// aligned buffer or our work buffer); the output has an aligned and an unaligned plan.
constexpr int kAlignedVariants = 2;
constexpr int kPlanSlots = kPlanKindCount * kAlignedVariants;

int Slot(PlanKind kind, bool aligned)
{
    return kind * kAlignedVariants + (aligned ? 1 : 0);
}

constexpr std::uint32_t kSpecTag = 0x46465452u; // marks an initialised FFT state

} // namespace

struct IppsFFTSpec_R_32f
{
    std::uint32_t tag;
    int order;
    int length;
    float forwardScale;
    float inverseScale;
    std::uintptr_t alignmentMask; // FFTW's SIMD alignment - 1
    std::array<fftwf_plan, kPlanSlots> plans;
};

namespace
{
// Plans are shared by every FFT state of the same length and kind and live as long as the
// library: FFTW plans must be destroyed through FFTW, whereas IPP specifications are released
// with ippsFree alone. The set is bounded (one per order and kind).
class PlanCache
{
public:
    static PlanCache& Instance()
    {
        static PlanCache cache;
        return cache;
    }

    // Fills every slot for the order; false when FFTW could not plan.
    bool Get(int order, std::array<fftwf_plan, kPlanSlots>& out)
    {
        // FFTW's planner is not thread-safe. Our mutex orders the planning calls of this copy of
        // the layer; FFTW's own planner lock covers the other deliverable's copy in the process.
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mThreadSafePlanner)
        {
            fftwf_make_planner_thread_safe();
            mThreadSafePlanner = true;
        }
        auto& slots = mPlans[static_cast<std::size_t>(order)];
        bool missing = false;
        for (int s = 0; s < kPlanSlots; ++s)
            missing = missing || (Needed(s) && slots[static_cast<std::size_t>(s)] == nullptr);
        if (missing && !MakePlans(order, slots))
            return false;
        out = slots;
        return true;
    }

    ~PlanCache()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& slots : mPlans)
            for (fftwf_plan& p : slots)
                if (p != nullptr)
                {
                    fftwf_destroy_plan(p);
                    p = nullptr;
                }
    }

    // Every slot but the in-place forward's unaligned one (never planned, never used).
    static bool Needed(int slot) { return slot != Slot(kForwardInPlace, false); }

private:
    PlanCache() = default;

    static bool MakePlans(int order, std::array<fftwf_plan, kPlanSlots>& slots)
    {
        const int n = 1 << order;
        const std::size_t floats = static_cast<std::size_t>(n) + 2;
        // Planning arrays: the input aligned, the output aligned or offset by one float.
        float* a = fftwf_alloc_real(floats + 4);
        float* b = fftwf_alloc_real(floats + 4);
        if (a == nullptr || b == nullptr)
        {
            fftwf_free(a);
            fftwf_free(b);
            return false;
        }
        // FFTW_ESTIMATE: measured plans ran no faster here at 256 to 65,536 points, but took
        // up to seconds to make, which the spectrum view would feel on every rate change.
        const unsigned alignedFlags = FFTW_ESTIMATE;
        const unsigned unalignedFlags = FFTW_ESTIMATE | FFTW_UNALIGNED;
        auto complexOf = [](float* p) { return reinterpret_cast<fftwf_complex*>(p); };

        for (int aligned = 0; aligned < kAlignedVariants; ++aligned)
        {
            const unsigned flags = aligned ? alignedFlags : unalignedFlags;
            float* out = aligned ? b : b + 1;
            auto make = [&](PlanKind kind, auto&& planner) {
                fftwf_plan& slot = slots[static_cast<std::size_t>(Slot(kind, aligned != 0))];
                if (slot == nullptr)
                    slot = planner();
            };
            make(kForwardOutOfPlace, [&] { return fftwf_plan_dft_r2c_1d(n, a, complexOf(out), flags); });
            make(kInverseOutOfPlace, [&] { return fftwf_plan_dft_c2r_1d(n, complexOf(a), out, flags); });
            if (aligned)
                make(kForwardInPlace, [&] { return fftwf_plan_dft_r2c_1d(n, a, complexOf(a), alignedFlags); });
        }
        fftwf_free(a);
        fftwf_free(b);
        for (int s = 0; s < kPlanSlots; ++s)
            if (Needed(s) && slots[static_cast<std::size_t>(s)] == nullptr)
                return false;
        return true;
    }

    std::mutex mMutex;
    bool mThreadSafePlanner = false;
    std::array<std::array<fftwf_plan, kPlanSlots>, kIppMaxFftOrder + 1> mPlans{};
};

constexpr std::size_t kSpecAlignment = alignof(IppsFFTSpec_R_32f);
constexpr std::size_t kWorkAlignment = 64;

template <typename T>
T* AlignUp(T* p, std::size_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<T*>((address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1));
}

bool ValidFlag(int flag)
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN
           || flag == IPP_FFT_NODIV_BY_ANY;
}

// The alignment FFTW's SIMD codelets need (16 bytes for SSE, more for wider vectors), found
// once by probing, so that the transforms test it inline instead of calling into FFTW.
std::uintptr_t FftwAlignmentMask()
{
    float* p = fftwf_alloc_real(64);
    std::uintptr_t bytes = 64;
    if (p != nullptr)
    {
        for (int k = 1; k <= 16; ++k)
            if (fftwf_alignment_of(p + k) == 0)
            {
                bytes = static_cast<std::uintptr_t>(k) * sizeof(float);
                break;
            }
        fftwf_free(p);
    }
    return bytes - 1;
}

bool Aligned(const IppsFFTSpec_R_32f* spec, const float* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & spec->alignmentMask) == 0;
}

bool ValidSpec(const IppsFFTSpec_R_32f* spec)
{
    return spec != nullptr && spec->tag == kSpecTag;
}

void Scale(float* p, int count, float factor)
{
    for (int i = 0; i < count; ++i)
        p[i] *= factor;
}

fftwf_complex* AsComplex(float* p)
{
    return reinterpret_cast<fftwf_complex*>(p);
}

} // namespace

IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm /*hint*/, int* pSpecSize, int* pSpecBufferSize,
                               int* pBufferSize)
{
    if (pSpecSize == nullptr || pSpecBufferSize == nullptr || pBufferSize == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kIppMaxFftOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;
    *pSpecSize = static_cast<int>(sizeof(IppsFFTSpec_R_32f) + kSpecAlignment);
    *pSpecBufferSize = 0;
    // Room for a copy of the N + 2 input floats of the out-of-place inverse, aligned.
    const std::size_t work = ((std::size_t{1} << order) + 2) * sizeof(float) + kWorkAlignment;
    *pBufferSize = static_cast<int>(work);
    return ippStsNoErr;
}

IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm /*hint*/,
                            Ipp8u* pMemSpec, Ipp8u* /*pMemInit*/)
{
    if (ppFFTSpec == nullptr || pMemSpec == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kIppMaxFftOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;

    std::array<fftwf_plan, kPlanSlots> plans{};
    if (!PlanCache::Instance().Get(order, plans))
        return ippStsMemAllocErr;

    const int n = 1 << order;
    const float inverseOfN = 1.0f / static_cast<float>(n);
    const float inverseOfSqrtN = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
    auto* spec = new (AlignUp(pMemSpec, kSpecAlignment)) IppsFFTSpec_R_32f{};
    spec->order = order;
    spec->length = n;
    spec->forwardScale = flag == IPP_FFT_DIV_FWD_BY_N ? inverseOfN : flag == IPP_FFT_DIV_BY_SQRTN ? inverseOfSqrtN : 1.0f;
    spec->inverseScale = flag == IPP_FFT_DIV_INV_BY_N ? inverseOfN : flag == IPP_FFT_DIV_BY_SQRTN ? inverseOfSqrtN : 1.0f;
    static const std::uintptr_t alignmentMask = FftwAlignmentMask();
    spec->alignmentMask = alignmentMask;
    spec->plans = plans;
    spec->tag = kSpecTag;
    *ppFFTSpec = spec;
    return ippStsNoErr;
}

// FFTW's in-place inverse plans (and some of its unaligned ones) allocate buffers while they
// execute; its out-of-place plans with an aligned input and its aligned in-place forward plans do
// not. So the in-place forward transform of an aligned array runs in place, needing no work
// buffer (the convolution makes spectra in its only spare buffer that way); every other transform
// runs out of place, reading from an aligned array: the unaligned in-place forward and the
// inverse (whose FFTW form overwrites its input) first copy their input into the work buffer,
// scaling on the way.

IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    if (pSrc == nullptr || pDst == nullptr || !ValidSpec(pFFTSpec))
        return ippStsNullPtrErr;
    const int n = pFFTSpec->length;
    const float scale = pFFTSpec->forwardScale;
    if (Aligned(pFFTSpec, pSrc))
    {
        // Out of place keeps the input; in place it needs the work buffer no more than out of place.
        const fftwf_plan plan = pSrc == pDst ? pFFTSpec->plans[Slot(kForwardInPlace, true)]
                                             : pFFTSpec->plans[Slot(kForwardOutOfPlace, Aligned(pFFTSpec, pDst))];
        fftwf_execute_dft_r2c(plan, const_cast<float*>(pSrc), AsComplex(pDst));
        if (scale != 1.0f)
            Scale(pDst, n + 2, scale);
        return ippStsNoErr;
    }
    if (pBuffer == nullptr)
        return ippStsNullPtrErr;
    float* work = AlignUp(reinterpret_cast<float*>(pBuffer), kWorkAlignment);
    if (scale == 1.0f)
        std::memcpy(work, pSrc, static_cast<std::size_t>(n) * sizeof(float));
    else
        for (int i = 0; i < n; ++i)
            work[i] = pSrc[i] * scale;
    fftwf_execute_dft_r2c(pFFTSpec->plans[Slot(kForwardOutOfPlace, Aligned(pFFTSpec, pDst))], work, AsComplex(pDst));
    return ippStsNoErr;
}

IppStatus ippsFFTInv_CCSToR_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    if (pSrc == nullptr || pDst == nullptr || !ValidSpec(pFFTSpec))
        return ippStsNullPtrErr;
    if (pBuffer == nullptr)
        return ippStsNullPtrErr;
    const int n = pFFTSpec->length;
    const float scale = pFFTSpec->inverseScale;
    float* work = AlignUp(reinterpret_cast<float*>(pBuffer), kWorkAlignment);
    for (int i = 0; i < n + 2; ++i)
        work[i] = pSrc[i] * scale;
    fftwf_execute_dft_c2r(pFFTSpec->plans[Slot(kInverseOutOfPlace, Aligned(pFFTSpec, pDst))], AsComplex(work), pDst);
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return ippsFFTFwd_RToCCS_32f(pSrcDst, pSrcDst, pFFTSpec, pBuffer);
}

IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return ippsFFTInv_CCSToR_32f(pSrcDst, pSrcDst, pFFTSpec, pBuffer);
}
