#include "basictools/CpuFeatures.h"

#include <cstdlib>
#include <strings.h>

namespace Quorvel
{

bool CpuRuns(SimdPath path)
{
    switch (path)
    {
    case SimdPath::kSse2:
        return true; // part of x86-64
    case SimdPath::kAvx2Fma:
        // GCC's checks include the OS's saving of the 256-bit registers (XGETBV).
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }
    return false;
}

SimdPath ChooseSimdPath(const char* forced)
{
    if (forced != nullptr)
    {
        if (strcasecmp(forced, "sse2") == 0)
            return SimdPath::kSse2;
        if (strcasecmp(forced, "avx2") == 0 && CpuRuns(SimdPath::kAvx2Fma))
            return SimdPath::kAvx2Fma;
    }
    return CpuRuns(SimdPath::kAvx2Fma) ? SimdPath::kAvx2Fma : SimdPath::kSse2;
}

SimdPath ActiveSimdPath()
{
    static const SimdPath path = ChooseSimdPath(std::getenv("HARLOWE_SIMD"));
    return path;
}

const char* SimdPathName(SimdPath path)
{
    return path == SimdPath::kAvx2Fma ? "AVX2+FMA" : "SSE2";
}

} // namespace Quorvel
