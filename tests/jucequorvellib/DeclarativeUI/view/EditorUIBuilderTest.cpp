// The builder's run-time services on a built editor: GUI sizes, skins, the debug window's and the
// tutorial editor's listeners and the about panel.
#include "ViewFixture.h"

#include "jucequorvellib/src/DeclarativeUI/IWindowResizer.h"

#include "basictools/LogCapture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

using namespace std::chrono_literals;

const char* const kSizedGui = R"(<rootnode syntax_version="2">
<resolutions>
  <resolution name="70%" w="1000" h="700"/>
  <resolution name="90%" w="1400" h="900"/>
  <resolution name="100%" w="1800" h="1100"/>
</resolutions>
<components>
  <smartcomponent title="Panel" x="0" y="0" w="100" h="50"/>
  <smartcomponent title="Other" x="0" y="60" w="100" h="50"/>
  <smartcomponent title="AboutPanel" x="0" y="120" w="100" h="50"/>
</components>
</rootnode>)";

class SizedEditor : public ViewFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build(kSizedGui)) << builder->GetErrorText();
        MakeView();
    }
    juce::Rectangle<int> Size() const { return root->getLocalBounds(); }
};

TEST_F(SizedEditor, TheScreenChoosesTheSizeAndTheRootTakesIt)
{
    builder->SelectResolutionForScreen(1440, 877, 1.0f);
    EXPECT_EQ(builder->GetCurrentResolutionName(), "70%");
    EXPECT_EQ(Size(), juce::Rectangle<int>(0, 0, 1000, 700));
    // Scale 2: the user area is logical already; 1800 is not below 1440.
    builder->SelectResolutionForScreen(1440, 1000, 2.0f);
    EXPECT_EQ(builder->GetCurrentResolutionName(), "90%");
    EXPECT_EQ(Size(), juce::Rectangle<int>(0, 0, 1400, 900));
    EXPECT_FALSE(root->GetResizingMark());
}

// Records whether the root view was marked as resizing when the builder told it of a new size.
class MarkRecorder : public IWindowResizer
{
public:
    explicit MarkRecorder(const ViewComp& root) : mRoot(root) {}
    void OnResolutionChanged() override { mMarks.push_back(mRoot.GetResizingMark()); }

    const ViewComp& mRoot;
    std::vector<bool> mMarks;
};

TEST_F(SizedEditor, TheRootIsMarkedResizingOnlyWhileTheSizeChanges)
{
    MarkRecorder recorder(*root);
    builder->GetGuiBuild()->AddResolutionListener(&recorder);
    builder->SetResolution("90%");
    EXPECT_TRUE(builder->SelectNextResolution());
    builder->GetGuiBuild()->RemoveResolutionListener(&recorder);
    EXPECT_EQ(recorder.mMarks, (std::vector<bool>{true, true}));
    EXPECT_FALSE(root->GetResizingMark());
}

TEST_F(SizedEditor, NextAndPreviousStopAtTheEnds)
{
    builder->SetResolution("70%");
    EXPECT_FALSE(builder->SelectPreviousResolution());
    EXPECT_EQ(builder->GetCurrentResolutionName(), "70%");
    EXPECT_TRUE(builder->SelectNextResolution());
    EXPECT_TRUE(builder->SelectNextResolution());
    EXPECT_EQ(Size(), juce::Rectangle<int>(0, 0, 1800, 1100));
    EXPECT_FALSE(builder->SelectNextResolution());
    EXPECT_EQ(builder->GetCurrentResolutionName(), "100%");
    EXPECT_TRUE(builder->SelectPreviousResolution());
    EXPECT_EQ(builder->GetCurrentResolutionName(), "90%");
}

TEST_F(SizedEditor, SkinsSwitchOnlyToAnotherListedSkinAndRebuildOnce)
{
    std::map<std::string, std::string> stored;
    SShared& context = *builder->GetContext();
    context.mWriteSlotText = [&](const std::string& key, const std::string& value, bool) { stored[key] = value; };
    context.mSkins = {"Dark", "Light"};
    context.mCurrentSkin = "Dark";

    builder->SetSkin("Dark", true);
    builder->SetSkin("Purple", true);
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(view->IsRebuildPending());

    builder->SetSkin("Light", false);
    EXPECT_EQ(stored["__SKIN__"], "Light");
    EXPECT_FALSE(view->IsRebuildPending());
    builder->SetSkin("Light", true);
    EXPECT_TRUE(view->IsRebuildPending());
    Quorvel::test::PumpMessagesFor(350ms);
    EXPECT_EQ(view->mRebuilds.size(), 1u);
}

// Whether every registered widget has the listener, and its debug-inspection flag.
void ExpectListened(SShared& context, ISmartComponentListener* listener, bool listened, bool inspected)
{
    for (const auto& [name, component] : context.mComponents)
    {
        if (component == nullptr)
            continue;
        EXPECT_EQ(component->GetListeners().count(listener) != 0, listened) << name;
        EXPECT_EQ(component->mInspected, inspected) << name;
    }
}

TEST_F(SizedEditor, TogglingTheDebugWindowTwiceLeavesNoListener)
{
    builder->ToggleDebugWindow(true);
    ASSERT_NE(builder->GetDebugWindow(), nullptr);
    ISmartComponentListener* controller = builder->GetDebugListener();
    ASSERT_EQ(controller, &builder->GetDebugWindow()->GetController());
    EXPECT_TRUE(builder->GetDebugWindow()->GetFlag());
    EXPECT_EQ(builder->GetDebugWindow()->getBounds(), juce::Rectangle<int>(100, 100, 500, 680));
    ExpectListened(*builder->GetContext(), controller, true, true);

    builder->ToggleDebugWindow(true);
    EXPECT_EQ(builder->GetDebugWindow(), nullptr);
    EXPECT_EQ(builder->GetDebugListener(), nullptr);
    for (const auto& [name, component] : builder->GetContext()->mComponents)
        if (component != nullptr)
        {
            EXPECT_TRUE(component->GetListeners().empty()) << name;
            EXPECT_FALSE(component->mInspected) << name;
        }
}

TEST_F(SizedEditor, TheDebugWindowComesBackAfterARebuildWhereItWas)
{
    builder->OpenDebugWindow(false);
    builder->SetDebugWindowBounds({20, 30, 400, 500});
    RequestRebuild(*view);
    Quorvel::test::PumpMessagesFor(350ms);
    ASSERT_EQ(view->mRebuilds.size(), 1u);
    ASSERT_NE(builder->GetDebugWindow(), nullptr);
    EXPECT_EQ(builder->GetDebugWindow()->getBounds(), juce::Rectangle<int>(20, 30, 400, 500));
    EXPECT_EQ(builder->GetDebugListener(), &builder->GetDebugWindow()->GetController());
}

class RecordingTutorialListener : public ITutorialEditorListener
{
public:
    void SetBuildContext(SShared& context) override { mContext = &context; }
    SShared* mContext = nullptr;
};

TEST_F(SizedEditor, TheTutorialListenerJoinsEveryWidgetAndGetsTheContext)
{
    RecordingTutorialListener first, second;
    builder->SetTutorialEditorListener(&first);
    EXPECT_EQ(first.mContext, builder->GetContext());
    ExpectListened(*builder->GetContext(), &first, true, false);
    builder->SetTutorialEditorListener(&second);
    ExpectListened(*builder->GetContext(), &first, false, false);
    ExpectListened(*builder->GetContext(), &second, true, false);
    builder->SetTutorialEditorListener(nullptr);
    ExpectListened(*builder->GetContext(), &second, false, false);
}

TEST_F(SizedEditor, TheAboutBoxOpensTheAboutPanel)
{
    SmartComponent* panel = builder->FindComponent("AboutPanel");
    ASSERT_NE(panel, nullptr);
    panel->setVisible(false);
    builder->OpenAboutBox();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(ViewFixture, WithoutAnAboutPanelTheAboutBoxOnlyLogs)
{
    ASSERT_TRUE(Build(R"(<rootnode syntax_version="2"><components/></rootnode>)"));
    Quorvel::test::LogCapture log;
    builder->OpenAboutBox();
    EXPECT_EQ(log.Matching("No component called AboutPanel").size(), 1u);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
