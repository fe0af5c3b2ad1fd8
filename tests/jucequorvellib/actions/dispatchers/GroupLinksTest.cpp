#include "jucequorvellib/src/actions/GroupDispatcher.h"
#include "jucequorvellib/src/actions/ViewLinkedGroup.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;

// Three controls with group parameters G0..G2 (ids 1..3, five items); control k has the members
// Knob<k> and Label<k>.
class GroupDispatcherTest : public testing::Test
{
protected:
    GroupDispatcherTest()
    {
        for (int k = 0; k < 3; ++k) {
            mContext.AddParam(1 + static_cast<std::uint32_t>(k), "G" + std::to_string(k), 0.0F, 5);
            for (const char* kind : {"Knob", "Label"}) {
                mMembers.push_back(std::make_unique<SmartComponent>(kind + std::to_string(k)));
                mContext.widgets[kind + std::to_string(k)] = mMembers.back().get();
            }
        }
    }

    std::unique_ptr<GroupDispatcher> Build()
    {
        mDocument = ParseFixture(R"(<group_dispatcher>
            <node name="Control0" param="G0"><component name="Knob0"/><component name="Label0"/></node>
            <node name="Control1" param="G1"><component name="Knob1"/><component name="Label1"/></node>
            <node name="Control2" param="G2"><component name="Knob2"/><component name="Label2"/></node>
            </group_dispatcher>)");
        auto dispatcher = GroupDispatcher::Create(mDocument->Root(), "Groups", mContext, mContext);
        dispatcher->FindSignal<void(int, int)>("GroupChanged")->connect([this](int entry, int group) {
            mSignals.push_back("Changed " + std::to_string(entry) + " " + std::to_string(group));
        });
        for (const char* name : {"GroupIsEmpty", "GroupIsNonEmpty", "SelectGroup"})
            dispatcher->FindSignal<void(int)>(name)->connect(
                [this, name](int group) { mSignals.push_back(std::string(name) + " " + std::to_string(group)); });
        return dispatcher;
    }

    void SetGroup(std::uint32_t id, int group) { mContext.parameters.params[id].value = (static_cast<float>(group) + 0.5F) / 5.0F; }
    SmartComponent& Member(const std::string& name) { return *mContext.widgets.at(name); }
    juce::Colour BorderColour(const std::string& name) { return Member(name).GetMainDrawable().GetBorder().GetColour(); }
    float Dash(const std::string& name) { return Member(name).GetMainDrawable().GetBorder().GetDashLength(); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<SmartComponent>> mMembers;
    Texts mSignals;
};

TEST_F(GroupDispatcherTest, ClickingInEditModeTogglesTheControlInTheCurrentGroup)
{
    auto dispatcher = Build();
    (*dispatcher->FindSlot<void(int)>("EditModeChanged"))(1);
    (*dispatcher->FindSlot<void(int)>("CurrentGroupNumberChanged"))(3);
    EXPECT_TRUE(Member("Knob1").isEnabled());
    mSignals.clear();
    dispatcher->onSmartComponentClicked(&Member("Label1"), ClickOn(Member("Label1")));
    EXPECT_EQ(mContext.parameters.writes, (Texts{"G1 = 0.75 notify"}));
    EXPECT_EQ(BorderColour("Knob1"), juce::Colour(0xFF46C6F5u));
    EXPECT_LE(Dash("Knob1"), 0.0F); // solid
    EXPECT_EQ(mSignals, (Texts{"Changed 1 3", "GroupIsEmpty 1", "GroupIsEmpty 2", "GroupIsNonEmpty 3", "GroupIsEmpty 4"}));
    dispatcher->onSmartComponentClicked(&Member("Knob1"), ClickOn(Member("Knob1")));
    EXPECT_EQ(mContext.parameters.params[2].value, 0.0F);
    EXPECT_EQ(BorderColour("Label1"), juce::Colour(0xFFFFFFFFu)); // white while editing
    EXPECT_EQ(Dash("Label1"), 2.0F);
}

TEST_F(GroupDispatcherTest, LeavingEditModeDisablesTheMembersAndGreysTheUngrouped)
{
    auto dispatcher = Build();
    SetGroup(1, 2);
    (*dispatcher->FindSlot<void(int)>("EditModeChanged"))(0);
    EXPECT_FALSE(Member("Knob0").isEnabled());
    EXPECT_EQ(BorderColour("Knob0"), juce::Colour(0xFFEC9CF9u));
    EXPECT_EQ(BorderColour("Knob1"), juce::Colour(0xFF5E5E62u));
    EXPECT_EQ(Dash("Label1"), 2.0F);
    bool self = true;
    bool children = false;
    Member("Knob1").getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self); // clicks pass through to the member's children
    EXPECT_TRUE(children);
}

TEST_F(GroupDispatcherTest, ClearingAGroupEmptiesItAndSelectsNone)
{
    auto dispatcher = Build();
    SetGroup(1, 2);
    SetGroup(3, 2);
    SetGroup(2, 1);
    mSignals.clear();
    (*dispatcher->FindSlot<void(int)>("ClearGroupInt"))(2);
    EXPECT_EQ(mContext.parameters.params[1].value, 0.0F);
    EXPECT_EQ(mContext.parameters.params[3].value, 0.0F);
    EXPECT_NE(mContext.parameters.params[2].value, 0.0F);
    EXPECT_EQ(std::vector<std::string>(mSignals.end() - 2, mSignals.end()), (Texts{"GroupIsEmpty 2", "SelectGroup 0"}));
}

TEST_F(GroupDispatcherTest, EmptinessIsReportedForEveryGroupInOrderAndRefreshReportsOneEntry)
{
    auto dispatcher = Build();
    (*dispatcher->FindSlot<void()>("RefreshEmptyness"))();
    EXPECT_EQ(mSignals, (Texts{"GroupIsEmpty 1", "GroupIsEmpty 2", "GroupIsEmpty 3", "GroupIsEmpty 4"}));
    mSignals.clear();
    SetGroup(3, 4);
    (*dispatcher->FindSlot<void(int)>("RefreshGroup"))(2);
    (*dispatcher->FindSlot<void(int)>("RefreshGroup"))(3); // past the entries
    EXPECT_EQ(mSignals, (Texts{"Changed 2 4"}));
}

TEST_F(GroupDispatcherTest, StepAboveTheGroupsIsIgnored)
{
    mContext.parameters.params[1].items = 8;
    auto dispatcher = Build();
    mContext.parameters.params[1].value = 7.5F / 8.0F;
    dispatcher->OnParamChanged(1);
    EXPECT_TRUE(mSignals.empty());
    (*dispatcher->FindSlot<void()>("RefreshEmptyness"))();
    EXPECT_EQ(mSignals, (Texts{"GroupIsEmpty 1", "GroupIsEmpty 2", "GroupIsEmpty 3", "GroupIsEmpty 4"}));
}

TEST_F(GroupDispatcherTest, UnknownParameterOrMemberIsRefused)
{
    mDocument = ParseFixture(R"(<group_dispatcher><node name="Lost" param="G9"/></group_dispatcher>)");
    EXPECT_EQ(ThrownMessage([&] { GroupDispatcher::Create(mDocument->Root(), "Groups", mContext, mContext); }),
              "[Group Dispatcher] Groups : The node Lost does not have a parameter ");
    mDocument = ParseFixture(R"(<group_dispatcher><node name="C" param="G0"><component name="Knob9"/></node></group_dispatcher>)");
    EXPECT_EQ(ThrownMessage([&] { GroupDispatcher::Create(mDocument->Root(), "Groups", mContext, mContext); }),
              "[Group Dispatcher] Groups : Child component Knob9 of node C does not exist.");
}

// Linked parameters A, B, C (ids 1..3).
class ViewLinkedGroupTest : public testing::Test
{
protected:
    ViewLinkedGroupTest()
    {
        mContext.AddParam(1, "A", 0.2F);
        mContext.AddParam(2, "B", 0.9F);
        mContext.AddParam(3, "C", 0.4F);
    }

    std::unique_ptr<ViewLinkedGroup> Build(const std::string& attributes)
    {
        mDocument = ParseFixture("<view_linked_group " + attributes +
                                 R"(><multiple_params param="A"/><multiple_params param="B"/><multiple_params param="C"/></view_linked_group>)");
        auto link = ViewLinkedGroup::Create(mDocument->Root(), "Linked", mContext);
        link->SetModifierSource([this] { return mModifiers; });
        auto& group = *link->FindSlot<void(int, int)>("ChangeGroupValue");
        group(0, 2);
        group(1, 2);
        group(7, 2); // past the links: ignored
        return link;
    }

    void Move(ViewLinkedGroup& link, std::uint32_t id, float value)
    {
        mContext.parameters.params[id].value = value;
        link.OnParamChanged(id);
    }
    float ValueOf(std::uint32_t id) { return mContext.parameters.params[id].value; }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    juce::ModifierKeys mModifiers;
};

TEST_F(ViewLinkedGroupTest, OffsetModeKeepsTheDistancePastEitherEnd)
{
    auto link = Build(R"(mode="offset")");
    Move(*link, 1, 0.5F);
    EXPECT_EQ(ValueOf(2), 1.0F);
    EXPECT_EQ(ValueOf(3), 0.4F); // not in the group
    Move(*link, 1, 0.2F);
    EXPECT_FLOAT_EQ(ValueOf(2), 0.9F);
}

TEST_F(ViewLinkedGroupTest, CopyModeGivesTheValueToTheGroup)
{
    auto link = Build("");
    Move(*link, 2, 0.0F);
    EXPECT_EQ(ValueOf(1), 0.0F);
    EXPECT_EQ(ValueOf(3), 0.4F);
}

TEST_F(ViewLinkedGroupTest, HeldKeyOrSlotSuspendsTheLink)
{
    auto link = Build(R"(suspend-link="shift")");
    mModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    Move(*link, 1, 0.7F);
    EXPECT_EQ(ValueOf(2), 0.9F);
    mModifiers = juce::ModifierKeys();
    (*link->FindSlot<void(int)>("SuspendLinks"))(1);
    Move(*link, 1, 0.6F);
    EXPECT_EQ(ValueOf(2), 0.9F);
    (*link->FindSlot<void(int)>("SuspendLinks"))(0);
    Move(*link, 1, 0.5F);
    EXPECT_EQ(ValueOf(2), 0.5F);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
