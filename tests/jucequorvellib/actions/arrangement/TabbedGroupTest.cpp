#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/TabbedGroup.h"

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class TabbedGroupTest : public ArrangementTest
{
protected:
    TabbedGroupTest()
    {
        for (const char* name : {"b0", "b1", "b2", "b3"})
            mButtons.push_back(Add<ButtonBase>(name));
        for (const char* name : {"p0", "p1", "p2", "p3", "shared", "off"})
            Add(name);
        mContext.AddParam(7, "Tab", 0.0F, 4);
    }

    std::unique_ptr<TabbedGroup> Build(const std::string& xml)
    {
        auto group = MakeTabbedGroup<TabbedGroup>(xml, "tabs");
        Record(*group);
        return group;
    }

    void Record(TabbedGroup& group)
    {
        group.SwitchVisible.connect([this](int i) { mSignals.push_back("SwitchVisible(" + std::to_string(i) + ")"); });
        group.SwitchVisibleByClick.connect(
            [this](int i) { mSignals.push_back("SwitchVisibleByClick(" + std::to_string(i) + ")"); });
        group.ChangeFinishedForComponent.connect(
            [this](int i) { mSignals.push_back("ChangeFinishedForComponent(" + std::to_string(i) + ")"); });
        group.ChangeFinished.connect([this] { mSignals.push_back("ChangeFinished"); });
    }

    // "1" for a button on, "0" off; then "o"/"c" for each page open or closed.
    std::string State(std::initializer_list<const char*> pages = {"p0", "p1", "p2", "p3"}) const
    {
        std::string text;
        for (const ButtonBase* button : mButtons)
            text += button->GetToggleState() ? '1' : '0';
        text += ' ';
        for (const char* page : pages)
            text += mContext.widgets.at(page)->GetRequestedVisible() ? 'o' : 'c';
        return text;
    }

    void Click(TabbedGroup& group, int button, bool toggleTo)
    {
        mButtons[static_cast<std::size_t>(button)]->SetToggleState(toggleTo);
        group.onSmartComponentClicked(mButtons[static_cast<std::size_t>(button)], ClickOn(mButtons[0]));
    }

    static std::string FourTabs(const std::string& attributes, const std::string& selection)
    {
        return "<tabbed_group " + attributes + R"(>
                  <controller control="b0" component="p0"/>
                  <controller control="b1" component="p1,shared"/>
                  <controller control="b2" component="p2,shared"/>
                  <controller control="b3" component="p3"/>)" +
               selection + "</tabbed_group>";
    }

    std::vector<ButtonBase*> mButtons;
};

TEST_F(TabbedGroupTest, SelectingATabSwitchesButtonsAndPagesAndAnnouncesIt)
{
    auto group = Build(FourTabs("", ""));
    EXPECT_EQ(State(), "1000 occc");
    mSignals.clear();

    CallSlot<void(int)>(*group, "SetActive", 2);
    EXPECT_EQ(State(), "0010 ccoc");
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisible(2)", "ChangeFinishedForComponent(2)", "ChangeFinished"}));

    // A page of two tabs stays open between them.
    CallSlot<void()>(*group, "SetActivePage_1");
    EXPECT_TRUE(mContext.widgets.at("shared")->GetRequestedVisible());
    CallSlot<void()>(*group, "SetActivePage_b3");
    EXPECT_EQ(State({"p3", "shared"}), "0001 oc");
}

TEST_F(TabbedGroupTest, AClickSelectsTheClickedTabAndSaysItCameFromAClick)
{
    auto group = Build(FourTabs("", ""));
    mSignals.clear();
    Click(*group, 1, true);
    EXPECT_EQ(State(), "0100 cocc");
    EXPECT_EQ(mSignals.front(), "SwitchVisibleByClick(1)");
}

TEST_F(TabbedGroupTest, AClickThatTurnsAButtonOffSelectsTheAllOffTab)
{
    auto group = Build(FourTabs(R"(all-off-idx="2")", ""));
    Click(*group, 0, false);
    EXPECT_EQ(State(), "0010 ccoc");

    auto plain = Build(FourTabs("", ""));
    CallSlot<void(int)>(*plain, "SetActive", 3);
    Click(*plain, 1, false);
    EXPECT_EQ(State(), "0100 cocc");
}

TEST_F(TabbedGroupTest, SetPreviousReturnsOnceToTheTabThatWasOn)
{
    auto group = Build(FourTabs("", R"(<default idx="1"/>)"));
    CallSlot<void(int)>(*group, "SetActive", 3);
    CallSlot<void()>(*group, "SetPrevious");
    EXPECT_EQ(State(), "0100 cocc");
    mSignals.clear();
    CallSlot<void()>(*group, "SetPrevious");
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(TabbedGroupTest, ASingleTabSwitchesOnAndOffWithItsOffComponent)
{
    auto group = Build(R"(<tabbed_group><controller control="b0" component="p0" component_off="off"/></tabbed_group>)");
    mSignals.clear();
    group->SelectTab(0, false);
    EXPECT_EQ(State({"p0", "off"}), "0000 co");
    group->SelectTab(5, false);
    EXPECT_EQ(State({"p0", "off"}), "1000 oc");
    EXPECT_EQ(mSignals, (std::vector<std::string>{"ChangeFinished", "ChangeFinished"}));
}

TEST_F(TabbedGroupTest, CloseInsteadOfOpenInvertsThePages)
{
    auto group = Build(FourTabs(R"(close-instead-of-open="1")", ""));
    CallSlot<void(int)>(*group, "SetActive", 3);
    EXPECT_EQ(State(), "0001 oooc");
}

TEST_F(TabbedGroupTest, HoveringSelectsWhenAskedAndClicksThenDoNothingMore)
{
    auto group = Build(FourTabs(R"(select-on-mouse-entry="true")", ""));
    group->onSmartComponentMouseEnter(mButtons[2], ClickOn(mButtons[2]));
    EXPECT_EQ(State(), "0010 ccoc");
    Click(*group, 3, true);
    EXPECT_EQ(State(), "0011 ccoc");
}

// After creation a slot never throws: a bad index is logged and nothing changes.
TEST_F(TabbedGroupTest, InvalidIndicesAtRunTimeAreLoggedAndChangeNothing)
{
    auto group = Build(FourTabs("", ""));
    mSignals.clear();
    CallSlot<void(int)>(*group, "SetActive", 9);
    CallSlot<void(int)>(*group, "HidePage", -1);
    EXPECT_EQ(State(), "1000 occc");
    EXPECT_TRUE(mSignals.empty());
    EXPECT_EQ(mLog.Count("gui", "Idx 9 not valid for tabbed button group tabs"), 1U);
    EXPECT_EQ(mLog.Count("gui", "[HidePage] Inavlid index for TabbedGroup::HidePage"), 1U);
}

TEST_F(TabbedGroupTest, ShowAndHidePageLeaveTheSelectionAlone)
{
    auto group = Build(FourTabs("", ""));
    CallSlot<void(int)>(*group, "HidePage", 0);
    EXPECT_FALSE(mButtons[0]->GetRequestedVisible());
    EXPECT_EQ(State(), "1000 cccc");
    CallSlot<void(int)>(*group, "ShowPage", 2);
    EXPECT_EQ(State(), "1000 ccoc");
    CallSlot<void()>(*group, "AllVisible");
    EXPECT_EQ(State(), "1000 oooo");
}

TEST_F(TabbedGroupTest, ADestroyedWidgetEmptiesTheGroup)
{
    auto group = Build(FourTabs("", ""));
    auto* page = mContext.widgets.at("p2");
    std::erase_if(mOwned, [page](const auto& owned) { return owned.get() == page; });
    EXPECT_TRUE(group->GetTabs().empty());
    CallSlot<void(int)>(*group, "SetActive", 1);
    EXPECT_EQ(State({"p0", "p1"}), "1000 oc");
}

class TabbedGroupControlledTest : public TabbedGroupTest
{
protected:
    std::unique_ptr<TabbedGroup> BuildBound(const std::string& attributes = "")
    {
        return Build(FourTabs(attributes, R"(<default param="Tab"/>)"));
    }
    void Automate(TabbedGroup& group, float value)
    {
        mContext.parameters.params[7].value = value;
        dynamic_cast<TabbedGroupControlled&>(group).OnParamChanged(7);
    }
};

TEST_F(TabbedGroupControlledTest, TheParameterValueSelectsTheTruncatedTab)
{
    auto group = BuildBound();
    ASSERT_NE(dynamic_cast<TabbedGroupControlled*>(group.get()), nullptr);
    Automate(*group, 0.5F);
    EXPECT_EQ(State(), "0010 ccoc");
    Automate(*group, 0.999F);
    EXPECT_EQ(State(), "0001 ccco");
    Automate(*group, 1.0F);
    EXPECT_EQ(State(), "0001 ccco");
}

TEST_F(TabbedGroupControlledTest, AClickWritesTheTabAsOneGestureAndSelectionSlotsFollowTheParameter)
{
    auto group = BuildBound();
    Automate(*group, 1.0F / 3.0F);
    mContext.parameters.writes.clear();
    Click(*group, 2, true);
    EXPECT_EQ(mContext.parameters.writes, (std::vector<std::string>{"Tab = 0.666667 notify"}));
    EXPECT_EQ(State(), "0010 ccoc");

    CallSlot<void(int)>(*group, "SetActive", 3);
    EXPECT_EQ(State(), "0010 ccoc");
}

TEST_F(TabbedGroupControlledTest, ActivateParameterWritesOnlyAChange)
{
    auto group = BuildBound();
    mContext.parameters.writes.clear();
    CallSlot<void(int)>(*group, "ActivateParameter", 0);
    EXPECT_TRUE(mContext.parameters.writes.empty());
    CallSlot<void(int)>(*group, "ActivateParameter", 3);
    EXPECT_EQ(mContext.parameters.writes, (std::vector<std::string>{"Tab = 1 notify"}));
    EXPECT_EQ(State(), "0001 ccco");
    // An index outside the items would write a value outside [0, 1].
    CallSlot<void(int)>(*group, "ActivateParameter", 4);
    EXPECT_EQ(mContext.parameters.writes.size(), 1U);
    CallSlot<void()>(*group, "ActivateParameterIdx_1");
    EXPECT_EQ(mContext.parameters.writes.back(), "Tab = 0.333333 notify");
}

TEST_F(TabbedGroupControlledTest, NoChangeAfterInitStopsAutomationButNotClicks)
{
    auto group = BuildBound(R"(no-change-after-init="true")");
    mSignals.clear();
    group->onAllGUILoaded();
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisible(0)"}));
    Automate(*group, 0.5F);
    EXPECT_EQ(State(), "1000 occc");
    Click(*group, 3, true);
    EXPECT_EQ(State(), "0001 ccco");
    EXPECT_EQ(mContext.parameters.writes.back(), "Tab = 1 notify");
}

TEST_F(TabbedGroupControlledTest, TheStrictCheckComparesTabsAndItems)
{
    auto group = BuildBound();
    EXPECT_NO_THROW(group->CheckConsistency());
    mContext.AddParam(8, "Three", 0.0F, 3);
    auto three = Build(FourTabs("", R"(<default param="Three"/>)"));
    EXPECT_EQ(ThrownMessage([&] { three->CheckConsistency(); }),
              "There is not as many parameter id as buttons in the tabbed group 'tabs'. comp: 4 param: 3");
}

class TabbedGroupCreationTest : public TabbedGroupTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(TabbedGroupCreationTest, RefusesTheDescription)
{
    mContext.AddParam(9, "Free", 0.0F, 0);
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TabbedGroupCreationTest,
    testing::Values(
        DescriptionError{"ExclusiveAttributes", R"(<tabbed_group bring-to-front="1" close-instead-of-open="1"/>)",
                         "Attributes bring-to-front and close-instead-of-open are exclusives"},
        DescriptionError{"ControlNotAButton", R"(<tabbed_group><controller control="p0"/></tabbed_group>)",
                         "Controller (p0) on group tabs should be a ButtonBase object (button, ibutton)"},
        DescriptionError{"UnknownPage", R"(<tabbed_group><controller component="p0,nope"/></tabbed_group>)",
                         "[tabs] Mandatory component nope not found."},
        DescriptionError{"UnknownButton", R"(<tabbed_group><controller control="nope" component="p0"/></tabbed_group>)",
                         "Widget (nope) not found on node controller"},
        DescriptionError{"UnknownOffComponent",
                         R"(<tabbed_group><controller component="p0" component_off="nope"/></tabbed_group>)",
                         "Widget (nope) not found on node controller"},
        DescriptionError{"UnknownDefaultComponent",
                         R"(<tabbed_group><controller component="p0"/><default component="nope"/></tabbed_group>)",
                         "Widget (nope) not found on node default"},
        DescriptionError{"ConnectionAfterOffComponent",
                         R"(<tabbed_group><controller component="p0" component_off="off"/><controller component="p1"/></tabbed_group>)",
                         "Cannot add another connection when using a tabbed group controlled by one toggle for "
                         "component tabs"},
        DescriptionError{"DefaultWithoutIndex",
                         R"(<tabbed_group><controller component="p0"/><controller component="p1"/><default/></tabbed_group>)",
                         "Idx -1 not valid for tabbed button group tabs"},
        DescriptionError{"ParameterWithoutItems",
                         R"(<tabbed_group><controller component="p0"/><default param="Free"/></tabbed_group>)",
                         "[TabbedGroup] The parameter of tabbed group 'tabs' has no items"},
        DescriptionError{"MalformedStrictBoolean", R"(<tabbed_group set-active-on-show="yes"/>)",
                         "Invalid argument for attribute set-active-on-show in node tabs: required one of 0, false, 1, "
                         "true instead of : yes"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
