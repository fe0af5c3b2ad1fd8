#include "jucequorvellib/src/Utils/ImageFileHeader.h"

#include "ImageBytes.h"
#include "jucequorvellib/src/Utils/StripArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using test::Bytes;

struct HeaderCase
{
    const char* name;
    const char* file;
    Bytes bytes;
    std::optional<ImageSize> size;
};

class ImageHeaderTest : public testing::TestWithParam<HeaderCase>
{
protected:
    test::TempFolder mFolder;
};

TEST_P(ImageHeaderTest, ReadsTheSizeFromTheFile)
{
    const HeaderCase& c = GetParam();
    const auto path = mFolder.Path() / c.file;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(GetImageSizeFromFile(path.string()), c.size);
    if (!std::string(c.file).ends_with(".svg")) {
        EXPECT_EQ(GetImageSizeFromBytes(c.bytes), c.size);
    }
}

Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

const HeaderCase kHeaderCases[] = {
    {"Png", "a.png", test::PngHeader(640, 480), ImageSize{640, 480}},
    {"Gif", "a.gif", test::GifHeader(33, 17), ImageSize{33, 17}},
    {"BaselineJpeg", "a.jpg", test::JpegHeader(300, 200, 0xC0), ImageSize{300, 200}},
    {"ProgressiveJpeg", "b.jpg", test::JpegHeader(1024, 768, 0xC2), ImageSize{1024, 768}},
    {"StripArchive", "k.qstr", BuildStripArchive(48, 50, {{1, 2, 3}}), ImageSize{48, 50}},
    {"TwentyThreeBytes", "short.png", Truncated(test::PngHeader(1, 1), 23), std::nullopt},
    {"Svg", "a.svg", test::PngHeader(5, 5), std::nullopt},
    {"Text", "a.txt", Bytes(40, 'a'), std::nullopt},
    // The start of frame lies past the end of the file.
    {"JpegCutBeforeFrame", "cut.jpg", Truncated(test::JpegHeader(300, 200, 0xC2), 40), std::nullopt},
    // A segment length that jumps beyond the file.
    {"JpegHugeSegment", "huge.jpg", test::JpegHeader(300, 200, 0xC2, 0xFFF0), ImageSize{300, 200}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ImageHeaderTest, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ImageHeader, MissingFileHasNoSize)
{
    EXPECT_EQ(GetImageSizeFromFile("/no/such/file.png"), std::nullopt);
}

TEST(ImageHeader, JpegSegmentPointingPastTheEndHasNoSize)
{
    Bytes bytes = test::JpegHeader(300, 200, 0xC2);
    bytes[22] = 0xFF; // the comment segment's length becomes 0xFF14
    EXPECT_EQ(GetImageSizeFromBytes(bytes), std::nullopt);
}

// Random corruptions of every format: the reader must stay inside the bytes and end.
TEST(ImageHeaderFuzz, CorruptedHeadersNeverLeaveTheBuffer)
{
    std::mt19937 random(1234);
    const Bytes seeds[] = {test::PngHeader(10, 10), test::GifHeader(3, 4), test::JpegHeader(300, 200, 0xC2),
                           BuildStripArchive(4, 4, {{1}, {2}})};
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = seeds[round % 4];
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (random() % 3 == 0)
            bytes.resize(random() % (bytes.size() + 1));
        const auto size = GetImageSizeFromBytes(bytes);
        if (size) {
            EXPECT_GE(size->width, 0);
            EXPECT_GE(size->height, 0);
        }
    }
}

} // namespace
