#include "jucequorvellib/src/graphics/StackBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
namespace {

// The definition, value by value: a triangle-weighted sum over the clamped neighbours.
void ReferenceBlurLine(std::vector<std::uint8_t>& line, int r)
{
    const auto& t = GetStackBlurTables();
    const int n = static_cast<int>(line.size());
    std::vector<std::uint8_t> out(line.size());
    for (int i = 0; i < n; ++i)
    {
        std::uint64_t sum = 0;
        for (int d = -r; d <= r; ++d)
            sum += static_cast<std::uint64_t>(line[static_cast<std::size_t>(std::clamp(i + d, 0, n - 1))]) *
                   static_cast<std::uint64_t>(r + 1 - std::abs(d));
        out[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((sum * t.multiplier[static_cast<std::size_t>(r)]) >> t.shift[static_cast<std::size_t>(r)]);
    }
    line = out;
}

std::vector<std::uint8_t> ReferenceBlur(std::vector<std::uint8_t> pixels, int w, int h, int r)
{
    for (int y = 0; y < h; ++y)
    {
        std::vector<std::uint8_t> row(pixels.begin() + y * w, pixels.begin() + (y + 1) * w);
        ReferenceBlurLine(row, r);
        std::copy(row.begin(), row.end(), pixels.begin() + y * w);
    }
    for (int x = 0; x < w; ++x)
    {
        std::vector<std::uint8_t> column(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            column[static_cast<std::size_t>(y)] = pixels[static_cast<std::size_t>(y * w + x)];
        ReferenceBlurLine(column, r);
        for (int y = 0; y < h; ++y)
            pixels[static_cast<std::size_t>(y * w + x)] = column[static_cast<std::size_t>(y)];
    }
    return pixels;
}

TEST(StackBlurTables, MatchThePublishedTables)
{
    const auto& t = GetStackBlurTables();
    const std::uint16_t firstMultipliers[] = {512, 512, 456, 512, 328};
    const std::uint8_t firstShifts[] = {9, 11, 12, 13, 13};
    for (std::size_t r = 0; r < 5; ++r)
    {
        EXPECT_EQ(t.multiplier[r], firstMultipliers[r]) << r;
        EXPECT_EQ(t.shift[r], firstShifts[r]) << r;
    }
    EXPECT_EQ(t.multiplier[254], 259);
    EXPECT_EQ(t.shift[254], 24);
    // Every entry scales a full triangle of 255 back to exactly 255.
    for (std::size_t r = 0; r <= kStackBlurMaxRadius; ++r)
    {
        const std::uint64_t full = 255ull * (r + 1) * (r + 1);
        EXPECT_EQ((full * t.multiplier[r]) >> t.shift[r], 255u) << r;
    }
}

struct BlurCase
{
    int width, height, stride, radius;
};

class StackBlurTest : public testing::TestWithParam<BlurCase>
{
};

TEST_P(StackBlurTest, MatchesTheTriangleWeightedDefinition)
{
    const auto [w, h, stride, radius] = GetParam();
    std::mt19937 random(1234u + static_cast<unsigned>(radius));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * h), 0xAB);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() % 256);
            buffer[static_cast<std::size_t>(y * stride + x)] = v;
            packed[static_cast<std::size_t>(y * w + x)] = v;
        }
    StackBlurSingleChannel(buffer.data(), w, h, stride, radius);
    const auto expected = ReferenceBlur(packed, w, h, ClampStackBlurRadius(radius));
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + x)], expected[static_cast<std::size_t>(y * w + x)])
                << x << "," << y;
        // Padding beyond the width is never touched.
        for (int x = w; x < stride; ++x)
            ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + x)], 0xAB);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, StackBlurTest,
                         testing::Values(BlurCase{17, 9, 17, 2}, BlurCase{40, 30, 44, 5}, BlurCase{3, 50, 4, 10},
                                         BlurCase{1, 1, 1, 3}, BlurCase{25, 25, 32, 254}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_stride" +
                                    std::to_string(c.stride) + "_radius" + std::to_string(c.radius);
                         });

TEST(StackBlurRadius, OneBlursLikeTwoAndTheTablesCapIt)
{
    EXPECT_EQ(ClampStackBlurRadius(1), 2);
    EXPECT_EQ(ClampStackBlurRadius(-5), 2);
    EXPECT_EQ(ClampStackBlurRadius(10), 10);
    EXPECT_EQ(ClampStackBlurRadius(300), 254);

    std::vector<std::uint8_t> a(20 * 20, 0), b(20 * 20, 0);
    a[210] = b[210] = 255;
    StackBlurSingleChannel(a.data(), 20, 20, 20, 1);
    StackBlurSingleChannel(b.data(), 20, 20, 20, 2);
    EXPECT_EQ(a, b);
}

TEST(StackBlurValues, FlatImagesStayFlatAndEnergySpreads)
{
    std::vector<std::uint8_t> flat(30 * 10, 255);
    StackBlurSingleChannel(flat.data(), 30, 10, 30, 7);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](std::uint8_t v) { return v == 255; }));

    // A hard edge becomes a ramp that rises monotonically across the edge.
    std::vector<std::uint8_t> edge(40, 0);
    std::fill(edge.begin() + 20, edge.end(), 255);
    StackBlurSingleChannel(edge.data(), 40, 1, 40, 4);
    EXPECT_EQ(edge[10], 0);
    EXPECT_EQ(edge[30], 255);
    EXPECT_TRUE(std::is_sorted(edge.begin(), edge.end()));
    EXPECT_GT(edge[19], 0);
    EXPECT_LT(edge[20], 255);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
