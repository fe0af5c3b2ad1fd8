#include "tools/render/MidiFile.h"

#include "basictools/CException.h"
#include "SmfBuilder.h"

#include <gtest/gtest.h>

namespace {

using Quorvel::test::SmfBuilder;
using Quorvel::tools::ParseMidiFile;

TEST(MidiFile, RunningStatusAndDefaultTempo)
{
    // 480 ticks per quarter at the default 120 BPM: 1 tick = 1/960 s.
    const auto bytes = SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                         SmfBuilder::Track({{0, {0x90, 60, 100}},
                                                            {480, {64, 90}}, // running status
                                                            {480, {60, 0}},  // note-on of velocity 0
                                                            {0, {0xC1, 5}},  // one data byte
                                                            {960, {0x80, 64, 0}}})});
    const auto events = ParseMidiFile(bytes, "t.mid");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_DOUBLE_EQ(events[0].seconds, 0.0);
    EXPECT_DOUBLE_EQ(events[1].seconds, 0.5);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(events[1].data1, 64);
    EXPECT_EQ(events[1].data2, 90);
    EXPECT_DOUBLE_EQ(events[2].seconds, 1.0);
    EXPECT_EQ(events[2].data2, 0); // kept as sent: the engine treats it as a note-off
    EXPECT_EQ(events[3].status, 0xC1);
    EXPECT_EQ(events[3].data1, 5);
    EXPECT_DOUBLE_EQ(events[4].seconds, 2.0);
}

TEST(MidiFile, TempoMapFromAnyTrackAppliesToAllTracks)
{
    // Track 0: tempo 60 BPM from tick 960 (after two quarters at 120 BPM = 1 s).
    // Track 1: notes at ticks 480, 960, 1440 plus a sysex and a text meta event to skip.
    const auto bytes = SmfBuilder::Join(
        {SmfBuilder::Header(1, 2, 480),
         SmfBuilder::Chunk("XFIH", {1, 2, 3}), // unknown chunk: skipped
         SmfBuilder::Track({{960, SmfBuilder::Tempo(1000000)}}),
         SmfBuilder::Track({{0, {0xF0, 0x03, 0x7E, 0x01, 0xF7}},
                            {0, {0xFF, 0x01, 0x02, 'h', 'i'}},
                            {480, {0x90, 60, 100}},
                            {480, {0x90, 62, 100}},
                            {480, {0x90, 64, 100}}})});
    const auto events = ParseMidiFile(bytes, "t.mid");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_DOUBLE_EQ(events[0].seconds, 0.5);
    EXPECT_DOUBLE_EQ(events[1].seconds, 1.0);
    EXPECT_DOUBLE_EQ(events[2].seconds, 2.0); // one quarter at 60 BPM after the change
}

TEST(MidiFile, SimultaneousEventsOfTwoTracksKeepFileOrder)
{
    const auto bytes = SmfBuilder::Join({SmfBuilder::Header(1, 2, 96),
                                         SmfBuilder::Track({{96, {0xB0, 64, 127}}}),
                                         SmfBuilder::Track({{96, {0x90, 60, 80}}})});
    const auto events = ParseMidiFile(bytes, "t.mid");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].status, 0xB0);
    EXPECT_EQ(events[1].status, 0x90);
}

TEST(MidiFile, SmpteDivision)
{
    // 25 frames per second, 40 ticks per frame: a tick is one millisecond.
    const std::uint16_t division = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);
    const auto bytes = SmfBuilder::Join(
        {SmfBuilder::Header(0, 1, division), SmfBuilder::Track({{0, SmfBuilder::Tempo(1)}, {250, {0x90, 60, 1}}})});
    const auto events = ParseMidiFile(bytes, "t.mid");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].seconds, 0.25, 1e-12);
}

struct BadFile
{
    const char* name;
    SmfBuilder::Bytes bytes;
    const char* message;
};

class MidiFileErrors : public testing::TestWithParam<BadFile>
{
};

TEST_P(MidiFileErrors, AreRefusedWithTheReason)
{
    try
    {
        ParseMidiFile(GetParam().bytes, "bad.mid");
        FAIL() << "accepted";
    }
    catch (const Quorvel::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("bad.mid"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

SmfBuilder::Bytes Truncated()
{
    auto bytes = SmfBuilder::Join({SmfBuilder::Header(0, 1, 480), SmfBuilder::Track({{0, {0x90, 60, 100}}})});
    bytes.resize(bytes.size() - 6);
    return bytes;
}

SmfBuilder::Bytes WithTrackLength(std::uint32_t length)
{
    auto bytes = SmfBuilder::Join({SmfBuilder::Header(0, 1, 480), SmfBuilder::Track({{0, {0x90, 60, 100}}})});
    for (int i = 0; i < 4; ++i)
        bytes[14 + 4 + i] = std::uint8_t(length >> (24 - 8 * i));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MidiFileErrors,
    testing::Values(
        BadFile{"Empty", {}, "not a Standard MIDI File"},
        BadFile{"Riff", SmfBuilder::Join({SmfBuilder::Chunk("RIFF", {0, 0, 0, 0, 0, 0})}), "not a Standard MIDI File"},
        BadFile{"Format2", SmfBuilder::Join({SmfBuilder::Header(2, 1, 480), SmfBuilder::Track({})}), "format 2"},
        BadFile{"ZeroDivision", SmfBuilder::Join({SmfBuilder::Header(0, 1, 0), SmfBuilder::Track({})}), "0 ticks"},
        BadFile{"Truncated", Truncated(), "runs past the end of the file"},
        BadFile{"HugeTrackLength", WithTrackLength(0xFFFFFFF0u), "runs past the end of the file"},
        BadFile{"MissingTrack", SmfBuilder::Join({SmfBuilder::Header(1, 3, 480), SmfBuilder::Track({})}), "1 of its 3 tracks"},
        BadFile{"DataWithoutStatus", SmfBuilder::Join({SmfBuilder::Header(0, 1, 480), SmfBuilder::Track({{0, {60, 100}}})}),
                "without a status"},
        BadFile{"LongDelta", SmfBuilder::Join({SmfBuilder::Header(0, 1, 480),
                                               SmfBuilder::Chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}),
                "longer than four bytes"},
        BadFile{"EventPastTrackEnd", SmfBuilder::Join({SmfBuilder::Header(0, 1, 480), SmfBuilder::Chunk("MTrk", {0x00, 0x90, 60})}),
                "unexpected end of data"},
        BadFile{"MetaPastTrackEnd",
                SmfBuilder::Join({SmfBuilder::Header(0, 1, 480), SmfBuilder::Chunk("MTrk", {0x00, 0xFF, 0x01, 0x7F, 'x'})}),
                "runs past the end of its track"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(MidiFile, MissingFileIsAClearError)
{
    EXPECT_THROW(Quorvel::tools::ReadMidiFile("/nonexistent/x.mid"), Quorvel::CException);
}

} // namespace
