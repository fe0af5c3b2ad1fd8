// Message-thread work of the controller: the default preset of a mono or stereo set-up, the
// legacy controller names, finishing engine swaps, and a listener that survives exceptions.
#include "ControllerTestSupport.h"

#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include <stdexcept>
#include <thread>
#include <utility>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

class RecordingController : public BaseController
{
public:
    using BaseController::BaseController;

    bool InitDefaultPreset(const std::string& group) override
    {
        mGroups.push_back(group);
        return group == mExisting || (mExisting.empty() && group == "Factory");
    }
    void ApplyHostStateOnMessageThread() override
    {
        ++mStateApplications;
        throw std::runtime_error("state failed");
    }

    std::vector<std::string> mGroups;
    std::string mExisting;
    int mStateApplications = 0;
};

struct DefaultPresetCase
{
    const char* mName;
    float mValue;
    std::uint32_t mHostKind;
    const char* mExisting;
    std::vector<std::string> mTried;
};

class MonoStereoDefaultPreset : public ControllerTest, public ::testing::WithParamInterface<DefaultPresetCase>
{
};

TEST_P(MonoStereoDefaultPreset, TriesTheGroupsOfTheSetUp)
{
    const DefaultPresetCase& c = GetParam();
    Steinberg::IPtr<RecordingController> controller = Steinberg::owned(new RecordingController(NewInstrumentId()));
    controller->SetHostKind(c.mHostKind);
    controller->mExisting = c.mExisting;
    // Message 5 carries the set-up as its float.
    RunOnMessageThread([&] { controller->PostControllerMessage(BaseControllerMessageListener::eLoadMonoStereoDefaultPreset, 0, c.mValue); });
    EXPECT_EQ(controller->mGroups, c.mTried);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, MonoStereoDefaultPreset,
    ::testing::Values(DefaultPresetCase{"Mono", 1.0f, 0, "Mono", {"Mono"}},
                      DefaultPresetCase{"MonoMissing", 1.0f, 0, "", {"Mono", "Factory"}},
                      DefaultPresetCase{"MonoToStereo", 0.5f, 0, "MonoToStereo", {"MonoToStereo"}},
                      DefaultPresetCase{"MonoToStereoFallsToStereo", 0.5f, 0, "Stereo", {"MonoToStereo", "Stereo"}},
                      DefaultPresetCase{"StereoOnReaper", 0.0f, 10, "Stereo", {"Stereo"}},
                      DefaultPresetCase{"StereoElsewhereIsRefused", 0.0f, 4, "Stereo", {}},
                      DefaultPresetCase{"UnknownValue", 0.25f, 10, "Stereo", {}}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(ControllerTest, NoDefaultPresetOnceTheHostRestoredAState)
{
    Steinberg::IPtr<RecordingController> controller = Steinberg::owned(new RecordingController(NewInstrumentId()));
    controller->SetStateReceived(true);
    RunOnMessageThread([&] { EXPECT_TRUE(controller->LoadMonoStereoDefaultPreset(ParamValue(1.0f))); });
    EXPECT_TRUE(controller->mGroups.empty());
    RunOnMessageThread([&] { EXPECT_FALSE(controller->LoadMonoStereoDefaultPreset(ParamValue("ab", 2))); });
}

TEST_F(ControllerTest, AFailingMessageIsLoggedAndTheNextOneStillRuns)
{
    Steinberg::IPtr<RecordingController> controller = Steinberg::owned(new RecordingController(NewInstrumentId()));
    std::thread other([&] {
        controller->PostControllerMessage(BaseControllerMessageListener::eLoadState, 2, 0.0f);
        controller->PostControllerMessage(BaseControllerMessageListener::eLoadState, 2, 0.0f);
    });
    other.join();
    EXPECT_NO_THROW(Flush(*controller));
    EXPECT_EQ(controller->mStateApplications, 2);
    // On the message thread the message runs inside the call.
    RunOnMessageThread([&] { controller->PostControllerMessage(BaseControllerMessageListener::eLoadState, 2, 0.0f); });
    EXPECT_EQ(controller->mStateApplications, 3);
}

// A rate outside the engine's range is noticed on the message thread, once per change: the host
// hears that the latency changed; coming back into the range sends nothing more.
TEST_F(ControllerTest, AnUnsupportedRateIsNoticedOnTheMessageThreadOnce)
{
    auto controller = Make(SmallDescription());
    const auto restarts = [&] {
        std::size_t count = 0;
        for (const auto& call : mHandler.Calls())
            count += call == "restart " + std::to_string(Steinberg::Vst::kLatencyChanged) ? 1 : 0;
        return count;
    };
    const std::size_t before = restarts();
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 22050.0};
    controller->setupProcessing(setup);
    EXPECT_FALSE(controller->GetProcessing().IsSampleRateSupported());
    Flush(*controller);
    EXPECT_EQ(restarts(), before + 1);
    setup.sampleRate = 48000.0;
    controller->setupProcessing(setup);
    EXPECT_TRUE(controller->GetProcessing().IsSampleRateSupported());
    Flush(*controller);
    EXPECT_EQ(restarts(), before + 1);
    Finish(controller);
}

struct RenameCase
{
    const char* mSaved;
    const char* mCurrent;
};

class LegacyControllerNames : public ::testing::TestWithParam<RenameCase>
{
};

TEST_P(LegacyControllerNames, AreRenamedToTheirCurrentForm)
{
    EXPECT_EQ(BaseController::RenameLegacyControllerName(GetParam().mSaved), GetParam().mCurrent);
}

INSTANTIATE_TEST_SUITE_P(Controller, LegacyControllerNames,
                         ::testing::Values(RenameCase{"Tonnard 25", "Tonnard"}, RenameCase{"Tonnard 49", "Tonnard"},
                                           RenameCase{"Tonnard 61", "Tonnard"}, RenameCase{"Tonnard 88", "Tonnard"},
                                           RenameCase{"Tonnard 3", "Tonnard mk3"},
                                           RenameCase{"Tonnard mk3", "Tonnard mk3"},
                                           RenameCase{"PELLIX", "Pellix"}, RenameCase{"tonnard 49", "tonnard 49"},
                                           RenameCase{"Other Keyboard", "Other Keyboard"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

class FakeEngineSlots : public IEngineSlotFades
{
public:
    std::uint32_t GetEngineSlotCount() const override { return static_cast<std::uint32_t>(mStates.size()); }
    int LoadFadeState(std::uint32_t slot) const override { return mStates[slot]; }
    int ExchangeFadeState(std::uint32_t slot, int state) override { return std::exchange(mStates[slot], state); }
    void RemoveProcessorFromSlot(std::uint32_t slot) override { mRemoved.push_back(slot); }

    std::vector<int> mStates;
    std::vector<std::uint32_t> mRemoved;
};

TEST_F(ControllerTest, EngineSwapTimerGivesBackSilentSlotsAndStopsWhenNoneFades)
{
    auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
    EXPECT_FALSE(controller->FinishEngineSwaps()); // no engine slots yet
    FakeEngineSlots slots;
    slots.mStates = {3, 0, 2, 3};
    controller->SetEngineSlotFades(&slots);
    auto* listener = controller->GetMessageListener();
    RunOnMessageThread([&] {
        listener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, 10);
        listener->timerCallback(BaseControllerMessageListener::kEngineSwapTimer);
        EXPECT_TRUE(listener->isTimerRunning(BaseControllerMessageListener::kEngineSwapTimer));
    });
    EXPECT_EQ(slots.mRemoved, (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(slots.mStates, (std::vector<int>{0, 0, 2, 0}));
    slots.mStates[2] = 3;
    RunOnMessageThread([&] {
        listener->timerCallback(BaseControllerMessageListener::kEngineSwapTimer);
        EXPECT_FALSE(listener->isTimerRunning(BaseControllerMessageListener::kEngineSwapTimer));
    });
    EXPECT_EQ(slots.mRemoved, (std::vector<std::uint32_t>{0, 3, 2}));
    controller->SetEngineSlotFades(nullptr);
}

TEST_F(ControllerTest, TheKeyboardScreenIsPreparedOnce)
{
    auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
    RunOnMessageThread([&] {
        controller->GetMessageListener()->timerCallback(BaseControllerMessageListener::kKeyboardScreenTimer);
    });
    EXPECT_TRUE(controller->IsKeyboardScreenDone());
}

} // namespace
} // namespace Quorvel::test

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

TEST_F(ControllerTest, TheSavedMidiControllerNameSelectsItsItemWhateverItsKeyCount)
{
    mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
    Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
    ProcessorDescriptors::Instance()->Clear();
    auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
    controller->LoadDescriptionXml("Harlowe.so");
    controller->SetKnownMidiControllerNames({"None", "Tonnard", "Pellix Keys", "Generic"});
    FakeHostApplication host;
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    const auto id = controller->GetReservedInternalParamId(ReservedInternalKey::kMidiController, 0u);
    ASSERT_TRUE(id);
    RunOnMessageThread([&] { controller->SetMidiControllerName("pellix 49 keys"); });
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(*id), 2.0f / 3.0f);
    RunOnMessageThread([&] { controller->SetMidiControllerName(BaseController::RenameLegacyControllerName("Tonnard 61")); });
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(*id), 1.0f / 3.0f);
    RunOnMessageThread([&] { controller->SetMidiControllerName("Unknown"); });
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(*id), 0.0f);
    controller->terminate();
}

} // namespace
} // namespace Quorvel::test
