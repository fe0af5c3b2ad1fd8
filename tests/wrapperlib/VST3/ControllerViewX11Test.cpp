// The editor in a real X11 window (a test display, Xvfb when none is given): a fake host frame
// with a run loop that pumps the descriptors the plug-in registers, as a Linux host's UI thread
// does.
#include "ControllerTestSupport.h"
#include "support/X11TestWindow.h"
#include "support/FakeHostFrame.h"
#include "support/ThreadNames.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"

#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/VST3/InstrumentVersion.h"
#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"
#include "wrapperlib/src/VST3/HostRunLoop.h"

#include "basictools/PathUtils.h"
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "wrapperlib/src/GUI/DovivUIBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

// A few filled panels with text: the painted editor shows more than one colour.
const char* const kGui =
    "<rootnode syntax_version=\"2\"><resolutions><r name=\"100%\" w=\"640\" h=\"400\"/></resolutions><components>"
    "<smartcomponent title=\"Title\" x=\"0\" y=\"0\" w=\"640\" h=\"100\" bg-color=\"#FF1C1E24\" text=\"Harlowe\""
    " text-color=\"#FFE8E8EC\" text-fontsize=\"40\"/>"
    "<smartcomponent title=\"Left\" x=\"20\" y=\"120\" w=\"280\" h=\"260\" bg-color=\"#FF2E3138\""
    " border-color=\"#FFE0A040\"/>"
    "<smartcomponent title=\"Right\" x=\"340\" y=\"120\" w=\"280\" h=\"260\" bg-color=\"#FF304060\"/>"
    "</components></rootnode>";

class EditorWindowTest : public ControllerTest
{
protected:
    // A description generated for this instrument version: the editor builds without the
    // version-mismatch error (and its alert window).
    static std::string CurrentDescription()
    {
        std::string description = SmallDescription();
        description.replace(description.find("<rootnode"), 9,
                            std::string("<rootnode instrument_version_generated=\"") + kInstrumentVersion + "\"");
        return description;
    }

    void SetUp() override
    {
        if (!EnsureTestDisplay())
            GTEST_SKIP() << "no X11 display and no Xvfb";
    }
};

TEST_F(EditorWindowTest, OpensPaintsResizesClosesAndReopensInAHostWindow)
{
    LoaderLogCapture log;
    auto controller = Make(CurrentDescription());
    mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
    ASSERT_TRUE(BaseControllerInitFirst::HasPrivateMessageThread());
    X11TestWindow host(800, 600);
    FakeHostFrame frame;
    DovivViewComp* root = nullptr;

    for (int round = 0; round < 3; ++round)
    {
        auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
        ASSERT_NE(view, nullptr);
        if (round == 0)
            root = controller->GetViewComp();
        EXPECT_EQ(controller->GetViewComp(), root) << "round " << round;

        // The frame comes first: from then on this thread (the host's UI thread) pumps JUCE.
        ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultTrue);
        EXPECT_FALSE(frame.mHandlers.empty());
        EXPECT_FALSE(BaseControllerInitFirst::HasPrivateMessageThread());
        EXPECT_EQ(WaitForThreadsNamed("Quorvel Message", 0), 0u);
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_EQ(HostRunLoop::GetActiveCount(), 1);

        ASSERT_EQ(view->attached(reinterpret_cast<void*>(host.GetId()), "X11EmbedWindowID"), Steinberg::kResultOk);
        frame.Pump(round == 0 ? 1000 : 300);
        EXPECT_TRUE(view->GetViewComponent().isShowing());
        EXPECT_EQ(host.CountChildren(), 1);
        int width = 0, height = 0;
        ASSERT_TRUE(host.GetChildSize(width, height));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 400);
        EXPECT_EQ(view->canResize(), Steinberg::kResultFalse);
        // What the host's window shows is the painted editor, not one flat colour.
        EXPECT_GE(host.CountColours(0, 0, 640, 400), 8);

        if (round == 0)
        {
            // The content grows: the host frame is asked to follow and the window follows it.
            root->setSize(700, 450);
            ASSERT_FALSE(frame.mResizes.empty());
            EXPECT_EQ(frame.mResizes.back().getWidth(), 700);
            EXPECT_EQ(frame.mResizes.back().getHeight(), 450);
            frame.Pump(200);
            ASSERT_TRUE(host.GetChildSize(width, height));
            EXPECT_EQ(width, 700);
            Steinberg::ViewRect size;
            view->getSize(&size);
            EXPECT_EQ(size.getHeight(), 450);
            root->setSize(640, 400);

            // A host edit on the host's UI thread is applied there at once: no hand-off.
            ASSERT_EQ(controller->setParamNormalized(0, 0.25), Steinberg::kResultOk);
            EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.25);
        }

        EXPECT_EQ(view->removed(), Steinberg::kResultOk);
        EXPECT_TRUE(frame.mHandlers.empty());
        // No host loop serves any more: the private message thread is back.
        EXPECT_TRUE(BaseControllerInitFirst::HasPrivateMessageThread());
        EXPECT_EQ(WaitForThreadsNamed("Quorvel Message", 1), 1u);
        EXPECT_EQ(HostRunLoop::GetActiveCount(), 0);
        view->setFrame(nullptr);
        view->release();
        EXPECT_EQ(controller->GetPlugView(), nullptr);
        EXPECT_EQ(host.CountChildren(), 0);
    }

    EXPECT_EQ(log.Matching("In : DovivBaseView::attached").size(), 3u);
    EXPECT_EQ(log.Matching("Out : DovivBaseView::attached").size(), 3u);
    EXPECT_LE(log.Matching("First CreateView finished").size(), 1u);
    Finish(controller);
    // The kernel keeps 15 bytes of the private thread's name.
    EXPECT_EQ(WaitForThreadsNamed("Quorvel Message", 0), 0u);
}

TEST_F(EditorWindowTest, TheHostLoopFollowsJucesDescriptors)
{
    auto controller = Make(CurrentDescription());
    mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    FakeHostFrame frame;
    view->setFrame(&frame);
    ASSERT_NE(view->GetHostRunLoop(), nullptr);
    std::vector<int> fds;
    for (const auto& entry : frame.mHandlers)
        fds.push_back(entry.second);
    std::vector<int> registered = view->GetHostRunLoop()->GetRegisteredFds();
    std::sort(fds.begin(), fds.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(fds, registered);

    // A descriptor JUCE adds later reaches the host loop too.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    bool called = false;
    juce::LinuxEventLoop::registerFdCallback(pipeFds[0], [&](int) { called = true; });
    EXPECT_NE(std::find_if(frame.mHandlers.begin(), frame.mHandlers.end(),
                           [&](const auto& entry) { return entry.second == pipeFds[0]; }),
              frame.mHandlers.end());
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    frame.Pump(50);
    EXPECT_TRUE(called);
    juce::LinuxEventLoop::unregisterFdCallback(pipeFds[0]);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    view->setFrame(nullptr);
    EXPECT_TRUE(frame.mHandlers.empty());
    EXPECT_TRUE(BaseControllerInitFirst::HasPrivateMessageThread());
    view->release();
    Finish(controller);
}

// Points the program-data folder (where the mode markers live) at a folder of the test's own.
class ScopedProgramData
{
public:
    explicit ScopedProgramData(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv(kProgramDataEnvironmentVariable))
            mOld = old;
        ::setenv(kProgramDataEnvironmentVariable, folder.c_str(), 1);
    }
    ~ScopedProgramData()
    {
        if (mOld)
            ::setenv(kProgramDataEnvironmentVariable, mOld->c_str(), 1);
        else
            ::unsetenv(kProgramDataEnvironmentVariable);
    }

private:
    std::optional<std::string> mOld;
};

TEST_F(EditorWindowTest, TheDebugShortcutsNeedTheDebugMarker)
{
    TempFolder programData{"harlowe_program_data_"};
    const ScopedProgramData scoped(programData.Path());
    // The debug window is a desktop window: a window of ours interns the window-manager atoms a
    // bare Xvfb lacks (without them JUCE's window fails with BadAtom).
    X11TestWindow atoms(1, 1);
    auto controller = Make(CurrentDescription());
    mFolder.WriteText("resources/Harlowe_gui.xml", kGui);
    auto* view = dynamic_cast<DovivBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    const juce::KeyPress debugWindow('D', juce::ModifierKeys::shiftModifier, 'D');
    const juce::KeyPress rebuild('R', juce::ModifierKeys::shiftModifier, 'R');
    DovivUIBuilder& builder = controller->GetUIBuilderForSlot(0);
    DovivViewComp* const firstRoot = controller->GetViewComp();
    auto& base = dynamic_cast<JuceQuorvelLib::DeclarativeUI::BaseView&>(view->GetViewComponent());

    RunOnMessageThread([&] {
        EXPECT_FALSE(view->keyPressed(debugWindow));
        EXPECT_FALSE(view->keyPressed(rebuild));
        EXPECT_EQ(builder.GetDebugWindow(), nullptr);
        EXPECT_FALSE(base.IsRebuildPending());
    });

    programData.WriteText("Quorvel/debugmode.txt", "");
    int willRebuild = 0;
    RunOnMessageThread([&] {
        EXPECT_TRUE(view->keyPressed(debugWindow));
        EXPECT_NE(builder.GetDebugWindow(), nullptr);
        EXPECT_TRUE(view->keyPressed(debugWindow)) << "the same keys close it";
        EXPECT_EQ(builder.GetDebugWindow(), nullptr);

        firstRoot->GetGuiWillRebuildSignal().connect([&] { ++willRebuild; });
        EXPECT_TRUE(view->keyPressed(rebuild));
        EXPECT_TRUE(base.IsRebuildPending());
    });
    EXPECT_EQ(willRebuild, 1);
    // The delayed rebuild builds a new root into the open view.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    DovivViewComp* root = firstRoot;
    while (root == firstRoot && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RunOnMessageThread([&] { root = controller->GetViewComp(); });
    }
    EXPECT_NE(root, firstRoot);
    RunOnMessageThread([&] { EXPECT_EQ(view->GetRoot(), controller->GetViewComp()); });
    view->release();
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
