// The shipped engine library behind the processing half: the instrument's description read for
// the detected host, the engine created by InitProcessing, a note played through process at the
// common rates with the engine's sub-block as latency.
#include "basictools/ModulePaths.h"
#include "support/AllocationCounter.h"
#include "tests/wrapperlib/HostProcessing/HostProcessingSupport.h"
#include "wrapperlib/src/HostProcessing/HostDetection.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef HARLOWE_ENGINE_LIBRARY_PATH

namespace Quorvel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShippedEngineProcessing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<std::uint32_t> next{7600};
        mInstrument = next++;
        const std::string copy =
            mFolder.WriteText("harlowe" + std::to_string(mInstrument) + ".xml",
                              ReadText(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml"))
                .string();
        ProcessorDescriptors::Instance()->Clear();
        const std::string executable = GetHostFullPath();
        const std::string host = GetDetectedHostName(DetectHostApplication(executable), executable);
        mLoader = std::make_unique<ContentLoader>(mInstrument, true, std::vector<std::string>{});
        ASSERT_EQ(mLoader->Load(copy, host), 1);
        const auto processors = ProcessorDescriptors::Instance()->GetAll();
        ASSERT_EQ(processors.size(), 1u);
        ProcessorDescriptors::Instance()->Clear();
        ProcessorDescriptors::Instance()->AddDescriptor(HARLOWE_ENGINE_LIBRARY_PATH,
                                                        processors[0].mProcessorInstanceName, true);

        mController.mEngine.mInstruments[0] = static_cast<std::int32_t>(mInstrument);
        mController.mSlots[0][0].mInstrumentId = mInstrument;
        mProcessing = std::make_unique<ControllerProcessing>(mController, mBuses.Lists());
        ASSERT_TRUE(mProcessing->InitProcessing());
        WaitForSamples();
        ProcessDataManager& data = *mProcessing->GetProcessDataManager();
        data.PrepareSlot(0);
        SlotDescription description;
        description.mInstrumentId = static_cast<std::int32_t>(mInstrument);
        PlugInsManager& manager = *mProcessing->GetPlugInsManager();
        ASSERT_TRUE(manager.BindSlotParams(manager.GetSlots()[0], false, description));
    }
    void TearDown() override
    {
        mProcessing.reset();
        ProcessorDescriptors::Instance()->Clear();
    }
    void WaitForSamples()
    {
        auto& processor = static_cast<Processor::IProcessor_V9&>(
            *mProcessing->GetPlugInsManager()->GetSlots()[0].mHandler->GetProcessor());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (processor.GetLoadingState() && std::chrono::steady_clock::now() < deadline)
        {
            processor.FinishPendingLoads();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(processor.GetLoadingState());
    }

    HandlerLogCapture mLog;
    TempFolder mFolder{"harlowe_shipped_processing_"};
    std::uint32_t mInstrument = 0;
    std::unique_ptr<ContentLoader> mLoader;
    FakeProcessingController mController;
    OwnedBusLists mBuses;
    std::unique_ptr<ControllerProcessing> mProcessing;
};

TEST_F(ShippedEngineProcessing, ANotePlaysAtEveryRateWithTheSubBlockAsLatency)
{
    EXPECT_EQ(mBuses.Names(mBuses.mAudioOutputs), std::vector<std::string>{"Stereo Out"});
    EXPECT_EQ(mProcessing->GetMinSampleRate(), 44100.0f);
    EXPECT_EQ(mProcessing->GetMaxSampleRate(), 192000.0f);
    struct Case
    {
        double mRate;
        std::uint32_t mLatency;
    };
    for (const Case& c : {Case{44100.0, 44}, Case{48000.0, 48}, Case{96000.0, 96}})
    {
        ASSERT_EQ(mProcessing->setupProcessing(MakeSetup(c.mRate, 512)), kResultOk);
        mProcessing->setActive(true);
        WaitForSamples();
        EXPECT_EQ(mProcessing->getLatencySamples(), c.mLatency) << c.mRate;

        HostBlock host(c.mRate);
        host.mEvents.NoteOn(0, 60, 0.8f);
        float early = 0.0f;
        float peak = 0.0f;
        AllocationCounter counter;
        for (int b = 0; b < 40; ++b)
        {
            host.Next(512);
            EXPECT_EQ(mProcessing->process(host.mData), kResultOk);
            host.mEvents.Clear();
            for (std::uint32_t i = 0; i < 512; ++i)
            {
                const float x = std::fabs(host.Output(0)[i]);
                if (b == 0 && i < c.mLatency)
                    early = std::max(early, x);
                peak = std::max(peak, x);
            }
        }
        EXPECT_EQ(counter.Count(), 0u) << c.mRate;
        counter.Pause();
        EXPECT_EQ(early, 0.0f) << c.mRate;
        // The description's defaults leave the direct and microphone volumes at 0, so what sounds
        // here is the rest of the chain, some 60 dB down: far from silence, not a level to judge.
        EXPECT_GT(peak, 1e-4f) << c.mRate;
        EXPECT_LE(peak, 3.9810717f) << c.mRate;
        host.Next(512);
        host.mEvents.NoteOff(0, 60);
        mProcessing->process(host.mData);
        mProcessing->setActive(false);
    }
}

} // namespace
} // namespace Quorvel::test

#endif
