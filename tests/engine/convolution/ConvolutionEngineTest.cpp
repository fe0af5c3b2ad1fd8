#include "ConvolutionTestTools.h"
#include "support/ThreadNames.h"

#include "engine/convolution/ConvolutionEngine.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace
{
using namespace Quorvel;
using namespace Quorvel::dsp;

// The plans the engine is run with: several partition sizes, with and without workers. Every
// stage's offset is at least its block size, or its blocks would be due before they are full.
const ConvoEngineConfig kUniformPlan{256, {{256, 24, -1}}};
const ConvoEngineConfig kGrowingPlan{128, {{128, 3, -1}, {512, 4, -1}, {2048, 4, -1}, {8192, 2, -1}}};
const ConvoEngineConfig kReverbPlan{2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 1, 1}}};
const ConvoEngineConfig kHeadOnlyPlan{4096, {}};

struct RunResult
{
    std::vector<float> left;
    std::vector<float> right;
};

// Feeds `input` (mono, or stereo with the right channel `inputRight`) in blocks of `block`
// frames; with workers, waits for every handed-over block before the next call, so the result
// does not depend on scheduling.
RunResult RunBlocks(ConvolutionEngine& engine, const std::vector<float>& input, const std::vector<float>* inputRight,
              std::size_t block, bool stereoOut, bool useWorkers)
{
    test::FlushDenormals ftz;
    RunResult result;
    result.left.assign(input.size(), 0.0f);
    result.right.assign(input.size(), 0.0f);
    for (std::size_t start = 0; start < input.size(); start += block)
    {
        const std::size_t n = std::min(block, input.size() - start);
        const float* inputs[2] = {input.data() + start, inputRight ? inputRight->data() + start : nullptr};
        float* outputs[2] = {result.left.data() + start, stereoOut ? result.right.data() + start : nullptr};
        ModuleProcessContext io;
        io.mInputs = inputs;
        io.mOutputs = outputs;
        io.mInputCount = 2;
        io.mOutputCount = 2;
        io.mFrameCount = static_cast<std::uint32_t>(n);
        engine.SetUseWorkers(useWorkers);
        engine.Process(io);
        while (useWorkers && engine.HasComputingRequests())
            std::this_thread::yield();
    }
    return result;
}

std::unique_ptr<ConvolutionEngine> MakeEngine(const ConvoEngineConfig& plan, const simd::aligned_vector<float>& left,
                                              const simd::aligned_vector<float>& right, unsigned maxBlock)
{
    auto engine = std::make_unique<ConvolutionEngine>("ConvolutionEngine", plan, left, right);
    engine->Prepare(maxBlock, 48000.0f);
    engine->Reset(true);
    return engine;
}

// An input with a few scattered bursts of noise: its direct convolution stays cheap while every
// partition boundary sees overlapping blocks.
std::vector<float> BurstInput(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(length, 0.0f);
    for (std::size_t burst : {std::size_t(0), length / 3, length / 2 + 77})
        for (std::size_t i = burst; i < std::min(length, burst + 40); ++i)
            x[i] = noise(random);
    return x;
}

struct EngineCase
{
    const char* name;
    const ConvoEngineConfig* plan;
    std::size_t irLength;
    std::size_t block;
    bool stereoIr;
    bool stereoIn;
    bool useWorkers;
};

class EngineMatchesDirectConvolution : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P(EngineMatchesDirectConvolution, WithinMinus100dBOnBothChannels)
{
    const EngineCase& c = GetParam();
    const auto left = test::NoiseImpulse(c.irLength, 1);
    const auto right = c.stereoIr ? test::NoiseImpulse(c.irLength, 2) : simd::aligned_vector<float>{};
    auto engine = MakeEngine(*c.plan, left, right, static_cast<unsigned>(c.block));

    const std::size_t length = c.irLength + c.irLength / 2 + 3000;
    const std::vector<float> inLeft = BurstInput(length, 3);
    const std::vector<float> inRight = BurstInput(length, 4);
    const RunResult out = RunBlocks(*engine, inLeft, c.stereoIn ? &inRight : nullptr, c.block, true, c.useWorkers);

    // The engine convolves with what its plan covers; the rest of a longer response is cut.
    std::size_t covered = c.plan->headLength;
    for (const FDLStage& stage : c.plan->stages)
        covered += stage.blockSize * stage.partitionCount;
    auto cut = [covered](simd::aligned_vector<float> ir) {
        ir.resize(std::min(ir.size(), covered));
        return ir;
    };
    const auto expectedLeft = test::DirectConvolution(inLeft, cut(left), length);
    const auto expectedRight =
        test::DirectConvolution(c.stereoIn ? inRight : inLeft, cut(c.stereoIr ? right : left), length);
    EXPECT_LT(test::RelativeErrorDb(out.left, expectedLeft), -100.0);
    EXPECT_LT(test::RelativeErrorDb(out.right, expectedRight), -100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, EngineMatchesDirectConvolution,
    ::testing::Values(EngineCase{"uniform_block1", &kUniformPlan, 6000, 1, true, true, false},
                      EngineCase{"uniform_block100", &kUniformPlan, 6100, 100, true, true, false},
                      EngineCase{"growing_block3", &kGrowingPlan, 27000, 3, true, true, false},
                      EngineCase{"growing_block1000_mono_ir", &kGrowingPlan, 26000, 1000, false, true, false},
                      EngineCase{"growing_block4096_mono_in", &kGrowingPlan, 27136, 4096, true, false, false},
                      EngineCase{"growing_ir_past_plan", &kGrowingPlan, 40000, 64, true, true, false},
                      EngineCase{"reverb_block64_workers", &kReverbPlan, 60000, 64, true, true, true},
                      EngineCase{"reverb_block1000_workers", &kReverbPlan, 50000, 1000, false, false, true},
                      EngineCase{"reverb_block4096_audio_thread", &kReverbPlan, 70000, 4096, true, true, false},
                      EngineCase{"head_only_block37", &kHeadOnlyPlan, 3000, 37, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stages of one worker share their scratch with each other and, while workers are not
// allowed, with the audio thread computing them: a block that finds work of its worker still
// queued or running goes to the worker too. Workers allowed on every other host block (those that
// complete the 4,096-sample blocks among them), waited for only after the blocks without, leave
// such work behind each time; the output stays the direct convolution.
TEST(ConvolutionEngine, WorkersAllowedOnEveryOtherBlockStillConvolveExactly)
{
    const auto left = test::NoiseImpulse(50000, 21), right = test::NoiseImpulse(50000, 22);
    const std::size_t block = 1024;
    auto engine = MakeEngine(kReverbPlan, left, right, block);
    const std::size_t length = 90000;
    const std::vector<float> inLeft = BurstInput(length, 23), inRight = BurstInput(length, 24);
    test::FlushDenormals ftz;
    RunResult out;
    out.left.assign(length, 0.0f);
    out.right.assign(length, 0.0f);
    for (std::size_t start = 0, index = 0; start < length; start += block, ++index)
    {
        const std::size_t n = std::min(block, length - start);
        const float* inputs[2] = {inLeft.data() + start, inRight.data() + start};
        float* outputs[2] = {out.left.data() + start, out.right.data() + start};
        ModuleProcessContext io;
        io.mInputs = inputs;
        io.mOutputs = outputs;
        io.mInputCount = io.mOutputCount = 2;
        io.mFrameCount = static_cast<std::uint32_t>(n);
        const bool useWorkers = index % 2 == 1;
        engine->SetUseWorkers(useWorkers);
        engine->Process(io);
        // Every block is due at least 1,024 samples after its last input sample: the host block
        // after the one that handed it over hears none of it.
        while (!useWorkers && engine->HasComputingRequests())
            std::this_thread::yield();
    }
    EXPECT_EQ(engine->LateBlockCount(), 0u);
    EXPECT_LT(test::RelativeErrorDb(out.left, test::DirectConvolution(inLeft, left, length)), -100.0);
    EXPECT_LT(test::RelativeErrorDb(out.right, test::DirectConvolution(inRight, right, length)), -100.0);
}

TEST(ConvolutionEngine, ImpulseComesOutAtSampleZeroAndTheWholeResponseFollows)
{
    const auto ir = test::NoiseImpulse(45000, 5);
    auto engine = MakeEngine(kReverbPlan, ir, {}, 64);
    std::vector<float> impulse(50000, 0.0f);
    impulse[0] = 1.0f;
    const RunResult out = RunBlocks(*engine, impulse, nullptr, 64, false, true);
    EXPECT_EQ(out.left[0], ir[0]);
    double worst = 0.0;
    for (std::size_t i = 0; i < ir.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(out.left[i]) - ir[i]));
    EXPECT_LT(worst, 1e-5);
    for (std::size_t i = ir.size(); i < impulse.size(); ++i)
        ASSERT_LT(std::abs(out.left[i]), 1e-5f) << "at " << i;
}

TEST(ConvolutionEngine, DefaultLayoutNeedsTwoWorkersAndSizesItsRequestPool)
{
    // 96000 samples with blocks of 512: head 2048, then 1024 x 4, 4096 x 8 and 32768 x 2.
    const ConvoEngineConfig plan{2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 2, 1}}};
    auto engine = MakeEngine(plan, test::NoiseImpulse(96000, 6), {}, 512);
    EXPECT_EQ(engine->HeadLength(), 2048u);
    EXPECT_EQ(engine->StageCount(), 3u);
    EXPECT_EQ(engine->WorkerCount(), 2u);
    EXPECT_EQ(engine->RequestCount(1024), 6u);
    EXPECT_EQ(engine->RequestCount(4096), 4u);
    EXPECT_EQ(engine->RequestCount(32768), 4u);
}

// A 65,536-frame block due 301,056 frames after its first sample: six are in use at once, and
// a spare (half a megabyte) would only serve a block computed more than 1.4 s late; short blocks
// keep spares for a lateness of up to their own length; no stage has fewer than four.
TEST(ConvolutionEngine, LongBlocksKeepNoSpareInTheirPool)
{
    const ConvoEngineConfig plan{2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 3, 1}}};
    auto engine = MakeEngine(plan, test::NoiseImpulse(480000, 6), {}, 64);
    EXPECT_EQ(engine->RequestCount(1024), 6u);
    EXPECT_EQ(engine->RequestCount(4096), 4u);
    EXPECT_EQ(engine->RequestCount(32768), 4u);
    EXPECT_EQ(engine->RequestCount(65536), 6u);
}

TEST(ConvolutionEngine, EmptyResponseLeavesTheOutputsAsGiven)
{
    auto engine = MakeEngine(kReverbPlan, {}, {}, 64);
    EXPECT_EQ(engine->StageCount(), 0u);
    EXPECT_EQ(engine->WorkerCount(), 0u);
    std::vector<float> in(64, 1.0f), out(64, 0.25f);
    const float* inputs[2] = {in.data(), nullptr};
    float* outputs[2] = {out.data(), nullptr};
    ModuleProcessContext io;
    io.mInputs = inputs;
    io.mOutputs = outputs;
    io.mInputCount = io.mOutputCount = 1;
    io.mFrameCount = 64;
    engine->Process(io);
    EXPECT_EQ(out, std::vector<float>(64, 0.25f));
    EXPECT_EQ(engine->Clock(), 64u);
}

TEST(ConvolutionEngine, ResetWithBlocksInFlightLeavesNoTraceOfEarlierInput)
{
    for (bool useWorkers : {true, false})
    {
        auto engine = MakeEngine(kReverbPlan, test::NoiseImpulse(60000, 7), test::NoiseImpulse(60000, 8), 64);
        std::vector<float> noise = BurstInput(20000, 9);
        for (float& x : noise)
            x = x == 0.0f ? 0.5f : x;
        // No waiting here: blocks are queued or being computed when the reset comes.
        std::vector<float> scratchL(64), scratchR(64);
        test::FlushDenormals ftz;
        for (std::size_t start = 0; start + 64 <= noise.size(); start += 64)
        {
            const float* inputs[2] = {noise.data() + start, noise.data() + start};
            float* outputs[2] = {scratchL.data(), scratchR.data()};
            ModuleProcessContext io;
            io.mInputs = inputs;
            io.mOutputs = outputs;
            io.mInputCount = io.mOutputCount = 2;
            io.mFrameCount = 64;
            engine->SetUseWorkers(useWorkers);
            engine->Process(io);
        }
        engine->Reset(false);
        EXPECT_EQ(engine->Clock(), 0u);
        const std::vector<float> silence(70000, 0.0f);
        const RunResult out = RunBlocks(*engine, silence, &silence, 64, true, useWorkers);
        float peak = 0.0f;
        for (std::size_t i = 0; i < silence.size(); ++i)
            peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
        EXPECT_EQ(peak, 0.0f) << (useWorkers ? "workers" : "audio thread");
        EXPECT_FALSE(engine->HasComputingRequests());
    }
}

TEST(ConvolutionEngine, ProcessAndResetAllocateNothingOnTheCallingThread)
{
    // The last stage's one partition (11,088 samples) is filtered in pieces, the others' partitions
    // are kept as samples or spectra: every form runs on this thread in the second pass.
    auto engine = MakeEngine(kReverbPlan, test::NoiseImpulse(50000, 10), {}, 64);
    std::vector<float> in(64, 0.1f), l(64), r(64);
    const float* inputs[2] = {in.data(), nullptr};
    float* outputs[2] = {l.data(), r.data()};
    ModuleProcessContext io;
    io.mInputs = inputs;
    io.mOutputs = outputs;
    io.mInputCount = io.mOutputCount = 2;
    io.mFrameCount = 64;
    test::FlushDenormals ftz;
    test::AllocationCounter counter;
    for (int pass = 0; pass < 2; ++pass)
    {
        engine->SetUseWorkers(pass == 0);
        for (int block = 0; block < 2000; ++block)
            engine->Process(io);
        engine->Reset(false);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// The first Prepare builds the filters and lets the response go; preparing again (a new block
// size) keeps them and forgets the input heard so far.
TEST(ConvolutionEngine, PreparedAgainForAnotherBlockSizeItConvolvesWithTheSameResponse)
{
    const auto left = test::NoiseImpulse(50000, 12);
    const auto right = test::NoiseImpulse(50000, 13);
    auto engine = MakeEngine(kReverbPlan, left, right, 64);
    const std::vector<float> earlier = BurstInput(20000, 14);
    RunBlocks(*engine, earlier, &earlier, 64, true, true);

    engine->Prepare(1000, 48000.0f);
    engine->Reset(true);
    const std::size_t length = 80000;
    const std::vector<float> inLeft = BurstInput(length, 15), inRight = BurstInput(length, 16);
    const RunResult out = RunBlocks(*engine, inLeft, &inRight, 1000, true, true);
    EXPECT_LT(test::RelativeErrorDb(out.left, test::DirectConvolution(inLeft, left, length)), -100.0);
    EXPECT_LT(test::RelativeErrorDb(out.right, test::DirectConvolution(inRight, right, length)), -100.0);
    EXPECT_EQ(engine->LateBlockCount(), 0u);
}

TEST(ConvolutionEngine, WorkersStartAndStopAcrossPreparesAndDestruction)
{
    const auto ir = test::NoiseImpulse(50000, 11);
    std::vector<float> in(256, 0.2f), l(256), r(256);
    const float* inputs[2] = {in.data(), nullptr};
    float* outputs[2] = {l.data(), r.data()};
    ModuleProcessContext io;
    io.mInputs = inputs;
    io.mOutputs = outputs;
    io.mInputCount = io.mOutputCount = 2;
    io.mFrameCount = 256;
    ASSERT_EQ(test::ThreadsNamed("ConvoEngine"), 0u);
    for (int round = 0; round < 6; ++round)
    {
        {
            ConvolutionEngine engine("ConvolutionEngine", kReverbPlan, ir, {});
            engine.Prepare(256, 48000.0f);
            engine.Reset(true);
            ASSERT_EQ(engine.WorkerCount(), 2u);
            EXPECT_EQ(test::WaitForThreadsNamed("ConvoEngine", 2), 2u) << round;
            for (int block = 0; block < 40 * (round + 1); ++block)
                engine.Process(io);
            if (round % 2 == 0)
            {
                engine.Prepare(256, 48000.0f); // replaces the running workers, adds none
                engine.Reset(true);
                engine.Process(io);
                EXPECT_EQ(test::WaitForThreadsNamed("ConvoEngine", 2), 2u) << round;
            }
            if (round % 3 == 0)
            {
                engine.Terminate(); // release hook: workers gone, audio thread computes
                EXPECT_EQ(test::ThreadsNamed("ConvoEngine"), 0u) << round;
                EXPECT_EQ(engine.WorkerCount(), 0u);
                EXPECT_FALSE(engine.HasComputingRequests()) << round;
            }
            engine.Process(io);
        }
        EXPECT_EQ(test::ThreadsNamed("ConvoEngine"), 0u) << "after destruction, round " << round;
    }
}

// Blocks handed to the workers just before the release hook still reach the output: the
// workers finish what they hold before they stop, and the audio thread computes the rest.
TEST(ConvolutionEngine, TerminateWithBlocksInFlightLosesNone)
{
    const std::size_t block = 256;
    const auto ir = test::NoiseImpulse(50000, 12);
    const std::size_t length = 120000;
    const std::vector<float> input = BurstInput(length, 13);
    // Block 127 fills the first 32768-frame block of the long stage, 63 a 16384 boundary of the
    // 4096-frame stage: both are handed over in the block that the hook follows.
    for (std::size_t terminateAfter : {std::size_t(63), std::size_t(127)})
    {
        auto engine = MakeEngine(kReverbPlan, ir, {}, block);
        test::FlushDenormals ftz;
        std::vector<float> out(length, 0.0f);
        bool terminated = false;
        for (std::size_t index = 0; index * block < length; ++index)
        {
            const std::size_t start = index * block;
            const float* inputs[2] = {input.data() + start, nullptr};
            float* outputs[2] = {out.data() + start, nullptr};
            ModuleProcessContext io;
            io.mInputs = inputs;
            io.mOutputs = outputs;
            io.mInputCount = 2;
            io.mOutputCount = 1;
            io.mFrameCount = static_cast<std::uint32_t>(std::min(block, length - start));
            engine->Process(io);
            if (index == terminateAfter)
            {
                engine->Terminate();
                terminated = true;
                ASSERT_FALSE(engine->HasComputingRequests()) << "a block left with the workers";
            }
            // Until the hook, wait for the workers so that the result does not depend on scheduling.
            while (!terminated && engine->HasComputingRequests())
                std::this_thread::yield();
        }
        const auto expected = test::DirectConvolution(input, ir, length);
        EXPECT_LT(test::RelativeErrorDb(out, expected), -100.0) << "hook after block " << terminateAfter;
    }
}

} // namespace
