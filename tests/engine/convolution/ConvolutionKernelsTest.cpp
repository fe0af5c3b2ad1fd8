#include "ConvolutionTestTools.h"

#include "basictools/CpuFeatures.h"
#include "support/SimdPathParams.h"
#include "engine/convolution/ConvolutionKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;

// Relative to the sum of the terms' magnitudes: a few hundred float roundings over 2,048 terms,
// twenty times below what one tap left out or misplaced changes on average (1 / 2,048).
constexpr double kDirectFormRounding = 2e-5;
// Per complex product and sum: a few roundings of the largest term.
constexpr double kSpectrumRounding = 1e-6;

// Noise of steady level (a decay far longer than the signal).
std::vector<float> Noise(std::size_t length, unsigned seed)
{
    const auto noise = test::NoiseImpulse(length, seed, 1e9);
    return {noise.begin(), noise.end()};
}

// A copy of `values` starting `misalignment` floats past a 64-byte boundary, with NaN on both
// sides: a kernel that reads outside its buffers gets NaN into its results, one that writes
// outside leaves numbers there.
class OffsetBuffer
{
public:
    OffsetBuffer(const std::vector<float>& values, std::size_t misalignment)
        : mStorage(values.size() + misalignment + 32, std::nanf("")), mOffset(misalignment)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(mStorage.data());
        mOffset += ((64 - address % 64) % 64) / sizeof(float);
        std::copy(values.begin(), values.end(), mStorage.begin() + static_cast<std::ptrdiff_t>(mOffset));
    }
    float* Data() { return mStorage.data() + mOffset; }
    // Whether the NaN around the values is untouched.
    bool Guarded(std::size_t size) const
    {
        for (std::size_t i = 0; i < mStorage.size(); ++i)
            if ((i < mOffset || i >= mOffset + size) && !std::isnan(mStorage[i]))
                return false;
        return true;
    }

private:
    std::vector<float> mStorage;
    std::size_t mOffset;
};

class ConvolutionKernelPaths : public Quorvel::test::SimdPathParams
{
protected:
    const ConvolutionKernels& Path() const { return ConvolutionKernelsFor(GetParam()); }
    static const ConvolutionKernels& Sse2() { return ConvolutionKernelsFor(SimdPath::kSse2); }
};

TEST_P(ConvolutionKernelPaths, DirectFormMatchesSse2AndTheExactSumForEveryLengthAndAlignment)
{
    struct Case
    {
        std::uint64_t taps;
        std::uint64_t frames;
        std::size_t misalignment;
    };
    std::vector<Case> cases;
    for (std::uint64_t frames : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 63u, 64u, 65u, 100u, 127u, 255u,
                                 256u, 257u, 1000u, 4095u, 4096u})
        cases.push_back({2048, frames, frames % 4});
    for (std::uint64_t taps : {1u, 2u, 3u, 5u, 17u, 300u, 2047u})
        for (std::size_t misalignment : {0u, 1u, 3u})
            cases.push_back({taps, 70 + misalignment, misalignment});

    for (const Case& c : cases)
    {
        SCOPED_TRACE("taps " + std::to_string(c.taps) + ", frames " + std::to_string(c.frames) + ", misaligned by " +
                     std::to_string(c.misalignment));
        const std::vector<float> tapValues = Noise(c.taps, 1);
        const std::vector<float> input = Noise(c.frames + c.taps - 1, 2);
        OffsetBuffer taps(tapValues, (c.misalignment + 1) % 4), x(input, c.misalignment);
        std::vector<float> zeros(c.frames, 0.0f);
        OffsetBuffer y(zeros, (c.misalignment + 2) % 4), reference(zeros, 0);
        Path().directForm(taps.Data(), c.taps, x.Data(), y.Data(), c.frames);
        Sse2().directForm(tapValues.data(), c.taps, input.data(), reference.Data(), c.frames);
        ASSERT_TRUE(y.Guarded(c.frames));
        for (std::uint64_t n = 0; n < c.frames; ++n)
        {
            double exact = 0.0, magnitude = 0.0;
            for (std::uint64_t j = 0; j < c.taps; ++j)
            {
                exact += static_cast<double>(tapValues[j]) * input[n + j];
                magnitude += std::abs(static_cast<double>(tapValues[j]) * input[n + j]);
            }
            const double tolerance = kDirectFormRounding * magnitude;
            ASSERT_NEAR(y.Data()[n], reference.Data()[n], tolerance) << "output " << n;
            ASSERT_NEAR(y.Data()[n], exact, tolerance) << "output " << n;
        }
    }
}

TEST_P(ConvolutionKernelPaths, SpectrumProductsMatchSse2AndTheExactProductsForEveryLengthAndAlignment)
{
    for (std::uint64_t n : {4u, 8u, 12u, 16u, 20u, 28u, 2052u, 8196u, 131076u})
    {
        for (std::size_t misalignment : {0u, 1u, 2u, 3u})
        {
            SCOPED_TRACE(std::to_string(n) + " floats, misaligned by " + std::to_string(misalignment));
            const std::vector<float> a = Noise(n, 3), b = Noise(n, 4), start = Noise(n, 5);
            OffsetBuffer pa(a, misalignment), pb(b, (misalignment + 1) % 4), acc(start, (misalignment + 3) % 4);
            OffsetBuffer product(start, misalignment);
            std::vector<float> referenceAcc = start, referenceProduct(n);
            Path().multiplyAccumulate(pa.Data(), pb.Data(), acc.Data(), n);
            Path().multiply(pa.Data(), pb.Data(), product.Data(), n);
            Sse2().multiplyAccumulate(a.data(), b.data(), referenceAcc.data(), n);
            Sse2().multiply(a.data(), b.data(), referenceProduct.data(), n);
            ASSERT_TRUE(acc.Guarded(n));
            ASSERT_TRUE(product.Guarded(n));
            for (std::uint64_t i = 0; i < n; i += 2)
            {
                const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
                const double exact[2] = {ar * br - ai * bi, ai * br + ar * bi};
                for (std::uint64_t k = 0; k < 2; ++k)
                {
                    const double scale = (std::abs(ar) + std::abs(ai)) * (std::abs(br) + std::abs(bi));
                    const double productTolerance = kSpectrumRounding * scale;
                    const double sumTolerance = kSpectrumRounding * (scale + std::abs(start[i + k]));
                    ASSERT_NEAR(product.Data()[i + k], referenceProduct[i + k], productTolerance) << "float " << i + k;
                    ASSERT_NEAR(product.Data()[i + k], exact[k], productTolerance) << "float " << i + k;
                    ASSERT_NEAR(acc.Data()[i + k], referenceAcc[i + k], sumTolerance) << "float " << i + k;
                    ASSERT_NEAR(acc.Data()[i + k], start[i + k] + exact[k], sumTolerance) << "float " << i + k;
                }
            }
        }
    }
}

TEST_P(ConvolutionKernelPaths, MultiplyMayWriteOverEitherInput)
{
    const std::vector<float> a = Noise(20, 6), b = Noise(20, 7);
    std::vector<float> expected(20), overA = a, overB = b;
    Path().multiply(a.data(), b.data(), expected.data(), 20);
    Path().multiply(overA.data(), b.data(), overA.data(), 20);
    Path().multiply(a.data(), overB.data(), overB.data(), 20);
    EXPECT_EQ(overA, expected);
    EXPECT_EQ(overB, expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvolutionKernelPaths, ::testing::ValuesIn(Quorvel::test::kAllSimdPaths),
                         Quorvel::test::SimdPathParamName);

TEST(SimdPathChoice, ForcedNamesWinOnlyWhereTheCpuRunsThem)
{
    const bool avx2 = CpuRuns(SimdPath::kAvx2Fma), avx512 = CpuRuns(SimdPath::kAvx512);
    const SimdPath best = avx512 ? SimdPath::kAvx512 : avx2 ? SimdPath::kAvx2Fma : SimdPath::kSse2;
    struct Case
    {
        const char* forced;
        SimdPath expected;
    };
    for (const Case& c : {Case{nullptr, best}, Case{"", best}, Case{"sse2", SimdPath::kSse2},
                          Case{"SSE2", SimdPath::kSse2}, Case{"avx2", avx2 ? SimdPath::kAvx2Fma : best},
                          Case{"AVX512", avx512 ? SimdPath::kAvx512 : best}, Case{"neon", best}})
        EXPECT_EQ(ChooseSimdPath(c.forced), c.expected) << (c.forced ? c.forced : "(none)");
}

TEST(SimdPathChoice, ForceSse2OverridesTheNamedPathOnlyWhenSetToOne)
{
    struct Case
    {
        const char* forceSse2;
        const char* named;
        const char* expected;
    };
    for (const Case& c : {Case{"1", nullptr, "sse2"}, Case{"1", "avx2", "sse2"}, Case{"0", "avx2", "avx2"},
                          Case{"", nullptr, nullptr}, Case{nullptr, "avx512", "avx512"}, Case{"yes", nullptr, nullptr}})
    {
        const char* request = SimdPathRequest(c.forceSse2, c.named);
        EXPECT_STREQ(request, c.expected) << (c.forceSse2 ? c.forceSse2 : "(unset)") << " / "
                                          << (c.named ? c.named : "(unset)");
    }
}

// Run once as is and once each with HARLOWE_FORCE_SSE2=1 and HARLOWE_SIMD=avx2 (CTest entries of
// their own): the process takes the path the environment names, and every owner of kernels
// takes that path's.
TEST(SimdPathChoice, TheProcessFollowsTheEnvironmentAndOwnersTakeItsKernels)
{
    const SimdPath active = ActiveSimdPath();
    EXPECT_EQ(active, ChooseSimdPath(SimdPathRequest(std::getenv("HARLOWE_FORCE_SSE2"), std::getenv("HARLOWE_SIMD"))));
    if (const char* force = std::getenv("HARLOWE_FORCE_SSE2"); force != nullptr && std::string(force) == "1")
    {
        EXPECT_EQ(active, SimdPath::kSse2);
    }
    EXPECT_EQ(&ActiveConvolutionKernels(), &ConvolutionKernelsFor(active));
    std::printf("vector path: %s\n", SimdPathName(active));
}

} // namespace
