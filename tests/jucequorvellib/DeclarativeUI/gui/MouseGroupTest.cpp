#include "GuiFixture.h"

#include "jucequorvellib/DeclarativeUI/core/LanguageFixture.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponentMouseGroup.h"

#include <gtest/gtest.h>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

using JuceQuorvelLib::test::CallSlot;
using JuceQuorvelLib::test::MouseAt;
using JuceQuorvelLib::test::SignalLog;
using Events = std::vector<std::string>;

// Runs the message loop until nothing is left (bounded: a lost message fails, never hangs).
void RunPendingUpdates()
{
    for (int k = 0; k < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++k)
    {
    }
}

// A group with two members; the kit's events reach the group's listener as JUCE sends them.
class MouseGroup : public testing::Test
{
protected:
    void SetUp() override
    {
        mGroup.setBounds(0, 0, 100, 40);
        mGroup.addAndMakeVisible(mLeft);
        mGroup.addAndMakeVisible(mRight);
        mLeft.setBounds(0, 0, 50, 40);
        mRight.setBounds(50, 0, 50, 40);
        for (const char* name : {"MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup"})
            mLog.Watch(mGroup, name);
    }
    void Enter(juce::Component& c) { mGroup.GetGroupListener().mouseEnter(MouseAt(c)); }
    void Exit(juce::Component& c) { mGroup.GetGroupListener().mouseExit(MouseAt(c)); }

    SmartComponentMouseGroup mGroup{"group"};
    juce::Component mLeft, mRight;
    SignalLog mLog;
};

TEST_F(MouseGroup, EnteringAndLeavingTheGroupAreToldOnceAfterTheUpdate)
{
    Enter(mLeft);
    EXPECT_TRUE(mLog.Events().empty()) << "nothing before the asynchronous update";
    RunPendingUpdates();
    EXPECT_EQ(mLog.Events(), (Events{"MouseEnterVoid", "MouseIsOverGroup(1)"}));

    mLog.Clear();
    Exit(mLeft);
    Enter(mRight);
    RunPendingUpdates();
    EXPECT_TRUE(mLog.Events().empty()) << "moving between members is no signal";

    Exit(mRight);
    RunPendingUpdates();
    EXPECT_EQ(mLog.Events(), (Events{"MouseExitVoid", "MouseIsOverGroup(0)"}));

    mLog.Clear();
    Enter(mLeft);
    Exit(mLeft);
    RunPendingUpdates();
    EXPECT_TRUE(mLog.Events().empty()) << "leaving and coming back before the update";
}

TEST_F(MouseGroup, DisablingSilencesTheSignalsButNotTheTracking)
{
    CallSlot<Signature::Int>(mGroup, "DisableMouseEvents", 5);
    Enter(mLeft);
    RunPendingUpdates();
    EXPECT_TRUE(mLog.Events().empty());
    CallSlot<Signature::Int>(mGroup, "DisableMouseEvents", 0);
    RunPendingUpdates();
    EXPECT_TRUE(mLog.Events().empty());
    Exit(mLeft);
    RunPendingUpdates();
    EXPECT_EQ(mLog.Events(), (Events{"MouseExitVoid", "MouseIsOverGroup(0)"}));

    mLog.Clear();
    CallSlot<Signature::Int>(mGroup, "DisableMouseEvents", 1);
    TestContext context;
    mGroup.InitAfterAllGUILoaded(context);
    EXPECT_EQ(mLog.Events(), (Events{"MouseIsOverGroup(0)"})) << "told once the GUI is loaded, even disabled";
}

TEST(MouseGroupWithoutSignals, HoldsNoSignalAndNoUpdateOutlivesIt)
{
    juce::Component member;
    {
        SmartComponentMouseGroup group("group");
        group.addAndMakeVisible(member);
        group.GetGroupListener().mouseEnter(MouseAt(member));
        EXPECT_EQ(group.Signals::Size(), 0u);
        group.removeChildComponent(&member);
    }
    RunPendingUpdates();
}

juce::DragAndDropTarget::SourceDetails DragAt(juce::Component& source, int x, int y)
{
    return {juce::var("anything"), &source, {x, y}};
}

TEST(DropGroup, CountsOneDragUntilAnExitAtTheOrigin)
{
    DropComponentMouseGroup drop("drop");
    juce::Component source;
    SignalLog log;
    for (const char* name : {"ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup"})
        log.Watch(drop, name);
    EXPECT_TRUE(drop.isInterestedInDragSource(DragAt(source, 1, 1)));
    drop.itemDragEnter(DragAt(source, 3, 3));
    drop.itemDragEnter(DragAt(source, 4, 4));
    drop.itemDragExit(DragAt(source, 12, 3));
    drop.itemDropped(DragAt(source, 5, 5));
    EXPECT_TRUE(drop.IsDraggedOver());
    drop.itemDragExit(DragAt(source, 0, 0));
    EXPECT_EQ(log.Events(), (Events{"ItemDragEnterVoid", "ItemDragIsOverGroup(1)", "ItemDragExitVoid",
                                    "ItemDragIsOverGroup(0)"}));
}

TEST(OverComponent, ItsOwnLookCoversItsChildren)
{
    SmartComponentOver over("over");
    over.setBounds(0, 0, 20, 20);
    over.GetBackground().SetColour(juce::Colour(0xffff0000));
    SmartComponent button("button");
    button.GetBackground().SetColour(juce::Colour(0xff0000ff));
    over.addAndMakeVisible(button);
    button.setBounds(5, 5, 10, 10);
    const juce::Image image = JuceQuorvelLib::test::PaintToImage(over);
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), 0xffff0000u);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
