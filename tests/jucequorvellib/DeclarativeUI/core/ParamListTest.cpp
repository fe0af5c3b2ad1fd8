#include "jucequorvellib/src/DeclarativeUI/core/IViewControlledWithParamList.h"

#include "BindingFakes.h"
#include "basictools/CException.h"
#include "basictools/LogCapture.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::fakes;

constexpr std::uint32_t kNone = kNoParamId;

std::vector<std::string> Roles(std::span<const std::string_view> names)
{
    return {names.begin(), names.end()};
}

struct ResolveCase
{
    const char* name;
    std::vector<std::string> titles;
    std::vector<std::uint32_t> ids;
    std::size_t roleCount;
    std::vector<std::uint32_t> expected; // empty: refused
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ResolveCase& c) { return out << c.name; }

class ResolveParamListTable : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveParamListTable, RolesTakeTheirTitledIds)
{
    const ResolveCase& c = GetParam();
    const ParamListDescription description{Roles(kFreePianoRollRoles), c.titles, c.ids, nullptr};
    FakeComponent roll("Roll");
    std::vector<std::uint32_t> result;
    if (c.expected.empty()) {
        try {
            IViewControlledWithParamList::ResolveParamList(result, &roll, c.roleCount, description, c.ids, c.titles);
            FAIL() << "nothing thrown";
        } catch (const CException& error) {
            EXPECT_EQ(Quorvel::test::WithoutSourcePlace(error.what()), c.message);
        }
    } else {
        IViewControlledWithParamList::ResolveParamList(result, &roll, c.roleCount, description, c.ids, c.titles);
        EXPECT_EQ(result, c.expected);
    }
}

const ResolveCase kResolveCases[] = {
    {"DataAndScale", {"Data", "Scale"}, {10, 11}, 6, {kNone, kNone, 10, kNone, 11, kNone}, nullptr},
    {"NoTitles", {}, {}, 6, {kNone, kNone, kNone, kNone, kNone, kNone}, nullptr},
    {"LaterTitleWins", {"Scale", "Scale"}, {4, 5}, 6, {kNone, kNone, kNone, kNone, 5, kNone}, nullptr},
    {"IdsWithoutTitleIgnored", {"IsRunning"}, {1, 2, 3}, 6, {1, kNone, kNone, kNone, kNone, kNone}, nullptr},
    {"UnknownTitle", {"Data", "Tempo"}, {1, 2}, 6, {}, "Roll : unsupported parameter Tempo"},
    {"CountMismatchFirst", {"Tempo"}, {1}, 5, {}, "Roll : param count and param name incompatible"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResolveParamListTable, testing::ValuesIn(kResolveCases),
                         [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST(ParamList, WithoutComponentTheMessageNamesTheClass)
{
    const ParamListDescription description{Roles(kFreeVelocityRollRoles), {}, {}, nullptr};
    std::vector<std::uint32_t> result;
    try {
        IViewControlledWithParamList::ResolveParamList(result, nullptr, 6, description, {}, {});
        FAIL();
    } catch (const CException& error) {
        EXPECT_EQ(Quorvel::test::WithoutSourcePlace(error.what()), "IViewControlledWithParamList : param count and param name incompatible");
    }
}

TEST(ParamList, FollowsRebindingThroughTheSlotAndChecksRequiredRoles)
{
    test::LogCapture log;
    ControllerJournal journal;
    FakeGenerator generator(journal);
    FakeComponent roll("Roll");
    RecordingBinding<IViewControlledWithParamList> binding(&generator,
                                                           std::vector<std::uint32_t>{kNone, kNone, 10, kNone, 11, kNone},
                                                           &roll);
    EXPECT_EQ(binding.GetEntries().size(), 6u);
    EXPECT_EQ(binding.GetParameterControllerByIndex(2).GetParameterId(), 10u);
    EXPECT_NO_THROW(binding.CheckRequiredParam("Roll", 2));
    try {
        binding.CheckRequiredParam("Roll", 3);
        FAIL();
    } catch (const CException& error) {
        EXPECT_EQ(Quorvel::test::WithoutSourcePlace(error.what()), "Roll: Missing required parameter .");
    }

    Signals source;
    boost::signals2::signal<void(int, int)> rebind;
    source.RegisterSignal("Rebind", e_void_int_int, &rebind);
    SignalConnector connector(source, roll.slots);
    ASSERT_TRUE(connector.CheckConnection("Rebind", "SetParamIdForIndex"));
    rebind(2, 20);
    rebind(3, 21);
    EXPECT_EQ(binding.mParamIds, (std::vector<std::uint32_t>{kNone, kNone, 20, 21, 11, kNone}));
    EXPECT_NO_THROW(binding.CheckRequiredParam("Roll", 3));
    EXPECT_EQ(binding.idChanges.size(), 2u);
}

TEST(MidiAssignableState, InitNeedsAWidgetAndAttachFollowsTheController)
{
    ControllerJournal journal;
    FakeController controller(journal, 3);
    MidiAssignable state;
    EXPECT_THROW(state.Init(nullptr, nullptr, &controller), CException);
    state.Attach(&controller);
    EXPECT_FALSE(state.IsAssignable()); // no widget known yet
    FakeComponent widget;
    state.mLearnHighlight = true;
    state.Init(nullptr, &widget, &controller);
    EXPECT_TRUE(state.IsAssignable());
    EXPECT_FALSE(state.mLearnHighlight);
    EXPECT_EQ(state.GetController(), &controller);
    EXPECT_EQ(state.mAssignedNumber, -1);
}

} // namespace
