// Processing set-up and activation, bus negotiation, latency and the creation of the engine
// objects, over the fake engine.
#include "tests/wrapperlib/HostProcessing/HostProcessingSupport.h"

#include <gtest/gtest.h>

namespace Quorvel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ProcessingSetUp : public ::testing::Test, public ProcessingRig
{
protected:
    void SetUp() override { Create(); }

    // Plays `blocks` blocks and returns the largest output magnitude.
    float Play(HostBlock& host, int blocks, std::int32_t frames = 512)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            host.Next(frames);
            EXPECT_EQ(mProcessing->process(host.mData), kResultOk);
            for (std::int32_t i = 0; i < frames; ++i)
                peak = std::max(peak, std::fabs(host.Output(0)[i]));
        }
        return peak;
    }
};

TEST_F(ProcessingSetUp, TheEngineDeclaresOnlyTheBusesItAsksFor)
{
    EXPECT_EQ(mBuses.Names(mBuses.mAudioOutputs), std::vector<std::string>{"Stereo Out"});
    EXPECT_EQ(mBuses.Names(mBuses.mEventInputs), std::vector<std::string>{"Midi In"});
    EXPECT_TRUE(mBuses.mAudioInputs.empty());
    EXPECT_TRUE(mBuses.mEventOutputs.empty());
    EXPECT_EQ(mProcessing->GetMinSampleRate(), 44100.0f);
    EXPECT_EQ(mProcessing->GetMaxSampleRate(), 192000.0f);
    EXPECT_EQ(mController.mHostMessages[17], 44100);
    EXPECT_EQ(mController.mHostMessages[18], 192000);
    EXPECT_EQ(mController.mVoices, 92u);
    EXPECT_EQ(mController.mTimings, std::vector<std::string>{"Audio Engine Creation"});
}

TEST_F(ProcessingSetUp, ASecondCreationReplacesEverythingAndDeclaresTheBusesAgain)
{
    PlugInsManager* first = mProcessing->GetPlugInsManager();
    mEngineLibrary.Config().mInputs = 2;
    mEngineLibrary.Config().mAux = 2;
    mEngineLibrary.Config().mOutgoingMidiFlag = 1;
    mController.mHostName = "VST2 Wrapper";
    EXPECT_TRUE(mProcessing->InitProcessing());
    EXPECT_NE(mProcessing->GetPlugInsManager(), nullptr);
    (void)first;
    EXPECT_EQ(mBuses.Names(mBuses.mAudioOutputs), std::vector<std::string>{"Stereo Out"});
    EXPECT_EQ(mBuses.Names(mBuses.mAudioInputs), (std::vector<std::string>{"Stereo In", "Sidechain"}));
    EXPECT_EQ(OwnedBusLists::Info(*mBuses.mAudioInputs.at(1)).mType, kMain);
    EXPECT_EQ(mBuses.Names(mBuses.mEventOutputs), std::vector<std::string>{"Midi Out"});
}

TEST_F(ProcessingSetUp, TheSideChainBusFollowsTheHost)
{
    mEngineLibrary.Config().mAux = 2;
    struct Case
    {
        const char* mHost;
        std::uint32_t mInputs;
        BusType mType;
        std::int32_t mChannels;
    };
    for (const Case& c : {Case{"Test Host", 0, kAux, 2}, Case{"Standalone Quorvel", 0, kMain, 2},
                          Case{"Standalone Quorvel", 2, kAux, 2}, Case{"Quorvel AAX Wrapper", 0, kAux, 1}})
    {
        mController.mHostName = c.mHost;
        mEngineLibrary.Config().mInputs = c.mInputs;
        EXPECT_TRUE(mProcessing->InitProcessing());
        const auto bus = OwnedBusLists::Info(*mBuses.mAudioInputs.back());
        EXPECT_EQ(bus.mName, "Sidechain") << c.mHost;
        EXPECT_EQ(bus.mType, c.mType) << c.mHost << " " << c.mInputs;
        EXPECT_EQ(bus.mChannels, c.mChannels) << c.mHost;
    }
}

TEST_F(ProcessingSetUp, AFailingEngineLoadLeavesTheObjectsAndTheTwoBuses)
{
    ProcessorDescriptors::Instance()->Clear();
    ProcessorDescriptors::Instance()->AddDescriptor("/nonexistent/libnothing.so", "Missing", true);
    EXPECT_FALSE(mProcessing->InitProcessing());
    EXPECT_NE(mProcessing->GetPlugInsManager(), nullptr);
    EXPECT_NE(mProcessing->GetProcessDataManager(), nullptr);
    EXPECT_NE(mProcessing->GetPlugInsMixer(), nullptr);
    EXPECT_EQ(mBuses.Names(mBuses.mAudioOutputs), std::vector<std::string>{"Stereo Out"});
    EXPECT_EQ(mBuses.Names(mBuses.mEventInputs), std::vector<std::string>{"Midi In"});
    EXPECT_TRUE(mBuses.mAudioInputs.empty());
    EXPECT_EQ(mProcessing->getLatencySamples(), 0u);
    EXPECT_EQ(mLog.Matching("LoadPlugInsFactories() failed", "init").size(), 1u);
}

TEST_F(ProcessingSetUp, AMissingLoadMeterParameterIsLoggedNotThrown)
{
    mController.mHasCpu = false;
    EXPECT_NO_THROW(EXPECT_TRUE(mProcessing->InitProcessing()));
    EXPECT_EQ(mLog.Count("ParamInterface for reserved internal CPU not found"), 1u);
}

TEST_F(ProcessingSetUp, SampleSizesAndRates)
{
    struct Case
    {
        const char* mName;
        std::int32_t mSampleSize;
        double mRate;
        tresult mResult;
        bool mSupported;
        std::size_t mNotices;
        float mFastStep;
    };
    const Case cases[] = {
        {"48 kHz", kSample32, 48000.0, kResultOk, true, 0, 200.00000447034847f / 48000.0f},
        {"22.05 kHz takes the minimum", kSample32, 22050.0, kResultOk, false, 1, 0.0045351475f},
        {"22.05 kHz again shows nothing new", kSample32, 22050.0, kResultOk, false, 1, 0.0045351475f},
        {"back to 48 kHz closes the notice", kSample32, 48000.0, kResultOk, true, 2, 200.00000447034847f / 48000.0f},
        {"64-bit samples are refused", kSample64, 96000.0, kResultFalse, true, 2, 200.00000447034847f / 96000.0f},
        {"above the range takes the maximum", kSample32, 384000.0, kResultOk, false, 3, 200.00000447034847f / 192000.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mProcessing->setupProcessing(MakeSetup(c.mRate, 512, c.mSampleSize)), c.mResult) << c.mName;
        EXPECT_EQ(mProcessing->IsSampleRateSupported(), c.mSupported) << c.mName;
        EXPECT_EQ(mController.mNotices.size(), c.mNotices) << c.mName;
        EXPECT_FLOAT_EQ(mProcessing->GetTransitionState().mFastFadeStep, c.mFastStep) << c.mName;
    }
    EXPECT_TRUE(mController.mNotices[0].mUnsupported);
    EXPECT_EQ(mController.mNotices[0].mMin, 44100.0f);
    EXPECT_EQ(mController.mNotices[0].mMax, 192000.0f);
    EXPECT_FALSE(mController.mNotices[1].mUnsupported);
    EXPECT_EQ(mProcessing->GetProcessSetup().symbolicSampleSize, kSample32);
    EXPECT_EQ(mLog.Count("AudioEffect::setupProcessing failed"), 1u);
}

TEST_F(ProcessingSetUp, TheBlockSizeReachesTheEnginesOnlyBelow4096)
{
    struct Case
    {
        std::int32_t mMaxFrames;
        const char* mHost;
        std::optional<std::uint32_t> mPassed;
    };
    for (const Case& c : {Case{4096, "Test Host", std::nullopt}, Case{4095, "Test Host", 4095u},
                          Case{0, "Test Host", std::nullopt}, Case{256, "Standalone Quorvel", std::nullopt},
                          Case{256, "Test Host", 256u}})
    {
        mController.mHostName = c.mHost;
        mProcessing->setupProcessing(MakeSetup(48000.0, c.mMaxFrames));
        EXPECT_EQ(mProcessing->GetPlugInsManager()->GetFixedBlockSize(), c.mPassed) << c.mMaxFrames << " " << c.mHost;
        EXPECT_EQ(mProcessing->GetPlugInsManager()->GetSampleRate(), 48000.0f);
    }
}

TEST_F(ProcessingSetUp, BusArrangementsMustBeStereo)
{
    const SpeakerArrangement stereo = SpeakerArr::kStereo;
    const SpeakerArrangement mono = SpeakerArr::kMono;
    const SpeakerArrangement surround = SpeakerArr::k51;
    const SpeakerArrangement empty = SpeakerArr::kEmpty;
    EXPECT_EQ(mProcessing->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(mProcessing->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    EXPECT_EQ(mProcessing->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(mProcessing->setBusArrangements(&surround, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(mProcessing->setBusArrangements(&stereo, 1, &empty, 1), kResultFalse);
    EXPECT_EQ(mBuses.mAudioOutputs.size(), 1u);
}

TEST_F(ProcessingSetUp, UnsupportedRatesAreSilentAndSupportedOnesSound)
{
    HostBlock host(22050.0);
    SetUpProcessing(22050.0);
    EXPECT_EQ(Play(host, 4), 0.0f);
    mProcessing->setupProcessing(MakeSetup(48000.0));
    EXPECT_GT(Play(host, 4), 0.5f);
}

TEST_F(ProcessingSetUp, LatencyIsTheEnginesSubBlock)
{
    EXPECT_EQ(mProcessing->getLatencySamples(), 44u);
    mEngineLibrary.Config().mInternalBlockSize = 96;
    EXPECT_TRUE(mProcessing->InitProcessing());
    EXPECT_EQ(mProcessing->getLatencySamples(), 96u);
}

TEST_F(ProcessingSetUp, DeactivationEndsProcessingAndMarksSwapsFinished)
{
    HostBlock host(48000.0);
    SetUpProcessing(48000.0);
    host.Next(64);
    mProcessing->process(host.mData);
    EXPECT_TRUE(mProcessing->IsProcessing());
    mController.mSlots[0][0].swapState.store(SlotRecord::kSwapped);
    mController.mSlots[0][0].fadeState.store(SlotRecord::kFadedOut);
    mProcessing->setActive(false);
    EXPECT_FALSE(mProcessing->IsProcessing());
    EXPECT_EQ(mController.mSlots[0][0].swapState.load(), SlotRecord::kSwapFinished);
    EXPECT_EQ(mController.mSlots[0][0].fadeState.load(), SlotRecord::kFadeNormal);
    EXPECT_FALSE(mProcessing->ReleaseRetiredEngines());
    EXPECT_EQ(mController.mSlots[0][0].swapState.load(), SlotRecord::kSwapIdle);

    mProcessing->process(host.mData);
    EXPECT_EQ(mProcessing->setProcessing(false), kResultOk);
    EXPECT_FALSE(mProcessing->IsProcessing());
}

TEST_F(ProcessingSetUp, ThePanicPulseOfTheAaxWrapper)
{
    mController.mReserved["Panic"] = 42;
    mProcessing->setActive(true);
    EXPECT_TRUE(mController.mEngine.TakeSetCalls().empty());
    mController.mHostName = "Quorvel AAX Wrapper";
    mProcessing->setActive(true);
    const auto calls = mController.mEngine.TakeSetCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mId, 42u);
    EXPECT_EQ(calls[0].mValue.GetFloat(), 1.0f);
    EXPECT_EQ(calls[1].mValue.GetFloat(), 0.0f);
}

} // namespace
} // namespace Quorvel::test
