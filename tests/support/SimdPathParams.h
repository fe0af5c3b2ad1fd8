#pragma once

#include "basictools/CpuFeatures.h"

#include <gtest/gtest.h>

#include <string>

namespace Quorvel::test {

// A test run once for each vector path of a set of kernels; the paths this CPU does not run are
// skipped. Instantiate with ::testing::ValuesIn(kAllSimdPaths) and SimdPathParamName.
class SimdPathParams : public ::testing::TestWithParam<SimdPath>
{
protected:
    void SetUp() override
    {
        if (!CpuRuns(GetParam()))
            GTEST_SKIP() << SimdPathName(GetParam()) << " is not run by this CPU";
    }
};

inline constexpr SimdPath kAllSimdPaths[] = {SimdPath::kSse2, SimdPath::kAvx2Fma, SimdPath::kAvx512};

inline std::string SimdPathParamName(const ::testing::TestParamInfo<SimdPath>& info)
{
    switch (info.param)
    {
    case SimdPath::kAvx2Fma: return "avx2_fma";
    case SimdPath::kAvx512: return "avx512";
    case SimdPath::kSse2: break;
    }
    return "sse2";
}

} // namespace Quorvel::test
