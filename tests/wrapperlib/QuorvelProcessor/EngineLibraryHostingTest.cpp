// A real engine library (built like the shipped one) hosted end to end: loaded, bound, set up
// and played through the handler.
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/QuorvelProcessor/HandlerTestSupport.h"
#include "tests/wrapperlib/QuorvelProcessor/RebufferizerHarness.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace Quorvel;
using namespace Quorvel::test;
using Quorvel::WrapperLib::test::HostBlocks;
using WrapperLib::PlugInHandler;

class EngineLibraryHosting : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        mFactories = std::make_unique<LoadedFactories>(GetParam());
        ASSERT_NE(mFactories->mPair.mProcessorFactory, nullptr);
        EXPECT_EQ(mFactories->mPair.mPreProcessorFactory, nullptr);
        mHandler = std::make_unique<PlugInHandler>(mFactories->mPair.mProcessorFactory->mName, 92,
                                                   mFactories->mPair.mProcessorFactory, nullptr);
        ASSERT_TRUE(mHandler->InitProcessor(false));
        const float rate = 44100.0f;
        ASSERT_TRUE(mHandler->Init(&rate));
        // A sampled instrument loads in the background; play only once its samples are in.
        auto& processor = static_cast<Processor::IProcessor_V9&>(*mHandler->GetProcessor());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (processor.GetLoadingState() && std::chrono::steady_clock::now() < deadline)
        {
            processor.FinishPendingLoads();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(processor.GetLoadingState());
        mHost.mHost.mInputCount = 0;
        mHost.mHost.mPlaying = 1;
    }
    void TearDown() override
    {
        mHandler.reset();
        mFactories.reset();
    }

    // Plays `seconds` in host blocks of 512 frames with a note-on at the very start; returns the
    // left channel.
    std::vector<float> Render(double seconds)
    {
        std::vector<float> left;
        const auto total = static_cast<std::size_t>(seconds * 44100.0);
        bool first = true;
        while (left.size() < total)
        {
            mHost.Begin(512);
            if (first)
                mHost.AddEvent(0, 69);
            first = false;
            EXPECT_TRUE(mHandler->Process(mHost.mHost));
            left.insert(left.end(), mHost.mOut[0].begin(), mHost.mOut[0].begin() + 512);
        }
        return left;
    }

    std::unique_ptr<LoadedFactories> mFactories;
    std::unique_ptr<PlugInHandler> mHandler;
    HostBlocks mHost;
};

TEST_P(EngineLibraryHosting, BindsAsAVersionNineEngine)
{
    const Processor::Info_V6& info = mHandler->GetInfo();
    EXPECT_EQ(info.mVersion, 9u);
    EXPECT_EQ(info.mOutputChannels, 2u);
    EXPECT_EQ(info.mLatency, 44u);
    EXPECT_GT(info.mParameterNumber, 0u);
    EXPECT_EQ(mHandler->GetParameterMap(0).size(), info.mParameterNumber);
    EXPECT_EQ(mHandler->GetRebufferizer().GetInternalBlockSize(), 44u);
}

TEST_P(EngineLibraryHosting, PlaysANoteOneSubBlockLate)
{
    const std::vector<float> left = Render(2.0);
    for (std::size_t i = 0; i < 44; ++i)
        ASSERT_EQ(left[i], 0.0f) << "frame " << i;
    // A held note may decay (a sampled piano does) but never falls silent within 2 s.
    double loudest = 0.0;
    for (std::size_t start = 44; start + 44 <= left.size(); start += 44)
    {
        double energy = 0.0;
        for (std::size_t i = start; i < start + 44; ++i)
            energy += static_cast<double>(left[i]) * left[i];
        const double rms = std::sqrt(energy / 44.0);
        loudest = std::max(loudest, rms);
        ASSERT_GT(rms, 1e-5) << "sub-block at frame " << start;
    }
    EXPECT_GT(loudest, 1e-3);
}

TEST_P(EngineLibraryHosting, SteadyStateAllocatesNothing)
{
    Render(0.2);
    AllocationCounter counter;
    for (std::uint32_t block = 0; block < 100; ++block)
    {
        const std::uint32_t frames = 32 + (block * 53) % 480;
        mHost.mHost.mFrameCount = frames;
        mHost.mHost.mMidiInputCount = 0;
        mHost.mHost.mParameterInputCount = 0;
        mHost.mHost.mMidiOutputCount = 0;
        mHost.mHost.mParameterOutputCount = 0;
        mHost.mHost.mDataOutputCount = 0;
        mHost.AddPoint(1, 0, 0.4f);
        mHost.AddEvent(static_cast<std::int32_t>(frames / 3), static_cast<std::uint8_t>(60 + block % 12));
        mHandler->Process(mHost.mHost);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(TestInstrument, EngineLibraryHosting, testing::Values(HARLOWE_TEST_INSTRUMENT_PATH),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(std::filesystem::path(p).stem().string()); });
#ifdef HARLOWE_ENGINE_LIBRARY_PATH
INSTANTIATE_TEST_SUITE_P(HarloweProcessor, EngineLibraryHosting, testing::Values(HARLOWE_ENGINE_LIBRARY_PATH),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(std::filesystem::path(p).stem().string()); });
#endif

} // namespace
