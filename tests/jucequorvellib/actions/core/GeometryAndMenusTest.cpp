#include "jucequorvellib/src/actions/core/DragProbe.h"
#include "jucequorvellib/src/actions/core/GroupMenu.h"
#include "jucequorvellib/src/actions/core/LayoutGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

TEST(PositionerFractions, CentreOfAQuarterWideComponentKeepsItsLeftEdgeFraction)
{
    // center-x "PW/2" of a 100-pixel component under a 400-pixel parent: left edge at 150.
    const auto fraction = FractionOf(-0.5F * 100.0F + 200.0F, 400.0F);
    ASSERT_TRUE(fraction.has_value());
    EXPECT_EQ(*fraction, 0.375F);
    EXPECT_EQ(CoordinateOf(fraction, 400, 0), 150);
    EXPECT_EQ(CoordinateOf(fraction, 800, 0), 300);
}

TEST(PositionerFractions, AParentWithoutSizeKeepsTheComponentWhereItIs)
{
    EXPECT_FALSE(FractionOf(10.0F, 0.0F).has_value());
    EXPECT_FALSE(FractionOf(0.0F, 0.0F).has_value());
    EXPECT_EQ(CoordinateOf(std::nullopt, 800, 42), 42);
}

TEST(PositionerFractions, CoordinatesTruncateTowardZeroAndSaturate)
{
    EXPECT_EQ(CoordinateOf(0.999F, 10, 0), 9);
    EXPECT_EQ(CoordinateOf(-0.15F, 10, 0), -1);
    EXPECT_EQ(TruncateToInt(1e20F), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToInt(-1e20F), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

struct PlaceCase
{
    const char* name;
    Side side;
    float offset;
    bool adaptSize;
    IntRect expected;
};

class RelativePlacement : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(RelativePlacement, PlacesBesideTheReference)
{
    const IntRect component{5, 6, 40, 20};
    const IntRect reference{100, 200, 60, 30};
    const auto& c = GetParam();
    EXPECT_EQ(PlaceBeside(c.side, c.offset, c.adaptSize, component, reference), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    RelativePositionner, RelativePlacement,
    testing::Values(PlaceCase{"TopTouches", Side::Top, 0.0F, false, {5, 180, 40, 20}},
                    PlaceCase{"TopOffsetOneAlignsTops", Side::Top, 1.0F, false, {5, 200, 40, 20}},
                    PlaceCase{"TopNegativeMovesAway", Side::Top, -0.5F, false, {5, 170, 40, 20}},
                    PlaceCase{"BottomTouches", Side::Bottom, 0.0F, false, {5, 230, 40, 20}},
                    PlaceCase{"BottomNegativeOverlaps", Side::Bottom, -0.5F, false, {5, 220, 40, 20}},
                    PlaceCase{"LeftTouches", Side::Left, 0.0F, false, {60, 6, 40, 20}},
                    PlaceCase{"RightQuarter", Side::Right, 0.25F, false, {170, 6, 40, 20}},
                    PlaceCase{"TopAdaptsXAndWidth", Side::Top, 0.0F, true, {100, 180, 60, 20}},
                    PlaceCase{"BottomAdaptsXAndWidth", Side::Bottom, 0.0F, true, {100, 230, 60, 20}},
                    PlaceCase{"LeftAdaptsYAndHeight", Side::Left, 0.0F, true, {60, 200, 40, 30}},
                    PlaceCase{"RightAdaptsYAndHeight", Side::Right, 0.0F, true, {160, 200, 40, 30}},
                    PlaceCase{"HalfPixelRoundsUp", Side::Top, 0.025F, false, {5, 181, 40, 20}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(RelativePositionner, DirectionWordsAreExact)
{
    EXPECT_EQ(ParseSide("right"), Side::Right);
    EXPECT_EQ(ParseSide("bottom"), Side::Bottom);
    EXPECT_FALSE(ParseSide("Top").has_value());
}

TEST(GroupVoiceMenu, GroupsZeroZeroOneOfferTwoGroupsAndANewOne)
{
    const auto items = BuildGroupMenuItems({0, 1}, 3, "G");
    EXPECT_EQ(items, (std::vector<GroupMenuItem>{{1, "G1", false}, {2, "G2", false}, {4, "Create New group", true}}));
    EXPECT_EQ(FirstFreeGroup({0, 1}, 3), 2);
}

TEST(GroupVoiceMenu, EveryGroupInUseOffersNoNewGroup)
{
    const auto items = BuildGroupMenuItems({0, 1, 2}, 3, "Grp ");
    EXPECT_EQ(items.size(), 3U);
    EXPECT_EQ(items.back().text, "Grp 3");
    EXPECT_EQ(FirstFreeGroup({0, 1, 2}, 3), -1);
    EXPECT_EQ(FirstFreeGroup({}, 3), 0);
    EXPECT_EQ(FirstFreeGroup({1}, 3), 0);
}

TEST(ClickAndDragProbe, VerticalSlidersAreProbedAcrossThePressLine)
{
    // Pressed at (12.5, 40), now at (70.4, 90): probe at the press height, 58 pixels further.
    EXPECT_EQ(SliderProbePoint(1, 12.5F, 40.0F, 70.4F, 90.0F), (IntPoint{12 + 58, 40}));
    EXPECT_EQ(SliderProbePoint(8, 13.5F, 40.0F, 13.5F, 10.0F), (IntPoint{14, 40}));
    EXPECT_EQ(SliderProbePoint(5, 10.0F, 40.0F, 70.0F, 90.0F), (IntPoint{10, 90}));
    EXPECT_EQ(SliderProbePoint(0, 10.0F, 40.0F, 70.0F, 90.0F), (IntPoint{0, 0}));
    EXPECT_EQ(ViewProbePoint(0, 10.0F, 40.0F, 70.0F, 90.0F), (IntPoint{70, 40}));
    EXPECT_EQ(ViewProbePoint(1, 10.0F, 40.0F, 70.0F, 90.0F), (IntPoint{10, 90}));
}

TEST(ClickAndDragProbe, PressValueOfSteppedAndReversedSliders)
{
    EXPECT_EQ(SliderSelectionValue(0.3F, 0, 0, false), 0.3F);
    EXPECT_EQ(SliderSelectionValue(0.3F, 0, 0, true), 0.7F);
    EXPECT_EQ(SliderSelectionValue(0.6F, 5, 5, false), 0.75F); // item 3 of 5
    EXPECT_EQ(SliderSelectionValue(1.0F, 5, 5, false), 1.0F);  // the last item, not one past it
    EXPECT_EQ(SliderSelectionValue(0.6F, 1, 5, false), 0.0F);
    EXPECT_EQ(SliderSelectionValue(0.6F, 5, 0, true), 1.0F);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
