#include "jucequorvellib/src/actions/core/LayoutDistribution.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/actions/core/TabMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib::ActionLogic;

LayoutSlot Flexible(float length, bool visible = true)
{
    LayoutSlot slot;
    slot.length = length;
    slot.axisSize = static_cast<int>(length);
    slot.visible = visible;
    return slot;
}

// Runs one pass (rescale, then place) and records every placement.
std::vector<SlotPlacement> Pass(std::vector<LayoutSlot>& slots, float axis, int cross, bool store = false)
{
    RescaleLengths(slots, axis, static_cast<float>(cross));
    std::vector<SlotPlacement> placed;
    PlaceSlots(slots, cross, true, store, [&](std::size_t, const SlotPlacement& p) {
        placed.push_back(p);
        return p.length;
    });
    return placed;
}

std::vector<int> Positions(const std::vector<SlotPlacement>& placed)
{
    std::vector<int> result;
    for (const auto& p : placed)
        result.push_back(p.position);
    return result;
}

std::vector<int> Lengths(const std::vector<SlotPlacement>& placed)
{
    std::vector<int> result;
    for (const auto& p : placed)
        result.push_back(p.length);
    return result;
}

TEST(LayoutDistributionTest, FlexibleItemsShareAShrunkContainerInProportion)
{
    std::vector<LayoutSlot> slots{Flexible(100), Flexible(100), Flexible(200)};
    const auto placed = Pass(slots, 200, 300);
    EXPECT_EQ(Positions(placed), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(Lengths(placed), (std::vector<int>{50, 50, 100}));
    EXPECT_EQ(placed[1].cross, 300);
}

TEST(LayoutDistributionTest, RoundingErrorsAreCarriedSoTheItemsFillTheContainerExactly)
{
    std::vector<LayoutSlot> slots{Flexible(33.3F), Flexible(33.3F), Flexible(33.4F)};
    const auto placed = Pass(slots, 100, 10);
    EXPECT_EQ(Positions(placed), (std::vector<int>{0, 33, 67}));
    EXPECT_EQ(Lengths(placed), (std::vector<int>{33, 34, 33}));
}

TEST(LayoutDistributionTest, AHiddenItemTakesNoRoom)
{
    std::vector<LayoutSlot> slots{Flexible(100), Flexible(100, false), Flexible(100)};
    const auto placed = Pass(slots, 300, 10);
    EXPECT_EQ(Positions(placed), (std::vector<int>{0, 150, 150}));
    EXPECT_EQ(placed[2].length, 150);
}

TEST(LayoutDistributionTest, MinimumAndMaximumLengthsAreScaledAndTheMaximumWins)
{
    std::vector<LayoutSlot> slots{Flexible(100), Flexible(100)};
    slots[0].minLength = 80;
    slots[0].scale = 1.5F;
    EXPECT_EQ(Lengths(Pass(slots, 100, 10))[0], 120);

    std::vector<LayoutSlot> crossed{Flexible(100), Flexible(100)};
    crossed[0].minLength = 80;
    crossed[0].maxLength = 30;
    EXPECT_EQ(Lengths(Pass(crossed, 100, 10))[0], 30);
}

TEST(LayoutDistributionTest, WithoutFreeRoomFlexibleLengthsBecomeFractionsThatComeBackWithRoom)
{
    LayoutSlot fixed;
    fixed.fixed = true;
    fixed.declaredAxis = 100;
    fixed.length = 100;
    std::vector<LayoutSlot> slots{Flexible(30), fixed, Flexible(90)};
    Pass(slots, 100, 10);
    EXPECT_NEAR(slots[0].length + slots[2].length, 1.0F, 1e-6F);
    EXPECT_NEAR(slots[2].length / slots[0].length, 3.0F, 1e-4F);

    const auto placed = Pass(slots, 300, 10);
    EXPECT_EQ(Lengths(placed), (std::vector<int>{50, 100, 150}));
}

TEST(LayoutDistributionTest, AKeepRatioItemFollowsTheContainerAcross)
{
    LayoutSlot ratio;
    ratio.keepRatio = true;
    ratio.length = 50;
    ratio.crossSize = 100;
    std::vector<LayoutSlot> slots{ratio, Flexible(100)};
    const auto placed = Pass(slots, 400, 200);
    EXPECT_EQ(placed[0].length, 100);
    EXPECT_EQ(placed[0].cross, 200);
    EXPECT_EQ(placed[1].position, 100);
}

TEST(LayoutDistributionTest, StoredLengthsAreTheRoundedOnes)
{
    std::vector<LayoutSlot> slots{Flexible(33.3F), Flexible(66.7F)};
    Pass(slots, 100, 10, true);
    EXPECT_FLOAT_EQ(slots[0].length, 33.0F);
    EXPECT_FLOAT_EQ(slots[1].length, 67.0F);
}

TEST(LayoutDistributionTest, AResizedItemInAFixedLengthLayoutMakesTheOthersGiveWay)
{
    LayoutSlot fixed;
    fixed.fixed = true;
    fixed.length = 40;
    std::vector<LayoutSlot> slots{Flexible(100), Flexible(100), Flexible(160), fixed};
    GiveWay(slots, 0, 200);
    EXPECT_FLOAT_EQ(slots[0].length, 200.0F);
    EXPECT_NEAR(slots[1].length, 100.0F - 100.0F * 100.0F / 300.0F, 1e-3F);
    EXPECT_NEAR(slots[2].length, 160.0F - 160.0F * 100.0F / 300.0F, 1e-3F);
    EXPECT_FLOAT_EQ(slots[3].length, 40.0F);

    std::vector<LayoutSlot> clipped{Flexible(100), Flexible(100)};
    GiveWay(clipped, 1, 1000);
    EXPECT_FLOAT_EQ(clipped[1].length, 199.0F);
}

TEST(LayoutDistributionTest, GivingWayWithNothingElseKeepsTheOthers)
{
    std::vector<LayoutSlot> slots{Flexible(0), Flexible(0)};
    GiveWay(slots, 0, 5);
    EXPECT_FALSE(std::isnan(slots[1].length));
}

TEST(TabMappingTest, ValueOfATabIsItsShareOfTheItemsLessOne)
{
    EXPECT_FLOAT_EQ(ValueOfTab(1, 4), 1.0F / 3.0F);
    EXPECT_FLOAT_EQ(ValueOfTab(3, 4), 1.0F);
    EXPECT_FLOAT_EQ(ValueOfTab(0, 1), 0.0F);
    for (int tab = 0; tab < 5; ++tab)
        EXPECT_EQ(StepIndexOf(ValueOfTab(tab, 5), 5), tab);
}

} // namespace
