#include "ConvolutionTestTools.h"

#include "engine/convolution/FDL.h"
#include "engine/convolution/PartitionSpectraCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;

// Output of an impulse through a delay line, `blocks` blocks of N.
std::vector<float> ImpulseResponseOf(FDL& line, std::uint64_t N, unsigned blocks)
{
    std::vector<float> block(N, 0.0f), out;
    block[0] = 1.0f;
    for (unsigned b = 0; b < blocks; ++b)
    {
        EXPECT_TRUE(line.Process(N, block.data()));
        block[0] = 0.0f;
        out.insert(out.end(), line.Output(), line.Output() + N);
    }
    return out;
}

// Every instance playing the same room holds its spectra once: delay lines cut alike from the
// same samples share them and play as a line of their own would; other samples, another cut or
// another offset get spectra of their own, and so does a line keeping its partitions as samples;
// the last holder gone, the spectra go.
TEST(PartitionSpectraCache, DelayLinesCutAlikeFromTheSameSamplesShareTheirSpectra)
{
    const std::uint64_t N = 64, P = 4;
    const auto ir = test::NoiseImpulse(5 * N, 7);
    const auto copy = ir; // the same samples at another address
    auto other = ir;
    other[3 * N] += 1e-6f; // one sample differs by a rounding step or so

    const std::size_t before = PartitionSpectraCache::LiveEntries();
    auto a = std::make_unique<FDL>();
    auto b = std::make_unique<FDL>();
    FDL differentSamples, differentCut, differentOffset, asSamples;
    a->Init(ir.size(), ir.data(), N, P, 0);
    b->Init(copy.size(), copy.data(), N, P, 0);
    differentSamples.Init(other.size(), other.data(), N, P, 0);
    differentCut.Init(ir.size(), ir.data(), N / 2, 2 * P, 0);
    differentOffset.Init(ir.size(), ir.data(), N, P, N);
    asSamples.Init(ir.size(), ir.data(), N, P, 0, nullptr, false, true);

    ASSERT_NE(a->Spectra(), nullptr);
    EXPECT_EQ(a->Spectra(), b->Spectra());
    EXPECT_NE(a->Spectra(), differentSamples.Spectra());
    EXPECT_NE(a->Spectra(), differentCut.Spectra());
    EXPECT_NE(a->Spectra(), differentOffset.Spectra());
    EXPECT_NE(a->Spectra(), asSamples.Spectra());
    EXPECT_EQ(PartitionSpectraCache::LiveEntries(), before + 5);

    // Sharing changes nothing heard: both play the segment exactly.
    const auto first = ImpulseResponseOf(*a, N, P + 1);
    const auto second = ImpulseResponseOf(*b, N, P + 1);
    EXPECT_EQ(first, second);
    for (std::uint64_t k = 0; k < P * N; ++k)
        ASSERT_NEAR(first[k], ir[k], 1e-6f) << k;

    a.reset();
    EXPECT_EQ(PartitionSpectraCache::LiveEntries(), before + 5) << "still held by the second line";
    b.reset();
    EXPECT_EQ(PartitionSpectraCache::LiveEntries(), before + 4);
}

} // namespace
