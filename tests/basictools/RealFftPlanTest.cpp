#include "basictools/RealFftPlan.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using Quorvel::RealFftPlan;

// A sine that completes a whole number of cycles in the block lands in one bin with magnitude
// N/2 (forward unscaled); the inverse brings it back (divided by N).
TEST(RealFftPlan, SineLandsInItsBinAndComesBack)
{
    for (std::uint64_t n : {64u, 1024u, 32768u})
    {
        RealFftPlan plan;
        plan.SetLength(n);
        plan.Init();
        ASSERT_NE(plan.Spec(), nullptr);
        const int cycles = 5;
        std::vector<float> signal(n), spectrum(n + 2), back(n);
        for (std::size_t i = 0; i < n; ++i)
            signal[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles * static_cast<double>(i) / n));
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f(signal.data(), spectrum.data(), plan.Spec(), plan.WorkBuffer()),
                  ippStsNoErr);
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            const double magnitude = std::hypot(spectrum[2 * k], spectrum[2 * k + 1]);
            EXPECT_NEAR(magnitude, k == cycles ? n / 2.0 : 0.0, 1e-3 * std::sqrt(static_cast<double>(n))) << n << " bin " << k;
        }
        ASSERT_EQ(ippsFFTInv_CCSToR_32f(spectrum.data(), back.data(), plan.Spec(), plan.WorkBuffer()),
                  ippStsNoErr);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], signal[i], 1e-5) << n << " sample " << i;
    }
}

TEST(RealFftPlan, ReInitForANewLengthReplacesThePlan)
{
    RealFftPlan plan;
    plan.SetLength(256);
    plan.Init();
    plan.SetLength(512);
    plan.Init();
    std::vector<float> impulse(512, 0.0f), spectrum(514, -1.0f);
    impulse[0] = 1.0f;
    ippsFFTFwd_RToCCS_32f(impulse.data(), spectrum.data(), plan.Spec(), plan.WorkBuffer());
    for (std::size_t k = 0; k <= 256; ++k)
        EXPECT_FLOAT_EQ(spectrum[2 * k], 1.0f) << "bin " << k; // all 257 bins written

    RealFftPlan moved = std::move(plan);
    EXPECT_EQ(plan.Spec(), nullptr);
    EXPECT_NE(moved.Spec(), nullptr);
}

TEST(RealFftPlan, RefusesLengthsThatAreNotPowersOfTwo)
{
    for (std::uint64_t n : {0u, 3u, 1000u, 48000u})
    {
        RealFftPlan plan;
        plan.SetLength(n);
        EXPECT_THROW(plan.Init(), Quorvel::CException) << n;
        EXPECT_EQ(plan.Spec(), nullptr);
        EXPECT_EQ(plan.WorkBuffer(), nullptr);
    }
    RealFftPlan tooLong;
    tooLong.SetLength(std::uint64_t{1} << 40);
    EXPECT_THROW(tooLong.Init(), Quorvel::CException);
}
} // namespace
