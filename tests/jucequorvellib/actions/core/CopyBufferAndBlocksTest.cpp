#include "jucequorvellib/src/actions/core/ABStates.h"
#include "jucequorvellib/src/actions/core/BlockGroups.h"
#include "jucequorvellib/src/actions/core/ParamBlocks.h"
#include "jucequorvellib/src/actions/core/ParamCopyBuffer.h"
#include "jucequorvellib/src/actions/core/ViewLinkPropagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

struct PasteCase
{
    const char* name;
    int bufferItems;
    int start;
    bool intoSelected;
    std::vector<bool> selected;
    std::vector<PasteStep> steps;
};

class PlanPasteTest : public testing::TestWithParam<PasteCase>
{
};

TEST_P(PlanPasteTest, ItemsAndSources)
{
    const PasteCase& c = GetParam();
    EXPECT_EQ(PlanPaste(3, c.bufferItems, c.start, c.intoSelected, c.selected), c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanPasteTest,
    testing::Values(PasteCase{"TwoItemsFromItemOne", 2, 1, false, {}, {{1, 0}, {2, 1}}},
                    PasteCase{"TwoItemsFromTheLastKeepsTheFirstOnly", 2, 2, false, {}, {{2, 0}}},
                    PasteCase{"FromBeforeTheFirstItemSkipsTheFirstCopy", 2, -1, false, {}, {{0, 1}}},
                    PasteCase{"EmptyBufferWritesNothing", 0, 0, false, {}, {}},
                    PasteCase{"SelectedItemsTakeTheFirstCopy", 2, 1, true, {true, false, true}, {{0, 0}, {2, 0}}},
                    PasteCase{"EmptyBufferIntoSelectedWritesNothing", 0, 0, true, {true, true, true}, {}}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(ParamCopyBufferTest, DataBlocksKeepTheirLengthAndLongOnesAreRefused)
{
    ParamCopyBuffer buffer(1, 2, true);
    EXPECT_FALSE(buffer.AppendValue(0.5F));
    EXPECT_FALSE(buffer.AppendData(std::vector<std::uint8_t>(ParamCopyBuffer::kMaxDataBytes + 1, 1)));
    EXPECT_TRUE(buffer.AppendData(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(buffer.AppendData(std::vector<std::uint8_t>(ParamCopyBuffer::kMaxDataBytes, 9)));
    EXPECT_FALSE(buffer.AppendData(std::vector<std::uint8_t>{4})); // full
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(0).begin(), buffer.Data(0).end()), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(buffer.Data(1).size(), ParamCopyBuffer::kMaxDataBytes);
    EXPECT_EQ(buffer.Items(), 1);
}

TEST(ParamCopyBufferTest, TransactionNameTakesTheItemNumberAtItsFirstAtSign)
{
    EXPECT_EQ(PasteTransactionName("Paste @", 2), "Paste 2");
    EXPECT_EQ(PasteTransactionName("@ to @", 12), "12 to @");
    EXPECT_EQ(PasteTransactionName("Paste", 2), "Paste");
}

struct ResetCase
{
    const char* name;
    const char* text;
    std::size_t size;
    bool accepted;
    std::vector<std::uint8_t> flags;
};

class ResetPositionsTest : public testing::TestWithParam<ResetCase>
{
};

TEST_P(ResetPositionsTest, Flags)
{
    std::vector<std::uint8_t> flags;
    EXPECT_EQ(ParseResetPositions(GetParam().text, GetParam().size, flags), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(flags, GetParam().flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResetPositionsTest,
                         testing::Values(ResetCase{"TwoPositions", "0;2", 3, true, {1, 0, 1}},
                                         ResetCase{"EmptyPieceIsZero", "2;;1", 3, true, {1, 1, 1}},
                                         ResetCase{"EmptyTextIsZero", "", 2, true, {1, 0}},
                                         ResetCase{"PositionOfTheSizeIsRefused", "0;3", 3, false, {}},
                                         ResetCase{"NegativeIsRefused", "-1", 3, false, {}}),
                         [](const testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

TEST(AffinityOrderTest, EqualValuesKeepTheirListOrder)
{
    const std::vector<float> values{0.5F, 0.2F, 0.5F, 0.9F};
    EXPECT_EQ(AffinityOrder(LinkAffinity::Min, values), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(AffinityOrder(LinkAffinity::Max, values), (std::vector<int>{3, 0, 2, 1}));
    EXPECT_EQ(AffinityOrder(LinkAffinity::None, values), (std::vector<int>{0, 1, 2, 3}));
}

TEST(ParamBlocksTest, ContainingBlockAndOverlap)
{
    bool overlap = false;
    const std::vector<ParamBlock> blocks{{100, 20}, {300, 5}};
    EXPECT_EQ(FindContainingBlock(blocks, 119, overlap), 0);
    EXPECT_EQ(FindContainingBlock(blocks, 120, overlap), -1);
    EXPECT_EQ(FindContainingBlock(blocks, 304, overlap), 1);
    EXPECT_FALSE(overlap);
    FindContainingBlock({{100, 20}, {110, 20}}, 115, overlap);
    EXPECT_TRUE(overlap);
}

TEST(ParamBlocksTest, ShiftNeverLeavesTheIdRange)
{
    const std::vector<ParamBlock> blocks{{100, 20}};
    EXPECT_EQ(BlockShift(blocks, 0, 0, 2, 105), 40);
    EXPECT_EQ(BlockShift(blocks, 0, 2, 1, 145), -20);
    EXPECT_EQ(BlockShift(blocks, -1, 0, 2, 7), 0);
    EXPECT_EQ(BlockShift(blocks, 0, 5, 0, 50), std::nullopt);
    EXPECT_EQ(BlockShift(blocks, 0, 0, 1, 0xFFFFFFFEu - 19), std::nullopt);
}

struct SelectionCase
{
    const char* name;
    int step;
    bool firstItemNone;
    int maxIndex;
    int current;
    std::optional<int> index;
};

class SelectedBlockIndexTest : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(SelectedBlockIndexTest, Index)
{
    const SelectionCase& c = GetParam();
    EXPECT_EQ(SelectedBlockIndex(c.step, c.firstItemNone, c.maxIndex, c.current), c.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectedBlockIndexTest,
                         testing::Values(SelectionCase{"StepIsIndex", 2, false, -1, 0, 2},
                                         SelectionCase{"CurrentIndexDoesNothing", 2, false, -1, 2, std::nullopt},
                                         SelectionCase{"FirstItemNoneStepZeroDoesNothing", 0, true, -1, 1, std::nullopt},
                                         SelectionCase{"FirstItemNoneStepOneIsIndexZero", 1, true, -1, 1, 0},
                                         SelectionCase{"LastAllowedIndex", 2, false, 2, 0, 2},
                                         SelectionCase{"PastTheMaximumIsIgnored", 3, false, 2, 0, std::nullopt}),
                         [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(ABStatesTest, ExchangeWritesTheDifferingFloatsAndEveryBlockAtItsPresentSize)
{
    ABStates states;
    states.AddFloat(1, 0.2F, 0.2F);
    states.AddFloat(2, 0.3F, 0.7F);
    states.AddFloat(3, std::numeric_limits<float>::quiet_NaN(), 0.1F);
    states.AddData(9);
    states.TrackData(9, std::vector<std::uint8_t>{1, 2, 3, 4});
    states.Duplicate();
    states.TrackData(9, std::vector<std::uint8_t>{5, 6});
    std::vector<std::string> writes;
    std::size_t presentSize = 2;
    const auto exchange = [&] {
        states.Exchange([&](std::uint32_t id, float value) { writes.push_back(std::to_string(id) + "=" + std::to_string(value)); },
                        [&](std::uint32_t) { return presentSize; },
                        [&](std::uint32_t id, std::span<const std::uint8_t> bytes) {
                            std::string text = std::to_string(id) + ":";
                            for (auto b : bytes)
                                text += std::to_string(b);
                            writes.push_back(text);
                        });
    };
    states.AddFloat(2, 0.3F, 0.7F); // sides differ again after the copy
    exchange();
    EXPECT_EQ(writes, (std::vector<std::string>{"2=0.700000", "9:12"})); // 1 equal, 3 NaN; 9 cut to its size
    EXPECT_EQ(states.OtherFloats().at(2), 0.3F);
    writes.clear();
    presentSize = 3;
    exchange();
    EXPECT_EQ(writes, (std::vector<std::string>{"2=0.300000", "9:560"})); // padded with zeros
}

TEST(ABStatesTest, RestoringTheOtherSideUndoesACopy)
{
    ABStates states;
    states.AddFloat(1, 0.2F, 0.8F);
    states.AddData(9);
    const auto saved = states.SaveOther();
    states.TrackData(9, std::vector<std::uint8_t>{7});
    states.Duplicate();
    EXPECT_EQ(states.OtherFloats().at(1), 0.2F);
    states.RestoreOther(saved);
    EXPECT_EQ(states.OtherFloats().at(1), 0.8F);
    EXPECT_TRUE(states.OtherBlocks().at(9).empty());
    EXPECT_FALSE(states.TrackValue(9, 0.5F)); // a data parameter takes no value
}

TEST(BlockGroupsTest, AddressesAndPairsOfGroupsOfDifferentLengths)
{
    const ModifierBlock envelope{100, 20, {}, {}};
    const ModifierBlock sample{600, 2, {}, {}};
    const std::vector<BlockGroup> one{{envelope, sample}};
    EXPECT_EQ(ModifierParamIds(one, 2, 1), (std::vector<std::uint32_t>{100, 120, 600, 602}));
    const auto third = AddressBlocks(one, 3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->position, 3);
    const std::vector<BlockGroup> two{{envelope, sample}, {ModifierBlock{140, 20, {}, {}}}};
    EXPECT_FALSE(AddressBlocks(two, 2));
    const auto pairs = PairBlocks(*AddressBlocks(two, 0), *AddressBlocks(two, 1), 2);
    EXPECT_EQ(pairs, (std::vector<BlockPair>{{100, 140, 100, 0}, {101, 141, 101, 0}}));
    EXPECT_TRUE(IsIgnored({3, 7, 9}, 7));
    EXPECT_FALSE(IsIgnored({3, 7, 9}, 8));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
