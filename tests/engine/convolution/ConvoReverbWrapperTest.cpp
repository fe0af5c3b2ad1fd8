#include "engine/convolution/ConvoReverbWrapper.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Quorvel;
using Wrapper = engine::ConvoReverbWrapper<true>;
using dsp::ConvolutionReverb;

// Two built-in impulses: a unit click at frame 0, and a click at frame 50 stored at -30 dB with
// decay data.
struct Banks
{
    Banks()
    {
        clickA.assign(256, 0.0f);
        clickA[0] = 1.0f;
        clickB.assign(256, 0.0f);
        clickB[50] = 1.0f;
        list.push_back({clickA.size(), clickA.data(), nullptr, 48000.0f, 0.0f, std::nullopt});
        list.push_back({clickB.size(), clickB.data(), clickB.data(), 48000.0f, -30.0f,
                        ConvolutionReverb::IrDecayData{20.0f, 0.01f}});
    }
    std::vector<float> clickA, clickB;
    std::vector<engine::StaticImpulse> list;
};

struct Block
{
    std::vector<float> inL, inR, outL, outR;
    const float* inputs[5] = {};
    float* outputs[2] = {};
    dsp::ModuleProcessContext io;
    explicit Block(unsigned frames) : inL(frames), inR(frames), outL(frames), outR(frames)
    {
        inputs[0] = inL.data();
        inputs[1] = inR.data();
        outputs[0] = outL.data();
        outputs[1] = outR.data();
        io.mInputs = inputs;
        io.mOutputs = outputs;
        io.mInputCount = 2;
        io.mOutputCount = 2;
        io.mFrameCount = frames;
        io.mOffline = 1;
    }
};

std::unique_ptr<Wrapper> MakeWrapper(const Banks& banks, float rate = 48000.0f)
{
    auto wrapper = std::make_unique<Wrapper>("Reverb", banks.list);
    wrapper->SetParameterValue(ConvolutionReverb::kStretch, 1.0f);
    wrapper->SetParameterNormalized(ConvolutionReverb::kEngineCrossfadeDuration, 0.01f);
    wrapper->Init(64, rate);
    return wrapper;
}

TEST(ConvoReverbWrapper, GainsActOnTheReverbSignalAndTheBlendIsEqualPower)
{
    // With the click at frame 0 the reverb passes its input through, so the output is the input
    // times sin(theta) x input gain x output gain + cos(theta).
    struct Case
    {
        float dryWet;
        float inputDb;
        float outputDb;
    };
    Banks banks;
    for (const Case& c : {Case{1.0f, 0.0f, 0.0f}, Case{0.5f, 0.0f, 0.0f}, Case{0.5f, 0.0f, 6.0f},
                          Case{1.0f, -6.0f, 0.0f}, Case{0.0f, 12.0f, 12.0f}})
    {
        auto wrapper = MakeWrapper(banks);
        wrapper->SetParameterValue(Wrapper::kDryWet, c.dryWet);
        wrapper->SetParameterValue(Wrapper::kInputGain, c.inputDb);
        wrapper->SetParameterValue(Wrapper::kOutputGain, c.outputDb);
        wrapper->ResetModule(true);
        Block block(64);
        for (unsigned i = 0; i < 64; ++i)
            block.inL[i] = block.inR[i] = std::sin(0.1f * static_cast<float>(i));
        for (int n = 0; n < 50; ++n)
            dsp::RunModuleBlock(*wrapper, block.io);
        const float theta = c.dryWet * 1.5707964f;
        const float gain = std::sin(theta) * std::pow(10.0f, (c.inputDb + c.outputDb) / 20.0f) + std::cos(theta);
        for (unsigned i = 0; i < 64; ++i)
        {
            ASSERT_NEAR(block.outL[i], gain * block.inL[i], 1e-4f) << c.dryWet << " " << c.outputDb;
            ASSERT_NEAR(block.outR[i], gain * block.inR[i], 1e-4f);
        }
    }
}

TEST(ConvoReverbWrapper, SelectingAnImpulseLoadsItWithItsGain)
{
    Banks banks;
    auto wrapper = MakeWrapper(banks);
    wrapper->SetParameterValue(Wrapper::kDryWet, 1.0f);
    wrapper->SetParameterValue(Wrapper::kImpulse, 1.0f);
    Block block(64);
    const void* first = nullptr;
    for (int n = 0; n < 3000; ++n)
    {
        dsp::RunModuleBlock(*wrapper, block.io);
        const auto* current = wrapper->Reverb().Current();
        if (current != nullptr && first == nullptr)
            first = current;
        if (current != nullptr && current->engine.HeadLength() > 0 && wrapper->Reverb().Next() == nullptr &&
            n > 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(wrapper->Reverb().Current(), nullptr);
    std::fill(block.inL.begin(), block.inL.end(), 0.0f);
    std::fill(block.inR.begin(), block.inR.end(), 0.0f);
    for (int n = 0; n < 5; ++n)
        dsp::RunModuleBlock(*wrapper, block.io);
    block.inL[0] = block.inR[0] = 1.0f;
    dsp::RunModuleBlock(*wrapper, block.io);
    // -30 dB; the decay data only reshapes the tail after 10 ms.
    EXPECT_NEAR(block.outL[50], std::pow(10.0f, -1.5f), 1e-4f);
    EXPECT_NEAR(block.outR[50], std::pow(10.0f, -1.5f), 1e-4f);
    EXPECT_NEAR(block.outL[0], 0.0f, 1e-6f);
}

TEST(ConvoReverbWrapper, SettledBypassCopiesTheInputExactly)
{
    Banks banks;
    auto wrapper = MakeWrapper(banks, 44100.0f);
    wrapper->SetParameterValue(Wrapper::kDryWet, 1.0f);
    wrapper->ResetModule(true);
    Block block(64);
    for (unsigned i = 0; i < 64; ++i)
        block.inL[i] = block.inR[i] = 0.3f * std::cos(0.2f * static_cast<float>(i));
    wrapper->SetParameterValue(Wrapper::kBypass, 1.0f);
    int settledAt = -1;
    for (int n = 0; n < 40 && settledAt < 0; ++n)
    {
        dsp::RunModuleBlock(*wrapper, block.io);
        if (block.outL == block.inL && block.outR == block.inR)
            settledAt = n;
    }
    // The gains glide first (0.4 ms time constant), then sit exactly on their targets within
    // a few hundred frames at 44.1 kHz.
    EXPECT_GE(settledAt, 1);
    EXPECT_LE(settledAt, 14);
}

TEST(ConvoReverbWrapper, MonoizeFeedsTheMeanAndDecimationFollowsTheRate)
{
    Banks banks;
    auto wrapper = MakeWrapper(banks);
    wrapper->SetParameterValue(Wrapper::kDryWet, 1.0f);
    wrapper->SetParameterValue(Wrapper::kMonoize, 1.0f);
    wrapper->ResetModule(true);
    Block block(64);
    std::fill(block.inL.begin(), block.inL.end(), 1.0f);
    for (int n = 0; n < 20; ++n)
        dsp::RunModuleBlock(*wrapper, block.io);
    EXPECT_NEAR(block.outL[10], 0.5f, 1e-4f);
    EXPECT_NEAR(block.outR[10], 0.5f, 1e-4f);

    auto odd = std::make_unique<Wrapper>("Reverb", banks.list);
    odd->Init(64, 96001.0f);
    EXPECT_EQ(odd->Reverb().DecimationFactor(), 0u);
    auto even = std::make_unique<Wrapper>("Reverb", banks.list);
    even->SetParameterValue(Wrapper::kImpulse, 0.0f);
    even->Reverb().RequestImpulse("p", 1, true, false, 0.0f);
    even->Init(64, 96000.0f);
    EXPECT_EQ(even->Reverb().DecimationFactor(), 2u);
}

TEST(ConvoReverbWrapper, AudioThreadAllocatesNothing)
{
    Banks banks;
    auto wrapper = MakeWrapper(banks);
    wrapper->SetParameterValue(Wrapper::kLPFOn, 1.0f);
    wrapper->SetParameterValue(Wrapper::kHPFOn, 1.0f);
    Block block(64);
    block.io.mOffline = 0;
    std::fill(block.inL.begin(), block.inL.end(), 0.2f);
    dsp::RunModuleBlock(*wrapper, block.io);
    test::FlushDenormals ftz;
    test::AllocationCounter counter;
    for (int n = 0; n < 500; ++n)
    {
        if (n == 100)
            wrapper->SetParameterValue(Wrapper::kImpulse, 1.0f);
        if (n == 200)
            wrapper->SetParameterValue(Wrapper::kLPFFreq, 2000.0f);
        dsp::RunModuleBlock(*wrapper, block.io);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
