#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/actions/ViewLinked.h"

#include "jucequorvellib/actions/ActionTestSupport.h"
#include "jucequorvellib/actions/PresetFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

using Texts = std::vector<std::string>;
using Values = std::vector<float>;

// Linked parameters L0, L1, L2 (ids 1..3, defaults 0.1, 0.2, 0.3); stepped ones D0..D2 (ids
// 11..13, items 4, 8, 4); the control parameter Ctl (id 9).
class ViewLinkedTest : public testing::Test
{
protected:
    ViewLinkedTest()
    {
        for (std::uint32_t i = 0; i < 3; ++i) {
            mContext.AddParam(1 + i, "L" + std::to_string(i), 0.0F);
            mContext.parameters.params[1 + i].defaultValue = 0.1F * static_cast<float>(i + 1);
            mContext.AddParam(11 + i, "D" + std::to_string(i), 0.0F, i == 1 ? 8 : 4);
        }
        mContext.AddParam(9, "Ctl", 1.0F);
        mContext.generator.presetManager = &mPresets;
        mPresets.undo = &mUndo;
    }

    static std::string Linked(const std::string& attributes, const char* first = "L0", const char* tag = "view_linked")
    {
        return std::string("<") + tag + " " + attributes + "><multiple_params param=\"" + first +
               "\"/><multiple_params param=\"L1\"/><multiple_params param=\"L2\"/></" + tag + ">";
    }

    std::unique_ptr<ViewLinked> Build(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        auto action = ViewLinked::Create(mDocument->Root(), "Link", &mPresets, mContext);
        Watch(*action);
        return action;
    }

    std::unique_ptr<ViewLinkedControlled> BuildControlled(const std::string& attributes)
    {
        mDocument = ParseFixture(R"(<view_linked_controlled param="Ctl" )" + attributes +
                                 R"(><multiple_params param="L0"/><multiple_params param="L1"/><multiple_params param="L2"/></view_linked_controlled>)");
        auto action = ViewLinkedControlled::Create(mDocument->Root(), "Link", &mPresets, mContext);
        Watch(*action);
        return action;
    }

    void Watch(ViewLinked& action)
    {
        action.FindSignal<void(int)>("IsLinkedAlready")->connect([this](int index) { mLinkSignals.push_back(index); });
    }

    void Set(std::initializer_list<float> values, std::uint32_t first = 1)
    {
        std::uint32_t id = first;
        for (float value : values)
            mContext.parameters.params[id++].value = value;
    }
    // A user edit: the value changes and the binding hears of it.
    void Change(ViewLinked& action, std::uint32_t id, float value)
    {
        mContext.parameters.params[id].value = value;
        action.OnParamChanged(id);
    }
    Values Read(std::uint32_t first = 1) const
    {
        Values values;
        for (std::uint32_t id = first; id < first + 3; ++id)
            values.push_back(mContext.parameters.params.at(id).value);
        return values;
    }

    ActionTestContext mContext;
    FakePresetManager mPresets;
    RecordingUndoSystem mUndo;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<int> mLinkSignals;
};

TEST_F(ViewLinkedTest, NotifiedModeGivesTheValueToTheDisplayedOthers)
{
    auto link = Build(Linked(""));
    Change(*link, 2, 0.4F);
    EXPECT_EQ(Read(), (Values{0.4F, 0.4F, 0.4F}));
    EXPECT_EQ(mContext.parameters.writes, (Texts{"L0 = 0.4 notify", "L2 = 0.4 notify"}));
    (*link->FindSlot<void(int, int)>("Parameter_NotifyIdx"))(1, 0);
    Change(*link, 1, 0.7F);
    Change(*link, 2, 0.1F); // not displayed: drives nothing
    EXPECT_EQ(Read(), (Values{0.7F, 0.1F, 0.7F}));
}

struct IncreasingCase
{
    const char* name;
    const char* mode;
    std::uint32_t changed;
    float value;
    Values before;
    Values after;
    std::uint32_t first;
};

class ViewLinkedModeTest : public ViewLinkedTest, public testing::WithParamInterface<IncreasingCase>
{
};

TEST_P(ViewLinkedModeTest, OrderAlongTheListIsKept)
{
    const IncreasingCase& c = GetParam();
    Set({c.before[0], c.before[1], c.before[2]}, c.first);
    const std::string first = c.first == 1 ? "L" : "D";
    mDocument = ParseFixture(std::string("<view_linked mode=\"") + c.mode + "\"><multiple_params param=\"" + first +
                             "0\"/><multiple_params param=\"" + first + "1\"/><multiple_params param=\"" + first +
                             "2\"/></view_linked>");
    auto link = ViewLinked::Create(mDocument->Root(), "Link", &mPresets, mContext);
    Change(*link, c.changed, c.value);
    EXPECT_EQ(Read(c.first), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewLinkedModeTest,
    testing::Values(IncreasingCase{"RaisingTheMiddleRaisesTheLast", "increasing", 2, 0.9F, {0.2F, 0.5F, 0.8F}, {0.2F, 0.9F, 0.9F}, 1},
                    IncreasingCase{"LoweringTheMiddleLowersTheFirst", "increasing", 2, 0.1F, {0.2F, 0.5F, 0.8F}, {0.1F, 0.1F, 0.8F}, 1},
                    // Step 3 of D1 (eight items): D2 (four items) takes 3 / 4, D0 stays below.
                    IncreasingCase{"StepsTakeTheChangedStepOverTheirOwnItemCount", "discrete-increasing", 12, 3.5F / 8.0F,
                                   {0.0F, 0.0F, 0.0F}, {0.0F, 3.5F / 8.0F, 0.75F}, 11},
                    // Step 7 over four items is limited to the last value.
                    IncreasingCase{"StepsAreLimitedToTheFullValue", "discrete-increasing", 12, 7.5F / 8.0F,
                                   {0.9F, 0.0F, 0.0F}, {0.9F, 7.5F / 8.0F, 1.0F}, 11}),
    [](const testing::TestParamInfo<IncreasingCase>& info) { return std::string(info.param.name); });

struct AffinityCase
{
    const char* name;
    const char* affinity; // empty: none
    Values after;
};

class ViewLinkedAffinityTest : public ViewLinkedTest, public testing::WithParamInterface<AffinityCase>
{
};

TEST_P(ViewLinkedAffinityTest, SwitchingTheLinkOnReplaysTheValues)
{
    const std::string affinity = *GetParam().affinity ? std::string("link-affinity=\"") + GetParam().affinity + "\"" : "";
    auto link = Build(Linked("start-as-unlinked=\"true\" " + affinity));
    EXPECT_FALSE(link->IsLinked());
    Set({0.5F, 0.2F, 0.8F});
    (*link->FindSlot<void(int)>("ToggleLinkedViewActive"))(1);
    EXPECT_TRUE(link->IsLinked());
    const Values after = Read();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(after[i], GetParam().after[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewLinkedAffinityTest,
                         testing::Values(AffinityCase{"MinGivesTheSmallest", "min", {0.2F, 0.2F, 0.2F}},
                                         AffinityCase{"MaxGivesTheLargest", "max", {0.8F, 0.8F, 0.8F}},
                                         AffinityCase{"NoneGivesTheFirst", "", {0.5F, 0.5F, 0.5F}},
                                         AffinityCase{"ResetGivesTheDefaults", "reset", {0.1F, 0.2F, 0.3F}}),
                         [](const testing::TestParamInfo<AffinityCase>& info) { return std::string(info.param.name); });

TEST_F(ViewLinkedTest, UnlinkingResetsTheFlaggedEntriesSilentlyAndTheSameStateDoesNothing)
{
    auto link = Build(Linked(R"(rst-on-unlink="0;2")"));
    Set({0.5F, 0.6F, 0.7F});
    auto& toggle = *link->FindSlot<void(int)>("ToggleLinkedViewActive");
    toggle(1); // already on: nothing at all
    EXPECT_TRUE(mContext.parameters.writes.empty());
    toggle(0);
    EXPECT_EQ(mContext.parameters.writes, (Texts{"L0 = 0.1", "L2 = 0.3"}));
    mContext.parameters.writes.clear();
    Change(*link, 2, 0.9F); // off: nothing follows
    EXPECT_TRUE(mContext.parameters.writes.empty());
}

TEST_F(ViewLinkedTest, ConditionSuspendsPropagationAndEachSwitchIsAnnounced)
{
    auto link = Build(Linked(R"(ignore-updates-condition="1" idx="4")"));
    auto& check = *link->FindSlot<void(int, int)>("CheckLink");
    check(4, 1);
    Change(*link, 1, 0.6F);
    EXPECT_EQ(Read(), (Values{0.6F, 0.0F, 0.0F}));
    check(3, 0); // another index: still suspended
    Change(*link, 1, 0.7F);
    EXPECT_EQ(Read(), (Values{0.7F, 0.0F, 0.0F}));
    check(4, 0);
    Change(*link, 1, 0.8F);
    EXPECT_EQ(Read(), (Values{0.8F, 0.8F, 0.8F}));
    (*link->FindSlot<void(int)>("ToggleLinkedViewActive"))(0);
    EXPECT_EQ(mLinkSignals, (std::vector<int>{4}));
}

TEST_F(ViewLinkedTest, NothingFollowsWhileAPresetIsApplied)
{
    auto link = Build(Linked(R"(link-affinity="reset")"));
    mPresets.loading = true;
    Change(*link, 1, 0.6F);
    EXPECT_EQ(Read(), (Values{0.6F, 0.0F, 0.0F}));
    (*link->FindSlot<void(int)>("ToggleLinkedViewActive"))(0); // reset still writes the defaults
    EXPECT_EQ(Read(), (Values{0.1F, 0.2F, 0.3F}));
}

TEST_F(ViewLinkedTest, ControlParameterSwitchesTheLinkAndIsNeverWritten)
{
    auto link = BuildControlled("");
    EXPECT_EQ(link->GetLinkedIds(), (std::vector<std::uint32_t>{1, 2, 3}));
    Change(*link, 9, 0.0F);
    EXPECT_FALSE(link->IsLinked());
    EXPECT_EQ(mUndo.calls, (Texts{"recorded order"}));
    Change(*link, 2, 0.4F);
    EXPECT_EQ(Read(), (Values{0.0F, 0.4F, 0.0F}));
    Change(*link, 9, 0.2F);
    EXPECT_TRUE(link->IsLinked());
    EXPECT_EQ(Read(), (Values{0.0F, 0.0F, 0.0F})); // no affinity: the first parameter's value
    for (const auto& write : mContext.parameters.writes)
        EXPECT_EQ(write.rfind("Ctl", 0), std::string::npos) << write;
}

TEST_F(ViewLinkedTest, ControlledResetPositionOfTheControlParameterResetsNothing)
{
    // Position 3 passes the check (the list counts the control) but designates no linked parameter.
    auto link = BuildControlled(R"(rst-on-unlink="1;3")");
    Set({0.5F, 0.5F, 0.5F});
    Change(*link, 9, 0.0F);
    EXPECT_EQ(Read(), (Values{0.5F, 0.2F, 0.5F}));
    EXPECT_EQ(mContext.parameters.params[9].value, 0.0F);
}

class ViewLinkedErrorTest : public ViewLinkedTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(ViewLinkedErrorTest, CreationRefusesTheDescription)
{
    mDocument = ParseFixture(GetParam().xml);
    const bool controlled = XMLUtils::NameOf(mDocument->Root()) == "view_linked_controlled";
    EXPECT_EQ(ThrownMessage([&] {
                  if (controlled)
                      ViewLinkedControlled::Create(mDocument->Root(), "Link", &mPresets, mContext);
                  else
                      ViewLinked::Create(mDocument->Root(), "Link", &mPresets, mContext);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ViewLinkedErrorTest,
    testing::Values(
        DescriptionError{"UnknownMode", R"(<view_linked mode="Notified"><multiple_params param="L0"/></view_linked>)",
                         "Unknown mode Notified for ViewLinked"},
        DescriptionError{"UnknownAffinity",
                         R"(<view_linked link-affinity="mean"><multiple_params param="L0"/></view_linked>)",
                         "Unknown affinity mean for ViewLinked"},
        DescriptionError{"DiscreteModeOnContinuousParameters",
                         R"(<view_linked mode="discrete-increasing"><multiple_params param="D0"/><multiple_params param="L1"/></view_linked>)",
                         "Trying to use the discrete inscreasing mode with non discrete parameters"},
        DescriptionError{"ResetPositionPastTheList",
                         R"(<view_linked rst-on-unlink="0;;2"><multiple_params param="L0"/><multiple_params param="L1"/></view_linked>)",
                         "[ViewLinked] Resettable idx bigger than param list size."},
        DescriptionError{"ConditionWithoutIndex",
                         R"(<view_linked ignore-updates-condition="0"><multiple_params param="L0"/></view_linked>)",
                         "[ViewLinked] Link have ignore-updates-condition attribute set to 1 but no idx is set. "},
        DescriptionError{"BadStartFlag", R"(<view_linked start-as-unlinked="yes"><multiple_params param="L0"/></view_linked>)",
                         "Invalid argument for attribute start-as-unlinked in node view_linked: required one of 0, false, 1, "
                         "true instead of : yes"},
        DescriptionError{"ControlledWithoutControl",
                         R"(<view_linked_controlled><multiple_params param="L0"/></view_linked_controlled>)",
                         "ViewLinkedControlled requires a paramId"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
