#include "engine/dsp/AlignedAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(AlignedAllocator, EveryVectorIsSixteenByteAlignedAndGrowsWithZeros)
{
    Quorvel::simd::aligned_vector<float> v;
    for (std::size_t size : {1u, 3u, 5u, 17u, 1000u, 4099u})
    {
        v.resize(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 16, 0u) << size;
        v.back() = 1.0f;
    }
    v.assign(4, 2.0f);
    v.resize(64);
    for (std::size_t i = 4; i < 64; ++i)
        ASSERT_EQ(v[i], 0.0f) << i;
}

TEST(AlignedAllocator, ImpossibleRequestsThrowBadAlloc)
{
    Quorvel::simd::aligned_allocator<float, 16> allocator;
    EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_alloc);
}
} // namespace
