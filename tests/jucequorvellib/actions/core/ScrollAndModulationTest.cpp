#include "jucequorvellib/src/actions/core/BoundsScroll.h"
#include "jucequorvellib/src/actions/core/ModulationBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

// A ruler twice as wide as its 400-pixel view, a point 12 pixels wide (margin 6); the point is
// given by its x in the view.
struct ScrollCase
{
    const char* name;
    int rulerX;
    int pointInView;
    int expected;
};

class ScrollAmounts : public testing::TestWithParam<ScrollCase>
{
};

TEST_P(ScrollAmounts, BringTheDraggedPointBackWithoutShowingTheRulerEnds)
{
    const ScrollCase& c = GetParam();
    const RulerGeometry ruler{c.rulerX, 800, 400};
    EXPECT_EQ(ScrollAmount(ruler, c.pointInView - c.rulerX, PointMargin(12.0F)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BoundsScroll, ScrollAmounts,
    testing::Values(ScrollCase{"TenPixelsPastTheLeftEdgeMovesByDistancePlusHalfWidth", -100, -10, 16},
                    ScrollCase{"NearTheRulerStartMovesOnlyToTheStart", -10, -10, 10},
                    ScrollCase{"RulerAtItsStartDoesNotMove", 0, -5, 0},
                    ScrollCase{"PointInsideTheViewDoesNotMove", -100, 200, 0},
                    ScrollCase{"PointExactlyAtTheLeftMarginDoesNotMove", -100, 6, 0},
                    ScrollCase{"PointExactlyAtTheRightMarginDoesNotMove", -100, 394, 0},
                    ScrollCase{"TenPixelsPastTheRightEdgeMovesLeft", -100, 410, -16},
                    ScrollCase{"NearTheRulerEndMovesOnlyToTheEnd", -395, 410, -5},
                    ScrollCase{"RulerAtItsEndDoesNotMove", -400, 405, 0}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(BoundsScroll, MarginIsHalfThePointWidthTruncated)
{
    EXPECT_EQ(PointMargin(12.0F), 6);
    EXPECT_EQ(PointMargin(13.0F), 6);
    EXPECT_EQ(PointMargin(0.9F), 0);
}

TEST(BoundsScroll, MovedRulerStaysBetweenItsTwoEnds)
{
    EXPECT_EQ(ScrolledRulerX({-100, 800, 400}, 16), -84);
    EXPECT_EQ(ScrolledRulerX({-10, 800, 400}, 16), 0);
    EXPECT_EQ(ScrolledRulerX({-395, 800, 400}, -16), -400);
}

TEST(ModulationBlocks, IdsMapToDestinationMajorPairsInsideTheBlockOnly)
{
    const ModulationBlocks blocks(3, 2);
    EXPECT_EQ(blocks.PairOf(100, 105), (ModulationPair{2, 1}));
    EXPECT_EQ(blocks.PairOf(100, 100), (ModulationPair{0, 0}));
    EXPECT_EQ(blocks.PairOf(100, 102), (ModulationPair{1, 0}));
    EXPECT_FALSE(blocks.PairOf(100, 106).has_value());
    EXPECT_FALSE(blocks.PairOf(100, 99).has_value());
    EXPECT_FALSE(blocks.PairOf(-1, 0).has_value());
    EXPECT_FALSE(ModulationBlocks(3, 0).PairOf(100, 100).has_value());
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t s = 0; s < 2; ++s)
            EXPECT_EQ(blocks.PairOf(100, blocks.IdOf(100, {d, s})), (ModulationPair{d, s}));
}

TEST(ModulationBlocks, SelectorStepZeroSelectsNothing)
{
    EXPECT_EQ(SelectedIndexOfStep(0), -1);
    EXPECT_EQ(SelectedIndexOfStep(1), 0);
    EXPECT_EQ(SelectedIndexOfStep(4), 3);
}

TEST(ModulationBlocks, GroupListsReadEveryPiece)
{
    EXPECT_EQ(ParseGroupList("1,3"), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(ParseGroupList("2, x"), (std::vector<std::int32_t>{2, 0}));
    EXPECT_TRUE(ParseGroupList("").empty());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
