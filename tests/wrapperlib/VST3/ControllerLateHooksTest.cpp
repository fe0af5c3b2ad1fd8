// The controller's late hooks: the offer to retry the controller keyboard's MIDI port (with the
// editor's message popup, or queued until an editor opens), the missing-files notice, and the
// weak references that posted and delayed callbacks hold.
#include "ControllerTestSupport.h"
#include "jucequorvellib/dialogs/PopupTestSupport.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"

#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using JuceQuorvelLib::MessagePopup;

const char* const kGui = "<rootnode syntax_version=\"2\"><resolutions><r name=\"100%\" w=\"640\" h=\"400\"/>"
                         "</resolutions><components/></rootnode>";

// Fails the first `failures` attempts.
class FakePortOpener final : public IMidiPortOpener
{
public:
    explicit FakePortOpener(int failures) : mFailures(failures) {}
    bool OpenPort(const std::string& portName) override
    {
        mPorts.push_back(portName);
        return static_cast<int>(mPorts.size()) > mFailures;
    }
    std::string GetCurrentPortName() const override { return "Current Port"; }
    std::string DescribeOpenFailure(const std::string& portName) const override
    {
        return "Port " + portName + " is busy";
    }
    int Attempts() const
    {
        int count = 0;
        RunOnMessageThread([&] { count = static_cast<int>(mPorts.size()); });
        return count;
    }

    int mFailures;
    std::vector<std::string> mPorts;
};

template <class Done>
bool WaitFor(Done&& done, int ms = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class ControllerLateHooksTest : public ControllerTest
{
protected:
    Steinberg::IPtr<BaseController> MakeWithGui(const std::string& host = "Fake Host")
    {
        auto controller = Make(SmallDescription(), host);
        mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
        return controller;
    }

    // The editor's shared message popup, added to the open editor's root as the builder would.
    void AddPopup(BaseController& controller)
    {
        RunOnMessageThread([&] {
            mPopup = std::make_unique<MessagePopup>("MessagePopup");
            AddMessagePopupParts(*mPopup);
            controller.GetViewComp()->addChildComponent(*mPopup);
            mPopup->UpdateAfterChildrenLoading();
        });
    }

    // An open editor with its message popup, and a failed attempt on the port "Keys Out".
    DovivBaseView* OfferRetry(BaseController& controller, FakePortOpener& opener)
    {
        controller.SetMidiPortOpener(&opener);
        auto* view = dynamic_cast<DovivBaseView*>(controller.createView("editor"));
        if (view == nullptr)
            return nullptr;
        AddPopup(controller);
        RunOnMessageThread([&] { controller.TryOpenMidiPort("Keys Out"); });
        return view;
    }

    void TearDown() override
    {
        RunOnMessageThread([&] { mPopup.reset(); });
    }

    bool PopupVisible()
    {
        bool visible = false;
        RunOnMessageThread([&] { visible = mPopup->isVisible(); });
        return visible;
    }

    std::unique_ptr<MessagePopup> mPopup;
};

TEST_F(ControllerLateHooksTest, AFailedPortOffersRetryWhichTriesAgainAfterTwoHundredMilliseconds)
{
    LoaderLogCapture log;
    auto controller = MakeWithGui();
    FakePortOpener opener(2);
    DovivBaseView* view = OfferRetry(*controller, opener);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PopupVisible());
    RunOnMessageThread([&] {
        EXPECT_EQ(mPopup->GetTitlePart()->GetText(), "Information");
        EXPECT_EQ(mPopup->GetMessagePart()->GetText(), "Port Keys Out is busy");
        EXPECT_EQ(mPopup->GetButtonPlace(0).button->GetText(), "Retry");
        EXPECT_EQ(mPopup->GetButtonPlace(1).button->GetText(), "Cancel");
        Click(*mPopup->GetButtonPlace(0).button);
    });
    EXPECT_FALSE(PopupVisible());
    EXPECT_EQ(opener.Attempts(), 1) << "the retry waits";
    ASSERT_TRUE(WaitFor([&] { return opener.Attempts() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return PopupVisible(); })) << "the second failure offers again";

    RunOnMessageThread([&] { Click(*mPopup->GetButtonPlace(0).button); });
    ASSERT_TRUE(WaitFor([&] { return opener.Attempts() == 3; }));
    EXPECT_FALSE(PopupVisible()) << "the port opened";
    EXPECT_EQ(opener.mPorts, (std::vector<std::string>(3, "Keys Out")));

    // Cancel only closes.
    opener.mFailures = 10;
    RunOnMessageThread([&] { controller->TryOpenMidiPort("Keys Out"); });
    RunOnMessageThread([&] { Click(*mPopup->GetButtonPlace(1).button); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(opener.Attempts(), 4);
    EXPECT_FALSE(PopupVisible());

    view->release();
    controller->SetMidiPortOpener(nullptr);
    Finish(controller);
}

TEST_F(ControllerLateHooksTest, TheStandaloneHostNamesTheCurrentPort)
{
    auto controller = MakeWithGui(DovivBaseView::kStandaloneHostName);
    FakePortOpener opener(1);
    controller->SetMidiPortOpener(&opener);
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    AddPopup(*controller);
    RunOnMessageThread([&] { controller->TryOpenMidiPort("Keys Out"); });
    RunOnMessageThread([&] { EXPECT_EQ(mPopup->GetMessagePart()->GetText(), "Couldn't open port Current Port."); });
    view->release();
    controller->SetMidiPortOpener(nullptr);
    Finish(controller);
}

TEST_F(ControllerLateHooksTest, WithoutAnEditorEachFailureWaitsForTheNextOne)
{
    auto controller = MakeWithGui();
    FakePortOpener opener(5);
    controller->SetMidiPortOpener(&opener);
    RunOnMessageThread([&] {
        controller->TryOpenMidiPort("A");
        controller->TryOpenMidiPort("B");
        controller->DisplayMissingFilePopup();
    });
    EXPECT_EQ(controller->GetDeferredEditorTaskCount(), 3u);
    // The editor without a message popup: the offers do nothing, and the queue empties.
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->GetDeferredEditorTaskCount(), 0u);
    EXPECT_EQ(opener.Attempts(), 2);
    view->release();
    controller->SetMidiPortOpener(nullptr);
    Finish(controller);
}

// Records what the stand-alone host receives.
class RecordingHostListener final : public JuceQuorvelLib::IStandaloneHostListener
{
public:
    int Notify(std::int32_t kind, const void* payload) override
    {
        std::int32_t value = 0;
        if (kind == 17 || kind == 18)
            std::memcpy(&value, payload, sizeof(value));
        mReceived.emplace_back(kind, value);
        return 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> mReceived;
};

TEST_F(ControllerLateHooksTest, TheUnsupportedRatePopupTellsTheRangeAndItsOkReachesTheStandaloneHost)
{
    auto controller = MakeWithGui(DovivBaseView::kStandaloneHostName);
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    AddPopup(*controller);
    RecordingHostListener host;
    RunOnMessageThread([&] {
        controller->SetHostListener(&host);
        view->SetHostListener(&host);
        host.mReceived.clear();
        controller->ShowUnsupportedSampleRatePopup(44100.9f, 192000.0f);
        EXPECT_TRUE(mPopup->isVisible());
        EXPECT_EQ(mPopup->GetTitlePart()->GetText(), "Unsupported Sample Rate");
        EXPECT_EQ(mPopup->GetMessagePart()->GetText(),
                  "This sample rate is not supported. Please select a sample rate between 44100 Hz and 192000 Hz.");
        EXPECT_FALSE(mPopup->GetButtonPlace(1).button->isVisible());
        Click(*mPopup->GetButtonPlace(0).button);
        EXPECT_FALSE(mPopup->isVisible());
        EXPECT_EQ(host.mReceived, (std::vector<std::pair<std::int32_t, std::int32_t>>{{17, 44100}, {18, 192000}, {0, 0}}));
        controller->ClearHostListener();
        view->ClearHostListener();
    });
    view->release();
    Finish(controller);
}

TEST_F(ControllerLateHooksTest, WithoutTheMessagePopupTheNoticeIsLoggedNotThrown)
{
    LoaderLogCapture log;
    auto controller = MakeWithGui();
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    RunOnMessageThread([&] { EXPECT_NO_THROW(controller->ShowUnsupportedSampleRatePopup(44100.0f, 96000.0f)); });
    EXPECT_EQ(log.Matching("Mandatory component MessagePopup not found").size(), 1u);
    view->release();
    Finish(controller);
}

TEST_F(ControllerLateHooksTest, AWeakReferenceReachesNothingOnceTheControllerIsGone)
{
    auto controller = MakeWithGui();
    const WeakControllerRef ref = controller->GetWeakRef();
    BaseController* seen = nullptr;
    EXPECT_TRUE(ref.Run([&](BaseController& owner) { seen = &owner; }));
    EXPECT_EQ(seen, controller.get());
    // A delayed call (the port retry's) still pending when the controller goes.
    constexpr int kDelayMs = 500;
    std::atomic<int> delayedRuns{0};
    const auto scheduled = std::chrono::steady_clock::now();
    RunOnMessageThread([&] {
        CallControllerAfterDelay(kDelayMs, ref, [&](BaseController&) { delayedRuns.fetch_add(1); });
    });
    Finish(controller);
    ASSERT_LT(std::chrono::steady_clock::now() - scheduled, std::chrono::milliseconds(kDelayMs))
        << "the controller must be gone before the delayed call is due";

    EXPECT_FALSE(ref.IsAlive());
    int ran = 0;
    EXPECT_FALSE(ref.Run([&](BaseController&) { ++ran; }));
    EXPECT_EQ(ran, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs + 200));
    RunOnMessageThread([] {}); // the timer's call, had it run, ran before this
    EXPECT_EQ(delayedRuns.load(), 0);
}

TEST_F(ControllerLateHooksTest, ARetryScheduledBeforeTheControllerGoesNeverRuns)
{
    auto controller = MakeWithGui();
    FakePortOpener opener(10);
    DovivBaseView* view = OfferRetry(*controller, opener);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PopupVisible());
    const auto clicked = std::chrono::steady_clock::now();
    RunOnMessageThread([&] { Click(*mPopup->GetButtonPlace(0).button); });
    view->release();
    controller->SetMidiPortOpener(nullptr);
    Finish(controller);
    ASSERT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(BaseController::kMidiPortRetryDelayMs))
        << "the controller must be gone before the retry is due";

    std::this_thread::sleep_for(std::chrono::milliseconds(BaseController::kMidiPortRetryDelayMs + 200));
    RunOnMessageThread([] {}); // the timer's call, had it run, ran before this
    EXPECT_EQ(opener.mPorts.size(), 1u) << "the retry reached a controller that is gone";
}

// Records what the preset browser is told.
class RecordingBrowser final : public IPresetBrowserController
{
public:
    void SetMidiPortState(std::int32_t state) override { mStates.push_back(state); }
    std::vector<std::int32_t> mStates;
};

struct PortStateCase
{
    const char* mName;
    std::int32_t mState;
    float mLockAfter; // the lock starts at 0.5
};

class MidiPortState : public ControllerLateHooksTest, public ::testing::WithParamInterface<PortStateCase>
{
};

TEST_P(MidiPortState, ReachesTheBrowserAndTheControllerLock)
{
    const PortStateCase& c = GetParam();
    auto controller = Make(SmallDescription("    <param name=\"MIDI Controller Lock\" automatable=\"0\" "
                                            "defaultvalnorm=\"0.5\"/>\n"));
    RecordingBrowser browser;
    controller->SetPresetBrowserController(&browser);
    ASSERT_STREQ(kReservedParamNames[ReservedKey::kMidiControllerLock], "MIDI Controller Lock");
    const auto lock = controller->GetReservedParamId(ReservedKey::kMidiControllerLock, 0u);
    ASSERT_TRUE(lock.has_value());
    ASSERT_FLOAT_EQ(controller->GetParamValue(*lock), 0.5f);

    RunOnMessageThread([&] { controller->SetMidiPortState(c.mState); });
    EXPECT_EQ(browser.mStates, std::vector<std::int32_t>{c.mState});
    EXPECT_FLOAT_EQ(controller->GetParamValue(*lock), c.mLockAfter);
    controller->SetPresetBrowserController(nullptr);
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(Controller, MidiPortState,
                         ::testing::Values(PortStateCase{"Closed", 0, 0.0f}, PortStateCase{"OpenUnlocked", 1, 0.0f},
                                           PortStateCase{"OpenLocked", 2, 1.0f},
                                           PortStateCase{"UnknownLeavesTheLock", 3, 0.5f},
                                           PortStateCase{"NegativeLeavesTheLock", -1, 0.5f}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST_F(ControllerLateHooksTest, WithoutTheLockParameterOnlyTheBrowserHearsThePortState)
{
    auto controller = MakeWithGui();
    RecordingBrowser browser;
    controller->SetPresetBrowserController(&browser);
    RunOnMessageThread([&] {
        controller->SetMidiPortState(2);
        controller->SetMidiPortState(0);
    });
    EXPECT_EQ(browser.mStates, (std::vector<std::int32_t>{2, 0}));
    controller->SetPresetBrowserController(nullptr);
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
