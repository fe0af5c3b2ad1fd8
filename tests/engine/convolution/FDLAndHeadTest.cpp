#include "ConvolutionTestTools.h"

#include "engine/convolution/FDL.h"
#include "engine/convolution/FIRHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;

TEST(FDL, ImpulseInBlocksReproducesItsSegmentAtItsOutputTimes)
{
    // Segment [O, O + P N) of a response that ends inside the last partition.
    const std::uint64_t N = 64, P = 5, O = 100;
    const auto ir = test::NoiseImpulse(O + 4 * N + 10, 1);
    FDL line;
    line.Init(ir.size(), ir.data(), N, P, O);
    std::vector<float> block(N, 0.0f);
    block[0] = 1.0f;
    for (std::uint64_t b = 0; b < P + 3; ++b)
    {
        ASSERT_TRUE(line.Process(N, block.data()));
        block[0] = 0.0f;
        ASSERT_EQ(line.ReadPosition(), 0u);
        EXPECT_EQ(line.OutputTime(), b * N + O);
        for (std::uint64_t i = 0; i < N; ++i)
        {
            const std::uint64_t k = O + b * N + i;
            const float expected = k < ir.size() ? ir[k] : 0.0f;
            ASSERT_NEAR(line.Output()[i], expected, 1e-6f) << "block " << b << " sample " << i;
        }
    }
}

TEST(FDL, RefusesOversizedInputAndCancelledWorkLeavingTheWindowAlone)
{
    const auto ir = test::NoiseImpulse(512, 2);
    FDL line;
    line.Init(ir.size(), ir.data(), 128, 4, 0);
    std::vector<float> input(129, 1.0f);
    EXPECT_FALSE(line.Process(129, input.data()));
    std::atomic<std::int32_t> cancel{1};
    EXPECT_FALSE(line.ProcessCancelable(128, input.data(), cancel));
    cancel = 0;
    // Nothing was taken: a partial block makes no output, the next completes the first window.
    EXPECT_TRUE(line.ProcessCancelable(100, input.data(), cancel));
    EXPECT_EQ(line.Available(), 0u);
    EXPECT_TRUE(line.ProcessCancelable(28, input.data(), cancel));
    EXPECT_EQ(line.Available(), 128u);
    EXPECT_EQ(line.OutputTime(), 0u);
}

TEST(FDL, ResetForgetsEarlierInput)
{
    const auto ir = test::NoiseImpulse(1024, 3);
    FDL line;
    line.Init(ir.size(), ir.data(), 256, 4, 0);
    std::vector<float> noise(256, 0.7f), silence(256, 0.0f);
    for (int b = 0; b < 3; ++b)
        line.Process(256, noise.data());
    line.Reset();
    for (int b = 0; b < 5; ++b)
    {
        line.Process(256, silence.data());
        for (std::uint64_t i = 0; i < 256; ++i)
            ASSERT_EQ(line.Output()[i], 0.0f);
    }
}

// Two delay lines sharing a scratch and taking whole blocks, as the engine's stages do, give
// what a delay line of its own gives, block after block.
TEST(FDL, WholeBlockLinesSharingAScratchMatchALineOfItsOwn)
{
    const std::uint64_t N = 128, P = 3, O = 200;
    const auto left = test::NoiseImpulse(O + P * N, 4), right = test::NoiseImpulse(O + P * N, 5);
    FDLScratch scratch;
    FDL shared[2], own[2];
    const simd::aligned_vector<float>* irs[2] = {&left, &right};
    for (int c = 0; c < 2; ++c)
    {
        shared[c].Init(irs[c]->size(), irs[c]->data(), N, P, O, &scratch, true);
        own[c].Init(irs[c]->size(), irs[c]->data(), N, P, O);
    }
    std::vector<float> partial(N, 1.0f);
    EXPECT_FALSE(shared[0].Process(N - 1, partial.data())) << "whole blocks come in place";
    EXPECT_FALSE(own[0].ProcessBlockInPlace(partial.data())) << "a window line takes no whole blocks in place";
    const auto noise = test::NoiseImpulse(6 * N, 6);
    const std::vector<float> input(noise.begin(), noise.end());
    for (std::uint64_t b = 0; b < 6; ++b)
    {
        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> block(input.begin() + b * N, input.begin() + (b + 1) * N);
            ASSERT_TRUE(own[c].Process(N, block.data()));
            ASSERT_TRUE(shared[c].ProcessBlockInPlace(block.data()));
            ASSERT_EQ(shared[c].OutputTime(), own[c].OutputTime());
            for (std::uint64_t i = 0; i < N; ++i)
                ASSERT_EQ(block[i], own[c].Output()[i]) << "channel " << c << " block " << b;
        }
    }
}

// Every partition count the engine's plans use, one partition included (its line keeps no ring of
// input spectra): the output, taken block by block at its output times, is the segment's
// convolution with the input, whether the input comes in whole blocks or in odd pieces, and
// whether the partitions are kept as spectra or as samples (then no more than the segment's
// samples are kept: the last partition, cut by the response's end, only its own). A single
// partition kept as samples and much shorter than the block is filtered in pieces; one past the
// response's end is silent.
struct SegmentCase
{
    const char* name;
    std::uint64_t partitions;
    bool wholeBlocks;
    bool sampled;
    std::uint64_t blockSize = 256;
    std::uint64_t cut = 100; // samples of the last partition past the response's end
};

class FDLSegments : public ::testing::TestWithParam<SegmentCase>
{
};

TEST_P(FDLSegments, OutputIsTheSegmentsConvolutionWithTheInput)
{
    const SegmentCase& c = GetParam();
    const std::uint64_t N = c.blockSize, O = 300, P = c.partitions;
    const std::uint64_t blocks = P + 6;
    // The response ends inside the last partition, as a plan's last stage usually does.
    const auto ir = test::NoiseImpulse(O + P * N - c.cut, 7);
    simd::aligned_vector<float> segment(ir.begin() + O, ir.end());
    std::vector<float> input(blocks * N, 0.0f);
    const auto noise = test::NoiseImpulse(input.size(), 8, 100.0);
    std::copy(noise.begin(), noise.end(), input.begin());
    const auto expected = test::DirectConvolution(input, segment, input.size());

    FDL line;
    line.Init(ir.size(), ir.data(), N, P, O, nullptr, c.wholeBlocks, c.sampled);
    EXPECT_EQ(line.PartitionCount(), P);
    EXPECT_EQ(line.RingFloats(), P == 1 ? 0u : P * (2 * N + 4));
    std::uint64_t kept = 0;
    for (const IppFloatBuffer& partition : *line.Spectra())
        kept += partition.Length();
    EXPECT_EQ(kept, c.sampled ? segment.size() : P * (2 * N + 4));
    std::vector<float> output(input.size() + O, 0.0f);
    const std::uint64_t piece = c.wholeBlocks ? N : 100;
    for (std::uint64_t start = 0; start < input.size(); start += piece)
    {
        const std::uint64_t n = std::min(piece, input.size() - start);
        if (c.wholeBlocks)
        {
            if (n < N)
                break;
            std::vector<float> block(input.begin() + start, input.begin() + start + N);
            ASSERT_TRUE(line.ProcessBlockInPlace(block.data()));
            std::copy(block.begin(), block.end(), output.begin() + line.OutputTime());
            continue;
        }
        ASSERT_TRUE(line.Process(n, input.data() + start));
        if (line.Available() > 0)
        {
            const std::uint64_t at = line.OutputTime();
            for (std::uint64_t i = 0; i < line.Available() && at + i < output.size(); ++i)
                output[at + i] = line.Output()[i];
            line.Advance(line.Available());
        }
    }
    // Output time t holds the segment's contribution to sample t - O.
    std::vector<float> aligned(output.begin() + O, output.begin() + O + (blocks - 1) * N);
    std::vector<double> reference(expected.begin(), expected.begin() + (blocks - 1) * N);
    EXPECT_LT(test::RelativeErrorDb(aligned, reference), -100.0);
}

INSTANTIATE_TEST_SUITE_P(PartitionCounts, FDLSegments,
                         ::testing::Values(SegmentCase{"one_partition_whole_blocks", 1, true, false},
                                           SegmentCase{"one_partition_odd_pieces", 1, false, false},
                                           SegmentCase{"three_partitions_whole_blocks", 3, true, false},
                                           SegmentCase{"eight_partitions_odd_pieces", 8, false, false},
                                           SegmentCase{"one_sampled_partition_whole_blocks", 1, true, true},
                                           SegmentCase{"one_sampled_partition_odd_pieces", 1, false, true},
                                           SegmentCase{"three_sampled_partitions_whole_blocks", 3, true, true},
                                           SegmentCase{"eight_sampled_partitions_odd_pieces", 8, false, true},
                                           SegmentCase{"short_sampled_partition_in_pieces", 1, true, true, 4096, 3000},
                                           SegmentCase{"sampled_partition_past_the_end", 1, true, true, 256, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeadCase
{
    const char* name;
    bool mono;       // right channel uses the left taps
    bool stereoIn;
};

class FIRHeadChannels : public ::testing::TestWithParam<HeadCase>
{
};

TEST_P(FIRHeadChannels, FiltersEachChannelWithItsTapsAcrossCalls)
{
    const HeadCase& c = GetParam();
    const auto leftTaps = test::NoiseImpulse(300, 4);
    const auto rightTaps = test::NoiseImpulse(300, 5);
    FIRHead head;
    head.Init(512, c.mono);
    head.SetTaps(0, leftTaps.data(), leftTaps.size());
    head.SetTaps(1, rightTaps.data(), rightTaps.size());
    head.ClearDelayLines();

    std::vector<float> inL(6000), inR(6000), outL(6000), outR(6000);
    for (std::size_t i = 0; i < inL.size(); ++i)
    {
        inL[i] = static_cast<float>((i * 7919) % 13) - 6.0f;
        inR[i] = static_cast<float>((i * 104729) % 17) - 8.0f;
    }
    // Odd block lengths, also above the inner chunk, over several moves of the history back to
    // the front of its buffer.
    std::size_t start = 0;
    for (std::size_t block : {1u, 7u, 300u, 5u, 600u, 1087u, 1u, 7u, 300u, 5u, 600u, 1087u, 1u, 7u, 300u, 5u, 600u,
                              1087u})
    {
        const float* inputs[2] = {inL.data() + start, c.stereoIn ? inR.data() + start : nullptr};
        float* outputs[2] = {outL.data() + start, outR.data() + start};
        ModuleProcessContext io;
        io.mInputs = inputs;
        io.mOutputs = outputs;
        io.mInputCount = io.mOutputCount = 2;
        io.mFrameCount = static_cast<std::uint32_t>(block);
        head.Process(io);
        start += block;
    }
    ASSERT_EQ(start, inL.size());
    const auto expectedL = test::DirectConvolution(inL, leftTaps, inL.size());
    const auto expectedR =
        test::DirectConvolution(c.stereoIn ? inR : inL, c.mono ? leftTaps : rightTaps, inL.size());
    EXPECT_LT(test::RelativeErrorDb(outL, expectedL), -120.0);
    EXPECT_LT(test::RelativeErrorDb(outR, expectedR), -120.0);
}

INSTANTIATE_TEST_SUITE_P(Channels, FIRHeadChannels,
                         ::testing::Values(HeadCase{"stereo", false, true}, HeadCase{"mono_copy", true, false},
                                           HeadCase{"mono_in_stereo_ir", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
