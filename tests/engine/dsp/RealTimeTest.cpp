#include "engine/dsp/EnvFollower.h"
#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"
#include "engine/dsp/MultibandSplitter.h"

#include "BlockHarness.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quorvel::dsp;
using Quorvel::dsp::test::BlockHarness;

namespace {

constexpr unsigned kBlock = 44;

void FillSignals(BlockHarness& block, unsigned inputs, int b)
{
    for (unsigned c = 0; c < inputs; ++c)
        for (unsigned i = 0; i < kBlock; ++i)
            block.In(c)[i] = 0.3f * std::sin(0.05f * static_cast<float>(b * kBlock + i) * static_cast<float>(c + 1));
}

} // namespace

// After Init, parameter changes, UpdateParameters, Process and resets allocate nothing: every
// mode of the filter (each topology, saturation, FM at audio rate, fades), the preset filter, the
// follower (RMS and peak) and the splitter, with modulation inputs active.
TEST(RealTime, ProcessingLoopsAllocateNothing)
{
    Quorvel::test::FlushDenormals ftz;
    MultiModeFilter filter;
    MultiModeFilterPresetChromaryFilter preset("InputLPF");
    EnvFollower follower("EnvFollowerInputLeft");
    MultibandSplitter splitter("MultibandSplitter");
    filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kConfFadeOnModeChange, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kFMAmount, 0.2f);
    filter.SetParameterValue(MultiModeFilter::kConfFMAudioRate, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    filter.Init(kBlock, 44100.0f);
    preset.Init(kBlock, 44100.0f);
    follower.Init(kBlock, 44100.0f);
    splitter.Init(kBlock, 44100.0f);
    splitter.SetParameterValue(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterValue(MultibandSplitter::kHighOnOff, 1.0f);

    BlockHarness filterBlock(7, 2, kBlock);
    BlockHarness presetBlock(7, 2, kBlock);
    BlockHarness followerBlock(3, 1, kBlock, 1, 2);
    BlockHarness splitterBlock(2, 6, kBlock);
    for (unsigned i = 2; i < 7; ++i)
    {
        filterBlock.SetActive(i, true);
        presetBlock.SetActive(i, true);
    }
    followerBlock.SetActive(2, true);

    Quorvel::test::AllocationCounter counter;
    for (int b = 0; b < 3000; ++b)
    {
        FillSignals(filterBlock, 7, b);
        FillSignals(presetBlock, 7, b);
        FillSignals(followerBlock, 3, b);
        FillSignals(splitterBlock, 2, b);
        if (b % 60 == 0)
        {
            filter.SetParameterValue(MultiModeFilter::kMode, static_cast<float>((b / 60) % 21));
            filter.SetParameterNormalized(MultiModeFilter::kFreq, 0.1f + 0.01f * static_cast<float>(b % 70));
            filter.SetParameterNormalized(MultiModeFilter::kConfFMAudioRate, (b / 120) % 2 ? 1.0f : 0.0f);
            preset.SetParameterValue(MultiModeFilterPresetChromaryFilter::kMode, static_cast<float>((b / 60) % 16));
            preset.SetParameterNormalized(MultiModeFilterPresetChromaryFilter::kQ, 0.01f * static_cast<float>(b % 100));
            follower.SetParameterNormalized(EnvFollower::kRMSWindowDurationMs, (b / 60) % 3 ? 0.5f : 0.0f);
            follower.SetParameterNormalized(EnvFollower::kConfCntrlRateOutput, (b / 180) % 2 ? 1.0f : 0.0f);
            follower.SetParameterNormalized(EnvFollower::kEnableFeedbacks, 1.0f);
            splitter.SetParameterNormalized(MultibandSplitter::kLowMidCrossover, 0.01f * static_cast<float>(b % 100));
        }
        if (b % 700 == 0)
        {
            filter.ResetModule(true);
            preset.ResetModule(true);
            follower.ResetModule(true);
            splitter.ResetModule(false);
        }
        RunModuleBlock(filter, filterBlock.Context());
        RunModuleBlock(preset, presetBlock.Context());
        RunModuleBlock(follower, followerBlock.Context());
        RunModuleBlock(splitter, splitterBlock.Context());
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(filterBlock.Out(0)[0]) && std::isfinite(filterBlock.Out(1)[kBlock - 1]));
}
