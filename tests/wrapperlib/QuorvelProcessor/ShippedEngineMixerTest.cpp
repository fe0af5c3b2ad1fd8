// The shipped engine library behind the whole hosting chain: Harlowe's description bound to it,
// notes and values from a test host through the mixer, engine values back through the drain.
#include "tests/wrapperlib/QuorvelProcessor/EngineTrafficSupport.h"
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

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

float Peak(const std::vector<float>& audio, std::size_t begin, std::size_t end)
{
    float peak = 0.0f;
    for (std::size_t i = begin; i < end && i < audio.size(); ++i)
        peak = std::max(peak, std::fabs(audio[i]));
    return peak;
}

class ShippedEngineMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The description is read once per process per path: a copy of its own.
        static std::atomic<std::uint32_t> next{7400};
        mInstrument = next++;
        const std::string copy =
            mFolder.WriteText("harlowe" + std::to_string(mInstrument) + ".xml",
                              ReadText(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml"))
                .string();
        ProcessorDescriptors::Instance()->Clear();
        mLoader = std::make_unique<ContentLoader>(mInstrument, true, std::vector<std::string>{});
        ASSERT_EQ(mLoader->Load(copy, "Reaper"), 1);
        const auto processors = ProcessorDescriptors::Instance()->GetAll();
        ASSERT_EQ(processors.size(), 1u);
        ProcessorDescriptors::Instance()->Clear();
        ProcessorDescriptors::Instance()->AddDescriptor(HARLOWE_ENGINE_LIBRARY_PATH,
                                                        processors[0].mProcessorInstanceName, true);

        mController.mInstruments[0] = static_cast<std::int32_t>(mInstrument);
        mManager = std::make_unique<PlugInsManager>();
        ASSERT_TRUE(mManager->Init(&mController, nullptr));
        ASSERT_TRUE(mManager->LoadPlugInsFactories());
        auto& processor = static_cast<Processor::IProcessor_V9&>(*mManager->GetSlots()[0].mHandler->GetProcessor());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (processor.GetLoadingState() && std::chrono::steady_clock::now() < deadline)
        {
            processor.FinishPendingLoads();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(processor.GetLoadingState());
        mData.SetUp(&mController, mManager.get());
        mData.PrepareSlot(0);
        SlotDescription description;
        description.mInstrumentId = static_cast<std::int32_t>(mInstrument);
        mBound = mManager->BindSlotParams(mManager->GetSlots()[0], false, description);
        mMixer = std::make_unique<PlugInsMixer>(*mManager, mData);
        mMixer->SetSampleRate(std::nullopt, 44100.0f);
        mTransition.SetSampleRate(44100.0);
    }
    void TearDown() override
    {
        mMixer.reset();
        mManager.reset();
        ProcessorDescriptors::Instance()->Clear();
    }

    // Plays `blocks` blocks of 512 frames; returns the left channel.
    std::vector<float> Play(int blocks)
    {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            mHost.Next(512);
            EXPECT_TRUE(mMixer->Process(mHost.mData, mTransition));
            left.insert(left.end(), mHost.Output(0), mHost.Output(0) + 512);
            mHost.mChanges.Clear();
            mHost.mEvents.Clear();
        }
        return left;
    }
    ParameterDescriptors& Descriptors() { return InstrumentParamDescArray::GetInstrumentDescriptors(mInstrument); }

    HandlerLogCapture mLog;
    TempFolder mFolder{"harlowe_shipped_mixer_"};
    std::uint32_t mInstrument = 0;
    std::unique_ptr<ContentLoader> mLoader;
    StubEngineController mController;
    std::unique_ptr<PlugInsManager> mManager;
    ProcessDataManager mData;
    std::unique_ptr<PlugInsMixer> mMixer;
    SlotTransitionState mTransition;
    HostBlock mHost;
    bool mBound = false;
};

TEST_F(ShippedEngineMixer, EveryHostParameterOfTheDescriptionBinds)
{
    EXPECT_TRUE(mBound);
    EXPECT_EQ(mLog.Count("not found in the engine"), 0u);
    EXPECT_EQ(mLog.Count("[XML] Binding between vst3 and engine parameters OK"), 1u);
    const ParameterDescriptors& d = Descriptors();
    const std::uint32_t firstReserved = d.FindParamIdByName("VST_ProgramChange_0").value();
    for (std::uint32_t id = 0; id < firstReserved; ++id)
    {
        const ParamDescriptor& descriptor = d.GetDescriptor(id);
        if (descriptor.IsTransmitted() && !descriptor.mProcessorParamName.empty())
        {
            EXPECT_GE(descriptor.mPlugInsBinding, 0) << descriptor.mName;
        }
    }
    const auto notesOff = d.FindParamIdByName("VST3_CtrlAllNotesOff");
    ASSERT_TRUE(notesOff.has_value());
    EXPECT_EQ(d.FindPlugInsBinding(d.GetDescriptor(*notesOff).mPlugInsBinding), notesOff);
}

TEST_F(ShippedEngineMixer, ANotePlaysAfterOneSilentSubBlockAndAllSoundsOffStopsIt)
{
    mHost.mEvents.NoteOn(0, 60, 0.8f);
    const auto note = Play(40);
    EXPECT_EQ(Peak(note, 0, 44), 0.0f);
    const float playing = Peak(note, 44, note.size());
    // At the description's defaults the direct and microphone volumes are 0: what sounds is the
    // rest of the chain, some 60 dB down, to be told from silence rather than judged as a level.
    EXPECT_GT(playing, 1e-4f);
    EXPECT_GT(Peak(note, note.size() - 2048, note.size()), 1e-4f);

    const auto soundsOff = Descriptors().FindParamIdByName("VST3_CtrlAllSoundsOff");
    ASSERT_TRUE(soundsOff.has_value());
    mHost.mChanges.Add(*soundsOff, 0, 1.0);
    const auto after = Play(40);
    EXPECT_LT(Peak(after, after.size() - 4096, after.size()), 0.01f * playing);
}

TEST_F(ShippedEngineMixer, EngineValuesReachTheControllerThroughTheDrain)
{
    mController.mReadBackSource = mManager.get();
    mController.mSecondList = true;
    // Values the host does not hold yet: whatever the engine reads back differs.
    for (std::uint32_t id = 0; id < Descriptors().GetVstParamCount(); ++id)
        mController.mValues[id] = ParamValue(-1.0f);
    mHost.mEvents.NoteOn(0, 64, 0.8f);
    Play(20);
    mData.DrainOutputQueues();
    EXPECT_GT(mController.mPulls.load(), 0);
    std::size_t fromEngine = 0;
    for (const auto& call : mController.TakeSetCalls())
        if (call.mSource == IEngineController::kSourceEngine && call.mValue.IsFloat() && call.mValue.GetFloat() >= 0.0f)
            ++fromEngine;
    EXPECT_GT(fromEngine, 0u);
}

} // namespace
} // namespace Quorvel::test

#endif
