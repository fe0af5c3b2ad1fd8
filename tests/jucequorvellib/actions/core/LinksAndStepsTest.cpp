#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/actions/core/ParameterLinks.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

// A family of parameters with a source at 0.50 and a follower at 0.30.
struct LinkedFamily
{
    explicit LinkedFamily(LinkMode mode) : links(mode)
    {
        links.SetStatus(1, 3, values[1]);
        links.SetStatus(2, 1, values[2]);
    }

    // Moves the source and applies what the links ask; returns the moves as text.
    std::vector<std::string> MoveSource(float value)
    {
        values[1] = value;
        std::vector<std::string> moves;
        links.OnSourceChanged(
            1, value, [this](std::uint32_t id) { return values[id]; },
            [&](std::uint32_t id, float target) {
                values[id] = target;
                moves.push_back(std::to_string(id) + "->" + std::to_string(target));
            });
        return moves;
    }

    std::map<std::uint32_t, float> values{{1, 0.50F}, {2, 0.30F}, {3, 0.95F}};
    ParameterLinks links;
};

struct LinkCase
{
    const char* name;
    LinkMode mode;
    float expected;
};

class LinkModes : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkModes, FollowerMovesWithTheSource)
{
    LinkedFamily family(GetParam().mode);
    family.MoveSource(0.60F);
    EXPECT_NEAR(family.values[2], GetParam().expected, 1e-6F);
}

INSTANTIATE_TEST_SUITE_P(LinkedDispatcher, LinkModes,
                         testing::Values(LinkCase{"Relative", LinkMode::Relative, 0.40F},
                                         LinkCase{"KeepDifference", LinkMode::KeepDifference, 0.40F},
                                         LinkCase{"Absolute", LinkMode::Absolute, 0.60F}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(ParameterLinks, ClampLosesTheExcessOfARelativeFollower)
{
    LinkedFamily family(LinkMode::Relative);
    family.links.SetStatus(3, 1, family.values[3]);
    family.MoveSource(0.60F);
    EXPECT_EQ(family.values[3], 1.0F);
    family.MoveSource(0.50F);
    EXPECT_NEAR(family.values[3], 0.90F, 1e-6F);
}

TEST(ParameterLinks, OnlyTheSourceMovesFollowersAndOnlyWhenTheyMustMove)
{
    LinkMode mode = LinkMode::Relative;
    ParameterLinks links(mode);
    int calls = 0;
    const auto value = [](std::uint32_t) { return 0.5F; };
    const auto move = [&](std::uint32_t, float) { ++calls; };
    links.OnSourceChanged(1, 0.7F, value, move); // no source yet
    links.SetStatus(1, 3, 0.5F);
    links.SetStatus(2, 1, 0.5F);
    links.OnSourceChanged(2, 0.9F, value, move); // not the source
    links.OnSourceChanged(1, 0.5F, value, move); // no move: the follower is already there
    EXPECT_EQ(calls, 0);
}

TEST(ParameterLinks, StatusesKeepUnlinkAndIgnore)
{
    ParameterLinks links(LinkMode::KeepDifference);
    links.SetStatus(1, 3, 0.5F);
    links.SetStatus(2, 1, 0.3F);
    links.SetStatus(2, 1, 0.1F); // already linked: keeps 0.2
    links.SetStatus(4, 2, 0.1F); // unknown status
    links.SetStatus(5, 0, 0.1F); // not linked
    float moved = -1.0F;
    links.OnSourceChanged(1, 0.6F, [](std::uint32_t) { return 0.0F; }, [&](std::uint32_t, float v) { moved = v; });
    EXPECT_NEAR(moved, 0.4F, 1e-6F);
    EXPECT_FALSE(links.IsFollowing(4));
    links.SetStatus(2, 0, 0.0F);
    EXPECT_FALSE(links.IsFollowing(2));
}

TEST(ParameterLinks, AFollowerMovedByHandKeepsItsNewDistance)
{
    LinkedFamily family(LinkMode::KeepDifference);
    family.values[2] = 0.10F;
    family.links.OnFollowerChanged(2, 0.10F);
    family.MoveSource(0.60F);
    EXPECT_NEAR(family.values[2], 0.20F, 1e-6F);
}

TEST(ParameterLinks, NumberedNamesRunFromOne)
{
    EXPECT_EQ(ComposeNumberedNames("P", 3, "S"), (std::vector<std::string>{"P1S", "P2S", "P3S"}));
    EXPECT_TRUE(ComposeNumberedNames("P", 0, "").empty());
}

TEST(PlainNumbers, IntegerPrefixReadsLikeTheCLibraryAndSaturates)
{
    EXPECT_EQ(ReadIntegerPrefix("1"), 1);
    EXPECT_EQ(ReadIntegerPrefix("true"), 0);
    EXPECT_EQ(ReadIntegerPrefix("  -12abc"), -12);
    EXPECT_EQ(ReadIntegerPrefix(""), 0);
    EXPECT_EQ(ReadIntegerPrefix("99999999999"), 2147483647);
    EXPECT_EQ(ReadIntegerPrefix("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(ReadNumberPrefix(" 0.8x"), 0.8);
    EXPECT_EQ(ReadNumberPrefix("abc"), 0.0);
}

TEST(DiscreteSteps, StepIndexAndValue)
{
    EXPECT_EQ(StepIndexOf(0.5F, 4), 2);
    EXPECT_EQ(StepIndexOf(1.0F, 4), 3);
    EXPECT_EQ(StepIndexOf(-0.2F, 4), 0);
    EXPECT_EQ(StepIndexOf(0.5F, 0), 0);
    EXPECT_EQ(StepIndexOf(std::numeric_limits<float>::quiet_NaN(), 4), 0);
    EXPECT_EQ(StepValueOf(3, 4), 1.0F);
    EXPECT_EQ(StepValueOf(1, 4), 1.0F / 3.0F);
    EXPECT_EQ(StepValueOf(0, 1), 0.0F);
    EXPECT_EQ(StepValueOf(4, 4), std::nullopt);
    EXPECT_EQ(StepValueOf(-1, 4), std::nullopt);
}

TEST(DiscreteSteps, TypeWordsAndSignalNamesGoTogether)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"string", "StringChanged"},         {"color", "ColorChanged"},         {"int", "IntChanged"},
        {"double", "DoubleChanged"},         {"string_int", "StringIntChanged"}, {"int_int", "IntIntChanged"},
        {"int_int_int", "IntIntIntChanged"}, {"double_double", "DoubleDoubleChanged"},
        {"gradient", "GradientChanged"}};
    for (const auto& [word, signal] : table) {
        const auto type = ParseConverterType(word);
        ASSERT_TRUE(type.has_value()) << word;
        EXPECT_EQ(ConverterSignalName(*type), signal);
        ConverterType found{};
        EXPECT_TRUE(FindConverterSignal(signal, found));
        EXPECT_EQ(found, *type);
    }
    EXPECT_FALSE(ParseConverterType("Int").has_value());
    ConverterType ignored{};
    EXPECT_FALSE(FindConverterSignal("Convert", ignored));
}

TEST(DiscreteSteps, ConvertEmitsOnlyEnabledEntriesInRange)
{
    std::vector<ConverterEntry> entries(3);
    entries[1].ignored = true;
    EXPECT_EQ(DecideConvert(ConverterType::String, {}, 7, false), ConvertOutcome::IndexAsText);
    EXPECT_EQ(DecideConvert(ConverterType::Int, {}, 0, true), ConvertOutcome::Nothing);
    EXPECT_EQ(DecideConvert(ConverterType::Int, entries, 0, true), ConvertOutcome::Entry);
    EXPECT_EQ(DecideConvert(ConverterType::Int, entries, 1, true), ConvertOutcome::Nothing);
    EXPECT_EQ(DecideConvert(ConverterType::Int, entries, 3, true), ConvertOutcome::Nothing);
    EXPECT_EQ(DecideConvert(ConverterType::Int, entries, -1, true), ConvertOutcome::Nothing);
    EXPECT_EQ(DecideConvert(ConverterType::Int, entries, 2, false), ConvertOutcome::Nothing);
}

TEST(ExclusiveMarks, NonExclusiveValuesReadLikeDecimalPrefixes)
{
    EXPECT_EQ(ParseNonExclusiveValues("0,3"), (std::set<int>{0, 3}));
    EXPECT_EQ(ParseNonExclusiveValues("1,,2"), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(ParseNonExclusiveValues("4,"), (std::set<int>{4}));
    EXPECT_TRUE(ParseNonExclusiveValues("").empty());
}

TEST(ExclusiveMarks, MovingAwayFreesTheOldItemAndSharedItemsStaySelectable)
{
    std::vector<bool> flags(5, false);
    MarkExclusiveChange(flags, -1, 2, false);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true, false, false}));
    MarkExclusiveChange(flags, 2, 4, false);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, true}));
    MarkExclusiveChange(flags, 4, 3, true);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, false}));
    MarkExclusiveChange(flags, 9, 7, false); // beyond this combo box's items
    EXPECT_EQ(flags, (std::vector<bool>(5, false)));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
