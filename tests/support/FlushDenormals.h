#pragma once

#include <xmmintrin.h>

namespace Quorvel::test {

// Flushes denormals to zero (FTZ and DAZ) for the lifetime of the object, as the engine's host
// does around every engine call, so that tests and benchmarks measure the same arithmetic.
class FlushDenormals
{
public:
    FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(mSaved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned mSaved;
};

} // namespace Quorvel::test
