#include "jucequorvellib/src/actions/core/DataBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {
namespace {

// Parameters by id, with every write kept as text.
class RecordingTargets final : public IDataBlockTargets
{
public:
    float GetValue(std::uint32_t id) override { return values[id]; }
    std::span<const std::uint8_t> GetData(std::uint32_t id) override { return data[id]; }
    void WriteValue(std::uint32_t id, float value, bool notify) override
    {
        values[id] = value;
        writes.push_back("value " + std::to_string(id) + " " + std::to_string(value) + (notify ? " notify" : ""));
    }
    void WriteData(std::uint32_t id, std::span<const std::uint8_t> bytes) override
    {
        data[id].assign(bytes.begin(), bytes.end());
        writes.push_back("data " + std::to_string(id) + " " + std::to_string(bytes.size()));
    }

    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, std::vector<std::uint8_t>> data;
    std::vector<std::string> writes;
};

std::vector<std::uint8_t> Bytes(float first, std::size_t total, std::uint8_t last)
{
    std::vector<std::uint8_t> bytes(total, 0xEE);
    std::memcpy(bytes.data(), &first, sizeof first);
    bytes.back() = last;
    return bytes;
}

std::vector<std::uint8_t> FloatBytes(float value)
{
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// A float P1, four skipped bytes and a byte P2, as a description declares them.
const std::vector<DataBlock> kFloatSkipByte = {{1, 4, 1}, {kSkippedBlock, 4, 1}, {2, 1, 1}};

TEST(DataBlockSplit, NineBytesFeedTheFloatAndTheByteAndSkipTheMiddle)
{
    RecordingTargets targets;
    EXPECT_TRUE(SplitDataBlocks(Bytes(0.25F, 9, 51), kFloatSkipByte, targets));
    EXPECT_EQ(targets.writes,
              (std::vector<std::string>{"value 1 " + std::to_string(0.25F), "value 2 " + std::to_string(0.2F) + " notify"}));
}

TEST(DataBlockSplit, EightBytesWriteTheFloatThenStopBeforeTheByte)
{
    RecordingTargets targets;
    EXPECT_FALSE(SplitDataBlocks(Bytes(0.25F, 8, 0), kFloatSkipByte, targets));
    EXPECT_EQ(targets.writes, (std::vector<std::string>{"value 1 " + std::to_string(0.25F)}));
}

TEST(DataBlockSplit, CheckValueDecidesWhetherAnEqualFloatIsWrittenAgain)
{
    for (const std::uint8_t check : {std::uint8_t{0}, std::uint8_t{1}}) {
        RecordingTargets targets;
        targets.values[1] = 0.5F;
        const std::vector<DataBlock> blocks = {{1, 4, check}};
        SplitDataBlocks(FloatBytes(0.5F), blocks, targets);
        EXPECT_EQ(targets.writes.size(), check == 0 ? 1U : 0U) << "check_value " << int(check);
    }
}

TEST(DataBlockSplit, OtherSizesPassRawBytesAndNegativeSizesNeverRead)
{
    RecordingTargets targets;
    const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<DataBlock> blocks = {{7, 6, 1}, {8, -3, 1}, {9, 2, 1}};
    EXPECT_FALSE(SplitDataBlocks(source, blocks, targets));
    EXPECT_EQ(targets.writes, (std::vector<std::string>{"data 7 6"}));
    EXPECT_EQ(targets.data[7], (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(DataBlockBuild, RoundTripKeepsEveryBlockAndZeroesSkippedBytes)
{
    RecordingTargets targets;
    targets.values[1] = 0.75F;
    targets.values[2] = 200.0F / 255.0F;
    targets.data[3] = {9, 8, 7, 6, 5, 4, 3, 2, 1}; // longer than its block: cut to the block
    const std::vector<DataBlock> blocks = {{1, 4, 1}, {kSkippedBlock, 3, 1}, {2, 1, 1}, {3, 8, 1}};
    std::vector<std::uint8_t> out(16, 0xAA);
    EXPECT_TRUE(BuildDataFromBlocks(blocks, targets, out));

    RecordingTargets back;
    back.values[1] = -1.0F;
    EXPECT_TRUE(SplitDataBlocks(out, blocks, back));
    EXPECT_EQ(back.values[1], 0.75F);
    EXPECT_EQ(NormalizedToByte(back.values[2]), 200);
    EXPECT_EQ(back.data[3], (std::vector<std::uint8_t>{9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[6], 0);
}

TEST(DataBlockBuild, BlocksBeyondTheSourceStopTheBuildWithoutWritingPastIt)
{
    RecordingTargets targets;
    targets.values[1] = 0.5F;
    targets.data[2] = std::vector<std::uint8_t>(64, 0x11);
    const std::vector<DataBlock> blocks = {{1, 4, 1}, {2, 32, 1}};
    std::vector<std::uint8_t> storage(12, 0x55);
    const std::span<std::uint8_t> out(storage.data(), 8);
    EXPECT_FALSE(BuildDataFromBlocks(blocks, targets, out));
    EXPECT_EQ(storage[8], 0x55); // the bytes after the source are untouched
    EXPECT_EQ(storage[4], 0);    // the block that did not fit left its bytes zero
}

struct ForwardCase
{
    const char* name;
    ForwardCopyState state;
    std::optional<float> expected;
};

class ForwardCopy : public testing::TestWithParam<ForwardCase>
{
};

TEST_P(ForwardCopy, WritesWhatTheTargetNeeds)
{
    const auto& c = GetParam();
    EXPECT_EQ(ForwardCopyValue(c.state), c.expected);
}

// {discrete, target index, target items, target value, source index, source value, if_dest_equals, dest_offset}
INSTANTIATE_TEST_SUITE_P(
    DataDispatcher, ForwardCopy,
    testing::Values(ForwardCase{"DiscreteIndexPlusOffset", {true, 0, 5, 0.0F, 2, 0.0F, -1.0F, 1.0F}, 0.75F},
                    ForwardCase{"DiscreteAlreadyThere", {true, 3, 5, 0.75F, 2, 0.0F, -1.0F, 1.0F}, std::nullopt},
                    ForwardCase{"DiscreteOffsetTruncated", {true, 0, 5, 0.0F, 2, 0.0F, -1.0F, 1.9F}, 0.75F},
                    ForwardCase{"DiscreteAboveLastItemIsClamped", {true, 0, 5, 0.0F, 4, 0.0F, -1.0F, 3.0F}, 1.0F},
                    ForwardCase{"DiscreteBelowFirstItemIsClamped", {true, 2, 5, 0.5F, 1, 0.0F, -1.0F, -4.0F}, 0.0F},
                    ForwardCase{"DiscreteClampedOntoCurrentWritesNothing", {true, 4, 5, 1.0F, 4, 0.0F, -1.0F, 9.0F}, std::nullopt},
                    ForwardCase{"DiscreteSingleItem", {true, 1, 1, 0.0F, 0, 0.0F, -1.0F, 0.0F}, 0.0F},
                    ForwardCase{"DiscreteConditionMet", {true, 0, 5, 0.0F, 2, 0.0F, 0.0F, 0.0F}, 0.5F},
                    ForwardCase{"DiscreteConditionNotMet", {true, 1, 5, 0.25F, 2, 0.0F, 0.0F, 0.0F}, std::nullopt},
                    ForwardCase{"ContinuousCopies", {false, 0, 0, 0.1F, 0, 0.6F, -1.0F, 0.0F}, 0.6F},
                    ForwardCase{"ContinuousEqualWritesNothing", {false, 0, 0, 0.6F, 0, 0.6F, -1.0F, 0.0F}, std::nullopt},
                    ForwardCase{"ContinuousConditionMet", {false, 0, 0, 0.0F, 0, 0.6F, 0.0F, 0.0F}, 0.6F},
                    ForwardCase{"ContinuousConditionNotMet", {false, 0, 0, 0.2F, 0, 0.6F, 0.0F, 0.0F}, std::nullopt}),
    [](const testing::TestParamInfo<ForwardCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Quorvel::JuceQuorvelLib::ActionLogic
