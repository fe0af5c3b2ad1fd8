#include "jucequorvellib/src/Utils/StripArchive.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using Status = StripArchiveReader::Status;
using Bytes = std::vector<std::uint8_t>;

// Eight frames whose bytes say which frame they are.
std::vector<Bytes> EightFrames()
{
    std::vector<Bytes> frames;
    for (std::uint8_t i = 1; i <= 8; ++i)
        frames.push_back(Bytes(3 + i, i));
    return frames;
}

struct IndexCase
{
    const char* name;
    std::int32_t index;
    Status status;
};

class StripIndexTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(StripIndexTest, ReadsTheFrameOfItsOffsetEntry)
{
    const Bytes archive = BuildStripArchive(48, 50, EightFrames());
    const auto frame = StripArchiveReader::ReadFrame(archive, GetParam().index);
    EXPECT_EQ(frame.status, GetParam().status);
    EXPECT_EQ(frame.header.frameCount, 8u);
    if (frame.status == Status::kOk)
        EXPECT_EQ(frame.bytes, Bytes(3 + GetParam().index, static_cast<std::uint8_t>(GetParam().index)));
    else
        EXPECT_TRUE(frame.bytes.empty());
}

const IndexCase kIndexCases[] = {
    {"First", 1, Status::kOk},
    {"Last", 8, Status::kOk},
    {"PastTheLast", 9, Status::kBadIndex},
    {"Zero", 0, Status::kBadIndex},
    {"Negative", -3, Status::kBadIndex},
};

INSTANTIATE_TEST_SUITE_P(Cases, StripIndexTest, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(StripArchive, ShortAndForeignFilesAreRefused)
{
    const Bytes archive = BuildStripArchive(48, 50, EightFrames());
    EXPECT_EQ(StripArchiveReader::ReadFrame(Bytes(archive.begin(), archive.begin() + 10), 1).status,
              Status::kTruncatedHeader);
    EXPECT_EQ(StripArchiveReader::ReadFrame(Bytes{'Q', 'S'}, 1).status, Status::kTruncatedHeader);
    Bytes foreign = archive;
    foreign[0] = 'P';
    EXPECT_EQ(StripArchiveReader::ReadFrame(foreign, 1).status, Status::kBadMagic);
}

TEST(StripArchive, OffsetsOutsideTheFileAreRefused)
{
    Bytes archive = BuildStripArchive(48, 50, EightFrames());
    Bytes pastTheEnd = archive;
    pastTheEnd[20] = 0xFF; // frame 1 offset far beyond the file
    pastTheEnd[23] = 0x7F;
    EXPECT_EQ(StripArchiveReader::ReadFrame(pastTheEnd, 1).status, Status::kBadFrameOffset);
    Bytes intoTheHeader = archive;
    intoTheHeader[20 + 4 * 2] = 4; // frame 3 would start inside the header
    intoTheHeader[21 + 4 * 2] = 0;
    EXPECT_EQ(StripArchiveReader::ReadFrame(intoTheHeader, 3).status, Status::kBadFrameOffset);
    // A frame count larger than the file's offset table: reading a missing entry is a short read.
    Bytes hugeCount = archive;
    hugeCount.resize(20 + 4 * 8);
    hugeCount[10] = 0x10;
    EXPECT_EQ(StripArchiveReader::ReadFrame(hugeCount, 100000).status, Status::kTruncatedHeader);
}

TEST(StripArchive, ReadsFromAFile)
{
    test::TempFolder folder;
    const Bytes archive = BuildStripArchive(48, 50, EightFrames());
    const auto path = folder.Path() / "knob.qstr";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
    const auto frame = StripArchiveReader::ReadFrame(path.string(), 8);
    EXPECT_EQ(frame.status, Status::kOk);
    EXPECT_EQ(frame.bytes, Bytes(11, 8));
    const auto missing = StripArchiveReader::ReadFrame((folder.Path() / "none.qstr").string(), 1);
    EXPECT_EQ(missing.status, Status::kCannotOpen);
    EXPECT_FALSE(missing.error.empty());
}

// Random corruptions: every frame handed out lies inside the archive and the reader ends.
TEST(StripArchiveFuzz, CorruptedArchivesStayInBounds)
{
    std::mt19937 random(99);
    const Bytes seed = BuildStripArchive(48, 50, EightFrames());
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % (bytes.size() + 1));
        const auto index = static_cast<std::int32_t>(random() % 12) - 1;
        const auto frame = StripArchiveReader::ReadFrame(bytes, index);
        if (frame.status == Status::kOk) {
            EXPECT_FALSE(frame.bytes.empty());
            EXPECT_LE(frame.bytes.size(), bytes.size() - kStripHeaderSize);
        }
    }
}

} // namespace
