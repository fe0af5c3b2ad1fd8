#include "platform/ipp/Ipp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST(IppMemory, BlocksAreAlignedAndEmptyRequestsGiveNull)
{
    for (int len : {1, 3, 17, 4096})
    {
        Ipp32f* f = ippsMalloc_32f(len);
        Ipp8u* b = ippsMalloc_8u(len);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
        ippsFree(f);
        ippsFree(b);
    }
    EXPECT_EQ(ippsMalloc_32f(0), nullptr);
    EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
    ippsFree(nullptr);
}

TEST(IppVector, CopyAndZero)
{
    std::vector<float> src{1, 2, 3, 4, 5};
    std::vector<float> dst(5, 0.0f);
    EXPECT_EQ(ippsCopy_32f(src.data(), dst.data(), 5), ippStsNoErr);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(ippsZero_32f(dst.data(), 3), ippStsNoErr);
    EXPECT_EQ(dst, (std::vector<float>{0, 0, 0, 4, 5}));
    EXPECT_EQ(ippsCopy_32f(nullptr, dst.data(), 5), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_32f(src.data(), dst.data(), 0), ippStsSizeErr);
}

TEST(IppVector, ComplexProductOfEveryBinIncludingAnOddTail)
{
    // Three bins: two go through the vector path, the last through the tail.
    const std::vector<Ipp32fc> a{{1, 2}, {3, 4}, {-1.5f, 0.5f}};
    const std::vector<Ipp32fc> b{{5, 6}, {7, 8}, {2, -4}};
    const std::vector<Ipp32fc> expected{{-7, 16}, {-11, 52}, {-1, 7}};
    std::vector<Ipp32fc> out(3);
    ASSERT_EQ(ippsMul_32fc(a.data(), b.data(), out.data(), 3), ippStsNoErr);
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(out[k].re, expected[k].re) << k;
        EXPECT_FLOAT_EQ(out[k].im, expected[k].im) << k;
    }
    std::vector<Ipp32fc> inPlace = b;
    ASSERT_EQ(ippsMul_32fc_I(a.data(), inPlace.data(), 3), ippStsNoErr);
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(inPlace[k].re, expected[k].re) << k;
        EXPECT_FLOAT_EQ(inPlace[k].im, expected[k].im) << k;
    }
    EXPECT_EQ(ippsMul_32fc(a.data(), nullptr, out.data(), 3), ippStsNullPtrErr);
}
} // namespace
