#include "jucequorvellib/src/graphics/SysexMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace Quorvel::JuceQuorvelLib {
namespace {

std::vector<std::uint8_t> BytesOf(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return {data, data + message.getRawDataSize()};
}

TEST(SysexMessage, DataBytesKeepTheirLowSevenBits)
{
    std::vector<std::uint8_t> bytes;
    AppendSysexByte(bytes, 0x80);
    AppendSysexByte(bytes, 0x1FF);
    AppendSysexByte(bytes, 0x45);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x7F, 0x45}));
}

struct FramingCase
{
    const char* name;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> framed;
};

class SysexFramingTest : public testing::TestWithParam<FramingCase>
{
};

TEST_P(SysexFramingTest, FramesInPlaceAndBuildsTheMessage)
{
    std::vector<std::uint8_t> bytes = GetParam().data;
    const juce::MidiMessage message = MakeSysexMessage(bytes);
    EXPECT_EQ(bytes, GetParam().framed);
    EXPECT_EQ(BytesOf(message), GetParam().framed);
    EXPECT_TRUE(message.isSysEx());
    EXPECT_EQ(message.getTimeStamp(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysexFramingTest,
    testing::Values(FramingCase{"Data", {0x7D, 0x01, 0x02}, {0xF0, 0x7D, 0x01, 0x02, 0xF7}},
                    FramingCase{"AlreadyStarted", {0xF0, 0x7D, 0x01}, {0xF0, 0x7D, 0x01, 0xF7}},
                    FramingCase{"Empty", {}, {0xF0, 0xF7}},
                    FramingCase{"LongerThanEightBytes",
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysexMessage, ASecondFramingAppendsASecondEnd)
{
    std::vector<std::uint8_t> bytes{0x10};
    MakeSysexMessage(bytes);
    MakeSysexMessage(bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xF0, 0x10, 0xF7, 0xF7}));
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
