#pragma once

#include <cfenv>

#include <xmmintrin.h>

namespace Quorvel::WrapperLib {

// Runs engine code in the default floating-point environment with denormals flushed to zero
// (FTZ and DAZ), whatever the host left in place, and gives the host its own environment back
// on every path out. Lives on the stack: no allocation, no system call.
class ScopedEngineFloatingPoint
{
public:
    ScopedEngineFloatingPoint()
    {
        fegetenv(&mSaved);
        fesetenv(FE_DFL_ENV);
        _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
    }
    ~ScopedEngineFloatingPoint() { fesetenv(&mSaved); }

    ScopedEngineFloatingPoint(const ScopedEngineFloatingPoint&) = delete;
    ScopedEngineFloatingPoint& operator=(const ScopedEngineFloatingPoint&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000u;
    static constexpr unsigned kDenormalsAreZero = 0x0040u;

private:
    fenv_t mSaved;
};

} // namespace Quorvel::WrapperLib
