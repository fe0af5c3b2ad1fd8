#pragma once

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Quorvel::test {

// How hard a stereo module (two audio inputs, two outputs) is driven by random automation on the audio thread.
struct RandomAutomationPlan
{
    unsigned seed;
    int blocks;
    int automateEvery; // blocks between jumps of every parameter
    int resetEvery;    // blocks between resets; every second one clears all state
    float bound;       // largest output magnitude the parameter ranges allow
};

// Every parameter jumps to random normalized values (the ends drawn often, since they are
// where ranges break) every few blocks, blocks alternate between two sizes and the module is
// reset now and then. The first 64 samples of each block must stay finite and below the
// bound, and nothing may allocate on the audio path. Call through ASSERT_NO_FATAL_FAILURE.
template <class M>
void RunRandomAutomationWithoutAllocating(M& module, float sampleRate, const RandomAutomationPlan& plan)
{
    ModuleRunner runner(module, 2, 2, 128, sampleRate);
    std::mt19937 random(plan.seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto noise = Signals::Noise(128, 5, 1.0);
    std::copy(noise.begin(), noise.end(), runner.Input(0));
    std::copy(noise.rbegin(), noise.rend(), runner.Input(1));
    runner.RunBlock(128);
    AllocationCounter counter;
    for (int block = 0; block < plan.blocks; ++block)
    {
        if (block % plan.automateEvery == 0)
            for (unsigned p = 0; p < M::NumParams; ++p)
            {
                const float r = value(random);
                module.SetParameterNormalized(p, r < 0.15f ? 0.0f : (r > 0.85f ? 1.0f : r));
            }
        runner.RunBlock(block % 3 ? 128 : 64);
        if (block % plan.resetEvery == 0)
            module.ResetModule(block % (2 * plan.resetEvery) == 0);
        counter.Pause();
        for (unsigned ch = 0; ch < 2; ++ch)
            for (unsigned i = 0; i < 64; ++i)
                ASSERT_TRUE(std::isfinite(runner.Output(ch)[i]) && std::fabs(runner.Output(ch)[i]) < plan.bound)
                    << "block " << block << " value " << runner.Output(ch)[i];
        counter.Resume();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace Quorvel::test
