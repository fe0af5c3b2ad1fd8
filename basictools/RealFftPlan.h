#pragma once

#include "platform/ipp/Ipp.h"

#include <cstdint>

namespace Quorvel
{
// A real-input FFT plan of a power-of-two length for the IPP transforms: the forward transform
// (ippsFFTFwd_RToCCS_32f) is unscaled and writes N + 2 floats in CCS layout; the inverse
// divides by N. Make it off the audio thread; the transforms themselves allocate nothing.
//
//     RealFftPlan plan;
//     plan.SetLength(4096);
//     plan.Init();
//     ippsFFTFwd_RToCCS_32f(in, out, plan.Spec(), plan.WorkBuffer());
class RealFftPlan
{
public:
    RealFftPlan() = default;
    ~RealFftPlan();
    RealFftPlan(RealFftPlan&& other) noexcept;
    RealFftPlan& operator=(RealFftPlan&& other) noexcept;
    RealFftPlan(const RealFftPlan&) = delete;
    RealFftPlan& operator=(const RealFftPlan&) = delete;

    // Number of real input samples N; takes effect at the next Init.
    void SetLength(std::uint64_t length) { mLength = length; }
    std::uint64_t Length() const { return mLength; }

    // Builds the plan for the stored length, replacing (and freeing) the previous one.
    // Throws CException when the length is not a power of two the layer supports, or when
    // memory runs out; the previous plan is then released.
    void Init();

    // Null until Init succeeded.
    const IppsFFTSpec_R_32f* Spec() const { return mSpec; }
    Ipp8u* WorkBuffer() const { return mWorkBuffer; }

private:
    void Release();

    std::uint64_t mLength = 0;
    IppsFFTSpec_R_32f* mSpec = nullptr; // inside mSpecificationMemory
    Ipp8u* mSpecificationMemory = nullptr;
    Ipp8u* mWorkBuffer = nullptr;
};
} // namespace Quorvel
