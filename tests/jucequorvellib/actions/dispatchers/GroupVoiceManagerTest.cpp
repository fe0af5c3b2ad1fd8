#include "jucequorvellib/src/actions/GroupSettingsCopier.h"
#include "jucequorvellib/src/actions/GroupVoiceManager.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/Combobox.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;
using ActionLogic::GroupMenuItem;

// Records the preset manager's calls in their order.
class RecordingCopier final : public GroupSettingsCopier
{
public:
    int GetCurrentSlot() const override { return 1; }
    void SetPresetLoading(bool loading, int slot) override
    {
        calls.push_back("loading " + std::to_string(loading) + " slot " + std::to_string(slot));
    }
    void SetChangeKind() override { calls.push_back("change kind"); }
    bool CopyGroupSettings(int source, int destination, int slot) override
    {
        calls.push_back("copy " + std::to_string(source) + "->" + std::to_string(destination) + " slot " +
                        std::to_string(slot));
        return true;
    }

    Texts calls;
};

// Three voices, each with a group combo box (parameters 10..12, three items) and an edit
// button; the edited group is parameter 20.
class GroupVoiceManagerTest : public testing::Test
{
protected:
    GroupVoiceManagerTest()
    {
        mContext.AddParam(20, "EditedGroup", 0.0F, 3);
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            mContext.AddParam(10 + i, "Group" + n, 0.0F, 3);
            mCombos.push_back(std::make_unique<Combobox>("Combo" + n, &mContext.generator,
                                                         std::vector<std::uint32_t>{static_cast<std::uint32_t>(10 + i)}));
            mCombos.back()->SetDisplayTable({0, 1, 2, 3});
            mButtons.push_back(std::make_unique<Button>("Edit" + n));
            mContext.widgets["Combo" + n] = mCombos.back().get();
            mContext.widgets["Edit" + n] = mButtons.back().get();
        }
    }

    std::unique_ptr<GroupVoiceManager> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        auto manager = GroupVoiceManager::Create(mDocument->Root(), "Voices", &mCopier, mContext, mContext);
        manager->FindSignal<void(int)>("CurrentEditedGroupChanged")->connect([this](int group) { mEmitted.push_back(group); });
        manager->SetMenuPresenter([this](const std::vector<GroupMenuItem>& items, Combobox& combobox,
                                         std::function<void(int)> chosen) {
            mMenuItems = items;
            mMenuAt = combobox.GetComponentName();
            mAnswer = std::move(chosen);
        });
        return manager;
    }

    std::unique_ptr<GroupVoiceManager> BuildThree()
    {
        return Build(R"(<groupvoicemanager nb-voices="N" param="EditedGroup">
            <for src="i" in="0,1,2"><children group_component="Combo${i}" edit_component="Edit${i}"/></for>
            </groupvoicemanager>)");
    }

    void ShowGroups(std::initializer_list<int> groups)
    {
        int i = 0;
        for (int group : groups)
            mCombos[static_cast<std::size_t>(i++)]->SetDisplayIndex(group);
    }

    std::vector<bool> EditStates() const
    {
        std::vector<bool> states;
        for (const auto& button : mButtons)
            states.push_back(button->GetToggleState());
        return states;
    }

    ActionTestContext mContext;
    RecordingCopier mCopier;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<Combobox>> mCombos;
    std::vector<std::unique_ptr<Button>> mButtons;
    std::vector<int> mEmitted;
    std::vector<GroupMenuItem> mMenuItems;
    std::string mMenuAt;
    std::function<void(int)> mAnswer;
};

TEST_F(GroupVoiceManagerTest, MenuOffersTheUsedGroupsAndANewOneThatCopiesTheEditedGroup)
{
    auto manager = BuildThree();
    ShowGroups({0, 0, 1});
    manager->onAllGUILoaded();
    EXPECT_EQ(manager->GetCurrentGroup(), 0);
    manager->onSmartComponentClicked(mCombos[2].get(), ClickOn(*mCombos[2]));
    EXPECT_EQ(mMenuAt, "Combo2");
    EXPECT_EQ(mMenuItems, (std::vector<GroupMenuItem>{{1, "G1", false}, {2, "G2", false}, {4, "Create New group", true}}));
    mContext.parameters.writes.clear();
    mEmitted.clear();
    mAnswer(4);
    // The copy is made inside the preset-loading bracket, before the voice moves.
    EXPECT_EQ(mCopier.calls, (Texts{"loading 1 slot 1", "change kind", "copy 0->2 slot 1", "loading 0 slot 1"}));
    EXPECT_EQ(mContext.parameters.writes, (Texts{"Group2 = 1 notify"}));
    EXPECT_EQ(manager->GetCurrentGroup(), 2);
    EXPECT_EQ(mEmitted, (std::vector<int>{2}));
}

TEST_F(GroupVoiceManagerTest, ChoosingAUsedGroupMovesTheVoiceWithoutCopy)
{
    auto manager = BuildThree();
    ShowGroups({0, 0, 1});
    manager->SetGroupPrefix("Group ");
    manager->onSmartComponentClicked(mCombos[0].get(), ClickOn(*mCombos[0]));
    EXPECT_EQ(mMenuItems[1].text, "Group 2");
    mAnswer(2);
    EXPECT_TRUE(mCopier.calls.empty());
    EXPECT_EQ(mContext.parameters.writes, (Texts{"Group0 = 0.5 notify"}));
    EXPECT_EQ(manager->GetCurrentGroup(), 1);
}

TEST_F(GroupVoiceManagerTest, EveryGroupUsedLeavesNoNewGroupAndDismissingChangesNothing)
{
    auto manager = BuildThree();
    ShowGroups({2, 0, 1});
    manager->onSmartComponentClicked(mCombos[1].get(), ClickOn(*mCombos[1]));
    EXPECT_EQ(mMenuItems, (std::vector<GroupMenuItem>{{1, "G1", false}, {2, "G2", false}, {3, "G3", false}}));
    mAnswer(0);
    EXPECT_TRUE(mContext.parameters.writes.empty());
    EXPECT_TRUE(mEmitted.empty());
}

TEST_F(GroupVoiceManagerTest, MenuAnsweredAfterTheManagerWentDoesNothing)
{
    auto manager = BuildThree();
    ShowGroups({0, 0, 1});
    manager->onSmartComponentClicked(mCombos[2].get(), ClickOn(*mCombos[2]));
    manager.reset();
    mAnswer(4);
    EXPECT_TRUE(mCopier.calls.empty());
    EXPECT_TRUE(mContext.parameters.writes.empty());
}

TEST_F(GroupVoiceManagerTest, EditButtonSelectsItsGroupForEditing)
{
    auto manager = BuildThree();
    ShowGroups({0, 0, 1});
    manager->onSmartComponentClicked(mButtons[1].get(), ClickOn(*mButtons[1]));
    EXPECT_EQ(EditStates(), (std::vector<bool>{true, true, false}));
    manager->onSmartComponentClicked(mButtons[2].get(), ClickOn(*mButtons[2]));
    EXPECT_EQ(EditStates(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(mEmitted, (std::vector<int>{0, 1}));
}

TEST_F(GroupVoiceManagerTest, BoundParameterSelectsTheGroupOnlyWhenItChanges)
{
    auto manager = BuildThree();
    ShowGroups({0, 1, 1});
    mContext.parameters.params[20].value = 0.5F;
    manager->OnParamChanged(20);
    manager->OnParamChanged(20);
    EXPECT_EQ(mEmitted, (std::vector<int>{1}));
    EXPECT_EQ(EditStates(), (std::vector<bool>{false, true, true}));
}

TEST_F(GroupVoiceManagerTest, DisplayOutOfRangeCountsAsGroupZeroWithAnError)
{
    LogCapture log;
    auto manager = BuildThree();
    ShowGroups({3, 1, 1});
    EXPECT_EQ(manager->GetVoiceGroupIdx(0), 0);
    EXPECT_EQ(manager->GetVoiceGroupIdx(5), 0);
    EXPECT_EQ(log.Count("parameters error", "GroupVoiceManager : Invalid Value for GroupID recorded for combobox Combo0 : 3"), 1U);
    EXPECT_EQ(log.Count("parameters error", "GroupVoiceManager : Invalid Voice Idx : 5"), 1U);
}

TEST_F(GroupVoiceManagerTest, NoVoiceStillAnnouncesTheGroupAndTheSlotDoesTheSame)
{
    auto manager = Build(R"(<groupvoicemanager nb-voices="2" param="EditedGroup"/>)");
    EXPECT_EQ(manager->GetListenerName(), "Voices_Listener");
    manager->onAllGUILoaded();
    (*manager->FindSlot<void()>("EditGroup1"))();
    EXPECT_EQ(mEmitted, (std::vector<int>{-1, -1}));
}

TEST_F(GroupVoiceManagerTest, DestroyedVoiceComponentEmptiesTheVoices)
{
    auto manager = BuildThree();
    mCombos[1].reset();
    EXPECT_TRUE(manager->GetVoices().empty());
    manager->onSmartComponentClicked(mButtons[0].get(), ClickOn(*mButtons[0]));
    EXPECT_TRUE(mEmitted.empty());
}

class GroupVoiceManagerErrorTest : public GroupVoiceManagerTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(GroupVoiceManagerErrorTest, CreationRefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] { Build(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, GroupVoiceManagerErrorTest,
    testing::Values(
        DescriptionError{"NoVoiceCount", R"(<groupvoicemanager param="EditedGroup"/>)",
                         "Attribute (nb-voices) required not defined"},
        DescriptionError{"NoGroupComponent",
                         R"(<groupvoicemanager nb-voices="3" param="EditedGroup"><children edit_component="Edit0"/></groupvoicemanager>)",
                         "Attribute (group_component) required not defined"},
        DescriptionError{"NoEditComponent",
                         R"(<groupvoicemanager nb-voices="3" param="EditedGroup"><children group_component="Combo0"/></groupvoicemanager>)",
                         "Attribute (edit_component) required not defined"},
        DescriptionError{"UnknownComponent",
                         R"(<groupvoicemanager nb-voices="3" param="EditedGroup"><children group_component="Combo7" edit_component="Edit0"/></groupvoicemanager>)",
                         "Child component Combo7 not found for GroupVoiceManager Voices"},
        DescriptionError{"GroupNotACombobox",
                         R"(<groupvoicemanager nb-voices="3" param="EditedGroup"><children group_component="Edit0" edit_component="Edit0"/></groupvoicemanager>)",
                         "Child component Edit0 should be a combobox for GroupVoiceManager Voices"},
        DescriptionError{"EditNotAButton",
                         R"(<groupvoicemanager nb-voices="3" param="EditedGroup"><children group_component="Combo0" edit_component="Combo1"/></groupvoicemanager>)",
                         "Child component Combo1 should be a button for GroupVoiceManager Voices"},
        DescriptionError{"TooManyVoices",
                         R"(<groupvoicemanager nb-voices="1" param="EditedGroup"><children group_component="Combo0" edit_component="Edit0"/><children group_component="Combo1" edit_component="Edit1"/></groupvoicemanager>)",
                         "Too many children [2] for component Voices_Listener[Max=1]"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
