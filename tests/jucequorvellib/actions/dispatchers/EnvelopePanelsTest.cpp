#include "jucequorvellib/src/actions/EnvelopePanelManager.h"
#include "jucequorvellib/src/actions/EnvelopeTabbedGroup.h"
#include "jucequorvellib/src/actions/MsegPanelManager.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Shown = std::vector<bool>;

// The selector "Sel" (id 1, four steps), the envelopes' parameters E1, E2 (ids 2, 3, three steps),
// the tab "Tab" (id 5, four steps) and "Sync" (id 6); components C0..C4.
class EnvelopePanelsTest : public testing::Test
{
protected:
    EnvelopePanelsTest()
    {
        mContext.AddParam(1, "Sel", 0.0F, 4);
        mContext.AddParam(2, "E1", 0.0F, 3);
        mContext.AddParam(3, "E2", 0.0F, 3);
        mContext.AddParam(5, "Tab", 0.0F, 4);
        mContext.AddParam(6, "Sync", 0.0F);
        for (int i = 0; i < 5; ++i) {
            mComponents.push_back(std::make_unique<SmartComponent>("C" + std::to_string(i)));
            mContext.widgets["C" + std::to_string(i)] = mComponents.back().get();
        }
    }

    template <class Action>
    std::unique_ptr<Action> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        return Action::Create(mDocument->Root(), "Panels", mContext, mContext);
    }

    void Step(DeclarativeUI::IViewControlled& action, std::uint32_t id, int step)
    {
        auto& param = mContext.parameters.params[id];
        param.value = (static_cast<float>(step) + 0.5F) / static_cast<float>(param.items);
        action.OnParamChanged(id);
    }
    Shown Visible(std::size_t count) const
    {
        Shown shown;
        for (std::size_t i = 0; i < count; ++i)
            shown.push_back(mComponents[i]->GetRequestedVisible());
        return shown;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<std::unique_ptr<SmartComponent>> mComponents;
};

constexpr const char* kPanels = R"(<envelopepanelmanager nb-env="2"><multiple_params param="Sel"/><multiple_params param="E1"/>
    <multiple_params param="E2"/><panel name="C0"/><panel name="C1"/><panel name="C2"/></envelopepanelmanager>)";

TEST_F(EnvelopePanelsTest, ShownEnvelopesPanelParameterChoosesThePanel)
{
    auto manager = Build<EnvelopePanelManager>(kPanels);
    manager->onAllGUILoaded(); // selector at step 0: reads itself, panel 0
    EXPECT_EQ(Visible(3), (Shown{true, false, false}));
    Step(*manager, 1, 1);
    Step(*manager, 2, 2);
    EXPECT_EQ(Visible(3), (Shown{false, false, true}));
    EXPECT_EQ(manager->GetShownPanel(), 2);
    Step(*manager, 3, 1); // envelope 2 is not shown
    EXPECT_EQ(Visible(3), (Shown{false, false, true}));
    Step(*manager, 1, 2);
    EXPECT_EQ(Visible(3), (Shown{false, true, false}));
}

TEST_F(EnvelopePanelsTest, SelectorStepPastTheEnvelopesLeavesThePanelsAlone)
{
    auto manager = Build<EnvelopePanelManager>(kPanels);
    Step(*manager, 1, 1);
    Step(*manager, 2, 1);
    Step(*manager, 1, 3);
    EXPECT_EQ(Visible(3), (Shown{false, true, false}));
}

TEST_F(EnvelopePanelsTest, MsegPanelsFollowTheShownEnvelopesMsegParameter)
{
    auto manager = Build<MsegPanelManager>(R"(<msegpanelmanager nb-envs="2"><multiple_params param="Sel"/>
        <multiple_params param="E1"/><multiple_params param="E2"/><panel name="C0"/><panel name="C1"/>
        <presets name="C2"/><presets name="C3"/></msegpanelmanager>)");
    Step(*manager, 1, 1);
    EXPECT_EQ(Visible(4), (Shown{true, false, true, false}));
    Step(*manager, 2, 1);
    EXPECT_EQ(Visible(4), (Shown{false, true, false, true}));
    EXPECT_TRUE(manager->IsMsegShown());
    auto bare = Build<MsegPanelManager>(R"(<msegpanelmanager nb-envs="2"><multiple_params param="Sel"/>
        <multiple_params param="E1"/><multiple_params param="E2"/><panel name="C0"/><panel name="C4"/></msegpanelmanager>)");
    mContext.parameters.params[2].value = 0.0F; // no MSEG for envelope 1
    Step(*bare, 1, 1);
    EXPECT_TRUE(mComponents[0]->GetRequestedVisible());
    EXPECT_FALSE(mComponents[4]->GetRequestedVisible());
}

TEST_F(EnvelopePanelsTest, SyncedTabShowsTheFreeOrTheSyncedVariant)
{
    auto group = Build<EnvelopeTabbedGroup>(R"(<env_tabbed_group><multiple_params param="Tab"/><multiple_params param="Sync"/>
        <envelope component="C0"/><envelope component="C1"/><envelope component="C2"/><envelope component="C3"/>
        <envelope component="C4"/></env_tabbed_group>)");
    mContext.parameters.params[6].value = 0.7F;
    group->OnParamChanged(6);
    Step(*group, 5, 2);
    EXPECT_EQ(Visible(4), (Shown{false, false, false, true}));
    EXPECT_EQ(group->GetShownTab(), 3);
    mContext.parameters.params[6].value = 0.2F;
    group->OnParamChanged(6);
    EXPECT_EQ(Visible(4), (Shown{false, false, true, false}));
    Step(*group, 5, 1);
    EXPECT_EQ(Visible(4), (Shown{false, true, false, false}));
    EXPECT_EQ(mComponents[4]->GetListeners().size(), 0U); // the fifth is ignored
}

// The action a description builds.
enum class Kind
{
    kPanelManager,
    kMseg,
    kTabs,
};

struct PanelError
{
    const char* name;
    Kind kind;
    const char* xml;
    const char* message;
};

class EnvelopePanelsErrorTest : public EnvelopePanelsTest, public testing::WithParamInterface<PanelError>
{
};

TEST_P(EnvelopePanelsErrorTest, CreationRefusesTheDescription)
{
    const PanelError& error = GetParam();
    EXPECT_EQ(ThrownMessage([&] {
                  switch (error.kind) {
                  case Kind::kPanelManager:
                      Build<EnvelopePanelManager>(error.xml);
                      break;
                  case Kind::kMseg:
                      Build<MsegPanelManager>(error.xml);
                      break;
                  case Kind::kTabs:
                      Build<EnvelopeTabbedGroup>(error.xml);
                      break;
                  }
              }),
              error.message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, EnvelopePanelsErrorTest,
    testing::Values(
        PanelError{"WrongCount", Kind::kPanelManager, R"(<envelopepanelmanager nb-env="2"><multiple_params param="Sel"/></envelopepanelmanager>)",
                   "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 1"},
        PanelError{"UnknownPanel", Kind::kPanelManager, R"(<envelopepanelmanager nb-env="0"><multiple_params param="Sel"/><panel name="C9"/></envelopepanelmanager>)",
                   "[Env Panel Manager] Component C9 does not exist."},
        PanelError{"FourthPanel", Kind::kPanelManager,
                   R"(<envelopepanelmanager nb-env="0"><multiple_params param="Sel"/><panel name="C0"/><panel name="C1"/><panel name="C2"/><panel name="C3"/></envelopepanelmanager>)",
                   "[Envelope Panel Manager] Trying to have more than 3 panels."},
        PanelError{"ThirdMsegPanel", Kind::kMseg,
                   R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><panel name="C0"/><panel name="C1"/><panel name="C2"/></msegpanelmanager>)",
                   "[Envelope Panel Manager] Trying to have more than 2 panels."},
        PanelError{"ThirdPresets", Kind::kMseg,
                   R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><presets name="C0"/><presets name="C1"/><presets name="C2"/></msegpanelmanager>)",
                   "[Envelope Panel Manager] Trying to have more than 2 presets."},
        PanelError{"UnknownMsegPanel", Kind::kMseg, R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><panel name="C9"/></msegpanelmanager>)",
                   "[Mseg Panel Manager] Component C9 does not exist."},
        PanelError{"UnsyncedWithTwoParameters", Kind::kTabs,
                   R"(<env_tabbed_group synced-param="0"><multiple_params param="Tab"/><multiple_params param="Sync"/></env_tabbed_group>)",
                   "[Envelope tabbed group] Wrong number of parameters, expected : 1, actual : 2"},
        PanelError{"BadSyncedFlag", Kind::kTabs, R"(<env_tabbed_group synced-param="yes"><multiple_params param="Tab"/></env_tabbed_group>)",
                   "Invalid argument for attribute synced-param in node env_tabbed_group: required one of 0, false, 1, true "
                   "instead of : yes"},
        PanelError{"UnknownEnvelope", Kind::kTabs,
                   R"(<env_tabbed_group><multiple_params param="Tab"/><multiple_params param="Sync"/><envelope component="C9"/></env_tabbed_group>)",
                   "[EnvTabbedGroup] Component C9 does not exist."}),
    [](const testing::TestParamInfo<PanelError>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
