#include "basictools/digest/FileDigest.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct DigestCase
{
    std::string content;
    const char* md5;
};

class StreamMD5 : public ::testing::TestWithParam<DigestCase>
{
};

TEST_P(StreamMD5, DigestsEveryByte)
{
    std::istringstream in(GetParam().content, std::ios::binary);
    EXPECT_EQ(Quorvel::GetStreamMD5(in), GetParam().md5);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamMD5,
    ::testing::Values(DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      DigestCase{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                      // One block exactly, and one byte more (block boundaries of the 8 KB reads).
                      DigestCase{std::string(8192, 'a'), "221994040b14294bdf7fbc128e66633c"},
                      DigestCase{std::string(8193, 'a'), "b7652d9bca37038c342cc0c492dd70f9"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.content.size(), "bytes"); });

TEST(StreamMD5, StartsAtTheCurrentPosition)
{
    std::istringstream in("xxabc", std::ios::binary);
    in.seekg(2);
    EXPECT_EQ(Quorvel::GetStreamMD5(in), "900150983cd24fb0d6963f7d28e17f72");
}

class FileMatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("digest-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(mFolder / name, std::ios::binary) << bytes;
        return (mFolder / name).string();
    }

    fs::path mFolder;
};

TEST_F(FileMatches, ComparesSizeThenDigest)
{
    const std::string sample = std::string(20000, '\x7f') + "tail";
    const std::string path = Write("sample.wav", sample);

    std::istringstream same(sample, std::ios::binary);
    EXPECT_TRUE(Quorvel::FileMatchesStream(path, same, sample.size()));

    std::string changed = sample;
    changed[12345] = 'x';
    std::istringstream different(changed, std::ios::binary);
    EXPECT_FALSE(Quorvel::FileMatchesStream(path, different, changed.size()));

    std::istringstream unread(sample, std::ios::binary);
    EXPECT_FALSE(Quorvel::FileMatchesStream(path, unread, sample.size() + 1));
    EXPECT_EQ(unread.tellg(), 0) << "a size mismatch reads nothing";

    std::istringstream empty("");
    EXPECT_TRUE(Quorvel::FileMatchesStream(Write("empty.wav", ""), empty, 0));
}

TEST_F(FileMatches, MissingOrUnreadableFileAnswersFalse)
{
    std::istringstream content("abc");
    EXPECT_FALSE(Quorvel::FileMatchesStream((mFolder / "missing.wav").string(), content, 3));
    EXPECT_FALSE(Quorvel::FileMatchesStream(mFolder.string(), content, 3)) << "a folder";
}

} // namespace
