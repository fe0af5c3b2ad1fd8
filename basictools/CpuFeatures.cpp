#include "basictools/CpuFeatures.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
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
    case SimdPath::kAvx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }
    return false;
}

SimdPath ChooseSimdPath(const char* forced)
{
    struct Named
    {
        const char* name;
        SimdPath path;
    };
    if (forced != nullptr)
        for (const Named& named :
             {Named{"sse2", SimdPath::kSse2}, Named{"avx2", SimdPath::kAvx2Fma}, Named{"avx512", SimdPath::kAvx512}})
            if (strcasecmp(forced, named.name) == 0 && CpuRuns(named.path))
                return named.path;
    for (SimdPath path : {SimdPath::kAvx512, SimdPath::kAvx2Fma})
        if (CpuRuns(path))
            return path;
    return SimdPath::kSse2;
}

const char* SimdPathRequest(const char* forceSse2, const char* named)
{
    if (forceSse2 != nullptr && std::strcmp(forceSse2, "1") == 0)
        return "sse2";
    return named;
}

SimdPath ActiveSimdPath()
{
    static const SimdPath path =
        ChooseSimdPath(SimdPathRequest(std::getenv("HARLOWE_FORCE_SSE2"), std::getenv("HARLOWE_SIMD")));
    return path;
}

const char* SimdPathName(SimdPath path)
{
    switch (path)
    {
    case SimdPath::kAvx512:
        return "AVX-512";
    case SimdPath::kAvx2Fma:
        return "AVX2+FMA";
    case SimdPath::kSse2:
        break;
    }
    return "SSE2";
}

} // namespace Quorvel
