#include "engine/dsp/IppFloatBuffer.h"

#include "basictools/RealFftPlan.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Quorvel::dsp::IppFloatBuffer;
using Quorvel::dsp::MultiplySpectra;

IppFloatBuffer BufferOf(const std::vector<float>& values)
{
    IppFloatBuffer buffer(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        buffer.Data()[i] = values[i];
    return buffer;
}

std::vector<float> ValuesOf(const IppFloatBuffer& buffer)
{
    return std::vector<float>(buffer.Data(), buffer.Data() + buffer.Length());
}

TEST(IppFloatBuffer, NewBufferIsZeroedAndAligned)
{
    IppFloatBuffer buffer(37);
    ASSERT_NE(buffer.Data(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % 16, 0u);
    EXPECT_EQ(ValuesOf(buffer), std::vector<float>(37, 0.0f));
}

TEST(IppFloatBuffer, CopiesAreIndependentAndEmptyCopiesStayEmpty)
{
    IppFloatBuffer source = BufferOf({1, 2, 3, 4, 5});
    IppFloatBuffer copy(source);
    source.Data()[0] = 99.0f;
    EXPECT_EQ(ValuesOf(copy), (std::vector<float>{1, 2, 3, 4, 5}));

    IppFloatBuffer assigned(3);
    assigned = copy;
    EXPECT_EQ(ValuesOf(assigned), ValuesOf(copy));

    IppFloatBuffer empty;
    IppFloatBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Data(), nullptr);
    EXPECT_EQ(emptyCopy.Length(), 0u);
    assigned.CopyFrom(empty);
    EXPECT_EQ(assigned.Data(), nullptr);
    EXPECT_EQ(assigned.Length(), 0u);
}

TEST(IppFloatBuffer, ReleaseFreesTheDataButKeepsTheLength)
{
    IppFloatBuffer buffer(8);
    buffer.Release();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Length(), 8u);
    buffer.Release(); // twice is harmless
    IppFloatBuffer out(8);
    MultiplySpectra(buffer, buffer, out); // a released input is skipped, not read
    EXPECT_EQ(ValuesOf(out), std::vector<float>(8, 0.0f));
}

struct ProductCase
{
    const char* name;
    std::vector<float> a, b;
    std::vector<float> outBefore;
    std::vector<float> expected;
};

class SpectrumProduct : public testing::TestWithParam<ProductCase>
{
};

TEST_P(SpectrumProduct, MultipliesWholePairsOfBins)
{
    const ProductCase& c = GetParam();
    IppFloatBuffer a = BufferOf(c.a), b = BufferOf(c.b), out = BufferOf(c.outBefore);
    MultiplySpectra(a, b, out);
    EXPECT_EQ(ValuesOf(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumProduct,
    testing::Values(
        ProductCase{"TwoBins", {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {-7, 16, -11, 52}},
        // Length 6: the last bin is not a whole pair of bins and keeps its contents.
        ProductCase{"TailKept", {1, 2, 3, 4, 1, 1}, {5, 6, 7, 8, 1, 1}, {0, 0, 0, 0, 42, 43}, {-7, 16, -11, 52, 42, 43}},
        ProductCase{"ShortOutputUntouched", {1, 2}, {3, 4}, {9, 9, 9}, {9, 9, 9}},
        // An input shorter than the output limits the product instead of being read past.
        ProductCase{"ShortInputLimits", {1, 2, 3, 4}, {5, 6, 7, 8, 1, 1, 1, 1}, {0, 0, 0, 0, 5, 5, 5, 5},
                    {-7, 16, -11, 52, 5, 5, 5, 5}}),
    [](const testing::TestParamInfo<ProductCase>& info) { return std::string(info.param.name); });

// Multiplying spectra is circular convolution: an impulse response spectrum times a signal
// spectrum gives, after the inverse FFT, the signal delayed by the impulse's position.
TEST(SpectrumProduct, ConvolvesThroughTheFftWithoutAllocating)
{
    constexpr std::uint64_t kN = 1024;
    Quorvel::RealFftPlan plan;
    plan.SetLength(kN);
    plan.Init();
    IppFloatBuffer signal(kN), impulse(kN), signalSpectrum(kN + 2), impulseSpectrum(kN + 2), product(kN + 2),
        result(kN);
    for (std::uint64_t i = 0; i < kN; ++i)
        signal.Data()[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) * (i < 512 ? 1.0 : 0.0));
    constexpr std::uint64_t kDelay = 37;
    impulse.Data()[kDelay] = 0.5f;

    Quorvel::test::AllocationCounter counter;
    ippsFFTFwd_RToCCS_32f(signal.Data(), signalSpectrum.Data(), plan.Spec(), plan.WorkBuffer());
    ippsFFTFwd_RToCCS_32f(impulse.Data(), impulseSpectrum.Data(), plan.Spec(), plan.WorkBuffer());
    MultiplySpectra(signalSpectrum, impulseSpectrum, product);
    ippsFFTInv_CCSToR_32f(product.Data(), result.Data(), plan.Spec(), plan.WorkBuffer());
    EXPECT_EQ(counter.Count(), 0u);

    for (std::uint64_t i = 0; i < kN; ++i)
    {
        const float expected = 0.5f * signal.Data()[(i + kN - kDelay) % kN];
        ASSERT_NEAR(result.Data()[i], expected, 1e-3) << "sample " << i;
    }
}
} // namespace
