// The controller's side of the editor without a display: view creation around the kept GUI, the
// view's size negotiation, the UI builders, the version check of the resources and the tasks
// that wait for an editor.
#include "ControllerTestSupport.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"

#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"

#include "jucequorvellib/src/LookAndFeel/AFont.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

const char* const kGui = "<rootnode syntax_version=\"2\"><resolutions><r name=\"100%\" w=\"640\" h=\"400\"/>"
                         "</resolutions><components/></rootnode>";

class ControllerViewTest : public ControllerTest
{
protected:
    Steinberg::IPtr<BaseController> MakeWithGui(const std::string& versionAttribute = "")
    {
        std::string description = SmallDescription();
        if (!versionAttribute.empty())
            description.replace(description.find("<rootnode"), 9, "<rootnode " + versionAttribute);
        auto controller = Make(description);
        mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
        return controller;
    }
    static DovivBaseView* CreateView(BaseController& controller)
    {
        return dynamic_cast<DovivBaseView*>(controller.createView("editor"));
    }
    static void Release(DovivBaseView*& view)
    {
        if (view != nullptr)
            view->release();
        view = nullptr;
    }
};

TEST_F(ControllerViewTest, ViewsComeAndGoAroundOneKeptGui)
{
    LoaderLogCapture log;
    auto controller = MakeWithGui();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    DovivViewComp* root = controller->GetViewComp();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(view->GetRoot(), root);
    EXPECT_EQ(controller->GetPlugView(), view);
    Steinberg::ViewRect size;
    EXPECT_EQ(view->getSize(&size), Steinberg::kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 400);
    EXPECT_EQ(view->canResize(), Steinberg::kResultFalse);
    DovivUIBuilder* builder = &controller->GetUIBuilderForSlot(0);
    Release(view);
    EXPECT_EQ(controller->GetPlugView(), nullptr);
    EXPECT_EQ(root->GetBaseView(), nullptr);

    for (int i = 0; i < 3; ++i)
    {
        view = CreateView(*controller);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(controller->GetViewComp(), root) << "a new view must not rebuild the GUI";
        EXPECT_EQ(&controller->GetUIBuilderForSlot(0), builder);
        Release(view);
    }
    EXPECT_EQ(log.Matching("BaseController::createView").size(), 4u);
    EXPECT_LE(log.Matching("First CreateView finished").size(), 1u);
    Finish(controller);
}

struct RectCase
{
    const char* mName;
    Steinberg::ViewRect mIn;
    Steinberg::ViewRect mConstrained;
};

class ViewSizeTable : public ControllerViewTest, public ::testing::WithParamInterface<RectCase>
{
};

TEST_P(ViewSizeTable, TheContentDecidesTheSize)
{
    auto controller = MakeWithGui();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    Steinberg::ViewRect rect = GetParam().mIn;
    EXPECT_EQ(view->checkSizeConstraint(&rect), Steinberg::kResultOk);
    EXPECT_EQ(rect.left, GetParam().mConstrained.left);
    EXPECT_EQ(rect.top, GetParam().mConstrained.top);
    EXPECT_EQ(rect.right, GetParam().mConstrained.right);
    EXPECT_EQ(rect.bottom, GetParam().mConstrained.bottom);

    Steinberg::ViewRect size;
    EXPECT_EQ(view->getSize(&size), Steinberg::kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 400);

    // A host that insists anyway (onSize) is followed: the view and the root take its size.
    rect = GetParam().mIn;
    EXPECT_EQ(view->onSize(&rect), Steinberg::kResultOk);
    EXPECT_EQ(view->GetRect().getWidth(), GetParam().mIn.getWidth());
    RunOnMessageThread([&] {
        EXPECT_EQ(view->GetViewComponent().getWidth(), GetParam().mIn.getWidth());
        EXPECT_EQ(view->GetViewComponent().getHeight(), GetParam().mIn.getHeight());
    });
    EXPECT_EQ(view->getSize(&size), Steinberg::kResultOk);
    EXPECT_EQ(size.getWidth(), GetParam().mIn.getWidth());
    EXPECT_EQ(view->getSize(nullptr), Steinberg::kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), Steinberg::kResultFalse);
    view->release();
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, ViewSizeTable,
    ::testing::Values(RectCase{"Smaller", {0, 0, 100, 100}, {0, 0, 640, 400}},
                      RectCase{"Larger", {0, 0, 2000, 1500}, {0, 0, 640, 400}},
                      RectCase{"Offset", {10, 20, 30, 40}, {10, 20, 650, 420}},
                      RectCase{"Exact", {0, 0, 640, 400}, {0, 0, 640, 400}}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST_F(ControllerViewTest, OnlyTheX11EmbeddingIsSupported)
{
    LoaderLogCapture log;
    auto controller = MakeWithGui();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), Steinberg::kResultTrue);
    for (const char* type : {"NSView", "HIView", "HWND", ""})
        EXPECT_EQ(view->isPlatformTypeSupported(type), Steinberg::kResultFalse) << type;
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), Steinberg::kResultFalse);

    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), Steinberg::kResultFalse);
    EXPECT_EQ(log.Matching("DovivBaseView::attached called with a null parent.").size(), 1u);
    int parent = 0;
    EXPECT_EQ(view->attached(&parent, "NSView"), Steinberg::kResultFalse);
    EXPECT_EQ(log.Matching("DovivBaseView::attached called with unsupported type NSView").size(), 1u);
    EXPECT_FALSE(view->IsAttached());
    view->release();
    Finish(controller);
}

TEST_F(ControllerViewTest, UIBuildersLiveInTheirSlots)
{
    auto controller = MakeWithGui();
    try
    {
        controller->GetUIBuilderForSlot(2);
        FAIL() << "slot 2 has no builder";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "No UI builder available for this slot idx: 2");
    }
    controller->CreateUIBuilder(2, "", nullptr);
    EXPECT_EQ(controller->GetUIBuilderForSlot(2).GetSlotIndex(), 2);
    EXPECT_THROW(controller->GetUIBuilderForSlot(0), std::runtime_error);
    EXPECT_THROW(controller->GetUIBuilderForSlot(-1), std::runtime_error);
    // No preset manager attached: the builder has none, and says so with a null.
    EXPECT_EQ(controller->GetUIBuilderForSlot(2).GetPresetManager(), nullptr);
    Finish(controller);
}

TEST_F(ControllerViewTest, ASecondRootReplacesTheFirst)
{
    auto controller = MakeWithGui();
    RunOnMessageThread([&] {
        DovivViewComp* first = controller->CreateSlotViewComp();
        juce::Component::SafePointer<juce::Component> watch(first);
        DovivViewComp* second = controller->CreateSlotViewComp();
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(controller->GetViewComp(), second);
        EXPECT_EQ(watch.getComponent(), nullptr) << "the first root must be deleted";
    });
    Finish(controller);
}

TEST_F(ControllerViewTest, TheVersionCheckComparesTheResourcesWithTheInstrument)
{
    EXPECT_EQ(BaseController::BuildVersionMismatchMessage("1.0.5.6366", "").rfind(
                  "The instrument version (1.0.5.6366) does not match its resources version ().\n\nTo resolve this "
                  "issue:\n",
                  0),
              0u);
    EXPECT_NE(BaseController::BuildVersionMismatchMessage("1", "2").find(
                  "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"),
              std::string::npos);

    auto other = MakeWithGui("instrument_version_generated=\"1.0.4.1\"");
    RunOnMessageThread([&] { EXPECT_TRUE(other->LoadGuiXml(false)); });
    EXPECT_EQ(other->GetUIBuilderForSlot(0).GetErrorText(),
              BaseController::BuildVersionMismatchMessage("1.0.5.6366", "1.0.4.1"));
    Finish(other);

    TempFolder second{"harlowe_controller_same_"};
    std::string description = SmallDescription();
    description.replace(description.find("<rootnode"), 9, "<rootnode instrument_version_generated=\"1.0.5.6366\"");
    auto same = Make(description, "Fake Host", &second);
    second.WriteText("resources/Harlowe_gui.xml", kGui);
    RunOnMessageThread([&] { EXPECT_TRUE(same->LoadGuiXml(false)); });
    EXPECT_EQ(same->GetUIBuilderForSlot(0).GetErrorText(), "");
    Finish(same);
}

TEST_F(ControllerViewTest, AGuiThatDoesNotBuildStillGivesAViewWithTheError)
{
    std::string description = SmallDescription();
    description.replace(description.find("<rootnode"), 9, "<rootnode instrument_version_generated=\"1.0.5.6366\"");
    auto controller = Make(description);
    mFolder.WriteText("resources/Harlowe_gui.xml", "<rootnode><resolutions/></rootnode>");
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsGuiLoaded());
    EXPECT_NE(controller->GetUIBuilderForSlot(0).GetErrorText().find("components"), std::string::npos);
    view->release();
    Finish(controller);
}

TEST_F(ControllerViewTest, DeferredTasksRunOnceInOrderAndAThrowingOneIsGone)
{
    LoaderLogCapture log;
    auto controller = MakeWithGui();
    std::vector<std::string> ran;
    controller->AddDeferredEditorTask([&](BaseController&) { ran.push_back("first"); });
    controller->AddDeferredEditorTask([&](BaseController&) {
        ran.push_back("throws");
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    });
    controller->AddDeferredEditorTask([&](BaseController&) { ran.push_back("third"); });

    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr) << "a failing task does not cost the host its view";
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "throws"}));
    EXPECT_EQ(controller->GetDeferredEditorTaskCount(), 1u);
    EXPECT_EQ(log.Matching("exception caught when creating view :The preset Browser Controller").size(), 1u);
    view->release();

    view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "throws", "third"}));
    EXPECT_EQ(controller->GetDeferredEditorTaskCount(), 0u);
    view->release();
    Finish(controller);
}

TEST_F(ControllerViewTest, TheRootsSignalsAndSlotsReachThroughTheView)
{
    auto controller = MakeWithGui();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    DovivViewComp* root = controller->GetViewComp();
    std::vector<std::string> seen;
    RunOnMessageThread([&] {
        root->GetRootSignals().mKeyPressedEchap.connect([&] { seen.push_back("escape"); });
        root->GetRootSignals().mSetAudioSettingsEnabled.connect([&](int on) { seen.push_back("audio " + std::to_string(on)); });
        EXPECT_TRUE(view->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(view->keyPressed(juce::KeyPress('q')));
        // Outside the stand-alone host the letters are no notes.
        EXPECT_FALSE(view->keyPressed(juce::KeyPress('a', juce::ModifierKeys(), 'a')));
        view->SetHostListener(nullptr);
        // The stand-alone host's audio settings wait for its listener.
        (*root->GetSlots().FindSlot<void()>("OpenAudioSettings"))();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"escape", "audio 1"}));
    EXPECT_EQ(view->GetPendingMessageCount(), 1u);
    view->release();
    Finish(controller);
}

TEST_F(ControllerViewTest, TheStandaloneHostsComputerKeyboardPlaysThroughTheView)
{
    auto controller = Make(SmallDescription(), "Standalone Quorvel");
    mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    bool handled = false;
    RunOnMessageThread([&] { handled = view->keyPressed(juce::KeyPress('a', juce::ModifierKeys(), 'a')); });
    // The small description has no keyboard-note parameters: the key is the keyboard's, no note.
    EXPECT_TRUE(handled);
    view->release();
    Finish(controller);
}

TEST_F(ControllerViewTest, PathCaseCheckingLastsOneGuiBuild)
{
    auto controller = MakeWithGui();
    auto* images = JuceQuorvelLib::QuorvelImageManager::Instance();
    auto* fonts = JuceQuorvelLib::AFont::Instance();
    RunOnMessageThread([&] {
        EXPECT_TRUE(controller->LoadGuiXml(true));
        EXPECT_FALSE(images->IsCaseCheckEnabled());
        EXPECT_FALSE(fonts->IsCaseCheckEnabled());
        // Left on by anyone else, it goes off with the next build, which forgets what was checked.
        images->SetCaseCheckEnabled(true);
        fonts->SetCaseCheckEnabled(true);
        images->CheckPathOnce(mFolder.Path().string());
        EXPECT_TRUE(controller->LoadGuiXml(false));
        EXPECT_FALSE(images->IsCaseCheckEnabled());
        EXPECT_FALSE(fonts->IsCaseCheckEnabled());
        EXPECT_EQ(images->GetTestedPathCount(), 0u);
    });
    Finish(controller);
}

// A host that speaks NKS: its context answers the NKS host interface.
class NksHostApplication final : public FakeHostApplication
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, ControllerConstants::GetNksHostInterfaceId().toTUID()))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        return FakeHostApplication::queryInterface(iid, obj);
    }
};

// Records when the key colours were asked for, and for which parameter.
class LightGuideController final : public BaseController
{
public:
    using BaseController::BaseController;
    void UpdateLightGuide(std::int32_t id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.emplace_back(id, std::chrono::steady_clock::now());
    }
    std::vector<std::pair<std::int32_t, std::chrono::steady_clock::time_point>> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<std::int32_t, std::chrono::steady_clock::time_point>> mCalls;
};

class NksColorTimerTest : public ControllerViewTest
{
protected:
    Steinberg::IPtr<LightGuideController> MakeLightGuideController(Steinberg::FUnknown& host)
    {
        ProcessorDescriptors::Instance()->Clear();
        mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
        mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
        Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
        auto controller = Steinberg::owned(new LightGuideController(NewInstrumentId()));
        controller->LoadDescriptionXml("Harlowe.so");
        controller->SetAccessibilityStatePath((mFolder.Path() / "AccessibilityState.txt").string());
        EXPECT_EQ(controller->initialize(&host), Steinberg::kResultOk);
        return controller;
    }
    static void Finish(Steinberg::IPtr<LightGuideController>& controller)
    {
        controller->terminate();
        controller = nullptr;
    }
};

TEST_F(NksColorTimerTest, AnNksHostGetsTheKeyColoursOnceHalfASecondAfterTheLastEditorCreation)
{
    using Clock = std::chrono::steady_clock;
    NksHostApplication host;
    auto controller = MakeLightGuideController(host);
    ASSERT_TRUE(controller->IsNksHost());
    const auto firstStart = Clock::now();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsNksHost());
    EXPECT_TRUE(controller->IsNksColorTimerRunning());
    Release(view);
    const auto secondStart = Clock::now();
    view = CreateView(*controller);
    ASSERT_NE(view, nullptr);

    const auto afterSecond = [&] {
        auto calls = controller->Calls();
        calls.erase(std::remove_if(calls.begin(), calls.end(), [&](const auto& c) { return c.second < secondStart; }),
                    calls.end());
        return calls;
    };
    const auto deadline = secondStart + std::chrono::seconds(3);
    while (afterSecond().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Long enough for a timer left over from the first creation to fire as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    RunOnMessageThread([] {});
    const auto calls = afterSecond();
    ASSERT_EQ(calls.size(), 1u) << "the second creation replaced the first timer; its own fires once";
    EXPECT_EQ(calls[0].first, -1) << "every parameter";
    // JUCE may fire a first period a little early; never right away.
    EXPECT_GE(calls[0].second - secondStart, std::chrono::milliseconds(400));
    // Only a first timer that was due before the second creation (a slow machine) fired before it.
    for (const auto& call : controller->Calls())
    {
        if (call.second < secondStart)
            EXPECT_GE(call.second - firstStart, std::chrono::milliseconds(400));
    }
    EXPECT_FALSE(controller->IsNksColorTimerRunning());
    Release(view);
    Finish(controller);
}

TEST_F(NksColorTimerTest, AHostWithoutNksGetsNoColourTimer)
{
    FakeHostApplication host;
    auto controller = MakeLightGuideController(host);
    EXPECT_FALSE(controller->IsNksHost());
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsNksHost());
    EXPECT_FALSE(controller->IsNksColorTimerRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    RunOnMessageThread([] {});
    EXPECT_TRUE(controller->Calls().empty());
    Release(view);
    Finish(controller);
}

TEST_F(ControllerViewTest, AViewTheHostStillHoldsIsDetachedWhenTheEditorGoes)
{
    auto controller = MakeWithGui();
    DovivBaseView* view = CreateView(*controller);
    ASSERT_NE(view, nullptr);
    controller->ReleaseEditor();
    EXPECT_EQ(controller->GetPlugView(), nullptr);
    EXPECT_EQ(view->GetRoot(), nullptr);
    Steinberg::ViewRect size;
    EXPECT_EQ(view->getSize(&size), Steinberg::kResultFalse);
    // The view's end no longer reaches the controller; the reference it held is the test's now.
    view->release();
    controller->release();
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
