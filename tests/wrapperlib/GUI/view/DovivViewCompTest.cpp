// The editor's root component: its named signals and slots, the arrow keys, the size logic and
// the size timer of an attached view.
#include "ViewTestSupport.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/GUI/view/IEditorView.h"

#include <gtest/gtest.h>

namespace Quorvel::WrapperLib::guitest {
namespace {

// Records what the root asks of its view.
class FakeEditorView : public IEditorView
{
public:
    juce::Component& GetViewComponent() override { return mComponent; }
    void OpenAbout() override { mCalls.push_back("about"); }
    void OpenAudioSettings() override { mCalls.push_back("audio settings"); }
    bool HandleKeyPress(const juce::KeyPress& key) override
    {
        mCalls.push_back("key " + key.getTextDescription().toStdString());
        return true;
    }
    void SelectResolution(bool next) override { mCalls.push_back(next ? "zoom in" : "zoom out"); }
    void Automap() override { mCalls.push_back("automap"); }
    bool IsNksHost() const override { return mNks; }
    int GetHostApplication() const override { return 0; }
    void FitToContent(int width, int height) override
    {
        mCalls.push_back("fit " + std::to_string(width) + "x" + std::to_string(height));
    }
    void RefreshChildren() override { mCalls.push_back("refresh"); }
    bool TakeRepaintRequest() override { return false; }

    juce::Component mComponent;
    std::vector<std::string> mCalls;
    bool mNks = false;
};

struct NamedEntry
{
    const char* mName;
    SignalType mType;
};

TEST(RootComponent, RegistersItsSignalsAndSlotsByName)
{
    DovivViewComp root;
    EXPECT_EQ(root.getName(), "DOVIV_VIEW_COMP");
    const NamedEntry signals[] = {{"CurrentGuiVariation", e_void_string}, {"CurrentGuiBuildInvalid", e_void_void},
                                  {"CurrentSlotEdited", e_void_int},       {"SlotLoaded", e_void_void},
                                  {"KeyPressedEchap", e_void_void},        {"SetAudioSettingsEnabled", e_void_int},
                                  {"GuiLoaded", e_void_void},              {"CanOptimizeSize", e_void_int},
                                  {"BaseViewLoaded", e_void_void},         {"UpOrDownArrowKeyPressed", e_void_int},
                                  {"LeftOrRightArrowKeyPressed", e_void_int},
                                  // The root view's own.
                                  {"GuiWillRebuild", e_void_void}};
    EXPECT_EQ(root.GetSignals().Size(), std::size(signals));
    for (const auto& entry : signals)
        EXPECT_EQ(root.GetSignals().GetSignalType(entry.mName), entry.mType) << entry.mName;
    const char* slots[] = {"OpenAudioSettings", "OpenAbout", "OptimizeSize", "Automap",
                           "FocusSearchBar",    "ZoomIn",    "ZoomOut"};
    // Plus the root view's "SetOpenGLRendering".
    EXPECT_EQ(root.GetSlots().Size(), std::size(slots) + 1);
    EXPECT_EQ(root.GetSlots().GetSlotType("SetOpenGLRendering"), e_void_int);
    for (const char* name : slots)
    {
        EXPECT_EQ(root.GetSlots().GetSlotType(name), e_void_void) << name;
        // Without a view every slot does nothing (and throws nothing).
        (*root.GetSlots().FindSlot<void()>(name))();
    }
}

TEST(RootComponent, SlotsWorkThroughTheAttachedView)
{
    DovivViewComp root;
    FakeEditorView view;
    root.AttachToView(&view);
    for (const char* name : {"OpenAudioSettings", "OpenAbout", "Automap", "FocusSearchBar", "ZoomIn", "ZoomOut"})
        (*root.GetSlots().FindSlot<void()>(name))();
    EXPECT_EQ(view.mCalls, (std::vector<std::string>{"audio settings", "about", "automap", "key ctrl + F", "zoom in",
                                                     "zoom out"}));
    root.AttachToView(nullptr);
}

TEST(RootComponent, ArrowKeysBecomeSignalsAndOtherKeysPassOn)
{
    DovivViewComp root;
    std::vector<std::string> seen;
    root.GetRootSignals().mUpOrDownArrowKeyPressed.connect([&](int up) { seen.push_back("vertical " + std::to_string(up)); });
    root.GetRootSignals().mLeftOrRightArrowKeyPressed.connect(
        [&](int right) { seen.push_back("horizontal " + std::to_string(right)); });
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_FALSE(root.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(seen, (std::vector<std::string>{"vertical 1", "vertical 0", "horizontal 0", "horizontal 1"}));
}

TEST(RootComponent, SplashImageNamesTheVariationsPicture)
{
    DovivViewComp root;
    std::vector<std::string> seen;
    root.GetRootSignals().mCurrentGuiVariation.connect([&](const std::string& path) { seen.push_back(path); });
    root.SetSplashImage("Suitcase");
    root.SetSplashImage("");
    EXPECT_EQ(seen, (std::vector<std::string>{"images/instrument_splash/Suitcase.jpg", ""}));
}

TEST(RootComponent, CanOptimizeSizeIsSentOnlyWhenItChanges)
{
    DovivViewComp root;
    std::vector<int> seen;
    root.GetRootSignals().mCanOptimizeSize.connect([&](int can) { seen.push_back(can); });
    root.setSize(1000, 600);
    root.SetRequestedHeight(760);
    // Without a display the room is unbounded: only the requested height limits.
    EXPECT_EQ(root.AvailableHeight(), INT_MAX);
    root.UpdateSize();
    root.UpdateSize();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    (*root.GetSlots().FindSlot<void()>("OptimizeSize"))();
    EXPECT_EQ(root.getHeight(), 760);
    // The next poll sees that nothing larger fits any more.
    root.UpdateSize();
    root.UpdateSize();
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_FALSE(root.GetOptimizeOnNextUpdate());
}

TEST(RootComponent, AnAttachedViewGetsTheSizeTimerAndFollowsTheContent)
{
    DovivViewComp root;
    int loaded = 0;
    root.GetRootSignals().mBaseViewLoaded.connect([&] { ++loaded; });
    FakeEditorView view;
    root.AttachToView(&view);
    EXPECT_TRUE(root.IsSizeTimerRunning(0));
    EXPECT_EQ(loaded, 1);
    root.setSize(640, 480);
    EXPECT_EQ(view.mCalls.back(), "fit 640x480");
    EXPECT_EQ(root.GetReferenceWidth(), 640);

    // In an NKS host the polling starts after a one-second pause.
    FakeEditorView nks;
    nks.mNks = true;
    root.AttachToView(&nks);
    EXPECT_FALSE(root.IsSizeTimerRunning(0));
    EXPECT_TRUE(root.IsSizeTimerRunning(1));
    EXPECT_EQ(loaded, 2);

    root.AttachToView(nullptr);
    EXPECT_FALSE(root.HasSizeTimer());
    EXPECT_EQ(loaded, 2);
}

} // namespace
} // namespace Quorvel::WrapperLib::guitest
