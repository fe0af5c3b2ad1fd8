#include "ziptool/src/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Quorvel::ZipFile;

std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8
           | static_cast<unsigned char>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string ToArchive(const ZipFile& zip)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    zip.Write(out);
    return out.str();
}

ZipFile FromArchive(const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    ZipFile zip;
    zip.Read(in);
    return zip;
}

bool Add(ZipFile& zip, const std::string& name, const std::string& content)
{
    std::istringstream in(content, std::ios::binary);
    return zip.AddFile(name, in);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BinaryContent(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

class ZipFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("ziptool-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    static bool HaveTool(const char* tool)
    {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }

    int Run(const std::string& command) const
    {
        return std::system(("cd '" + mFolder.string() + "' && " + command + " >/dev/null 2>&1").c_str());
    }

    fs::path mFolder;
};

TEST(ZipFileLayout, EmptyArchiveIsOnlyTheEndRecord)
{
    const std::string bytes = ToArchive(ZipFile());
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(Le32(bytes, 0), 0x06054b50u);
    EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));
}

TEST(ZipFileLayout, OffsetsFollowHeadersNamesAndContents)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "abc"));
    ASSERT_TRUE(Add(zip, "b", "12345"));
    ASSERT_EQ(zip.GetEntries().size(), 2u);
    EXPECT_EQ(zip.GetEntries()[0].localHeaderOffset, 0u);
    EXPECT_EQ(zip.GetEntries()[1].localHeaderOffset, 34u);

    const std::string bytes = ToArchive(zip);
    const std::size_t end = bytes.size() - 22;
    EXPECT_EQ(Le32(bytes, end), 0x06054b50u);
    EXPECT_EQ(Le16(bytes, end + 8), 2u);
    EXPECT_EQ(Le16(bytes, end + 10), 2u);
    EXPECT_EQ(Le32(bytes, end + 16), 70u);            // directory start
    EXPECT_EQ(Le32(bytes, end + 12), 2u * (46 + 1));   // directory size
    EXPECT_EQ(Le32(bytes, 70), 0x02014b50u);
    EXPECT_EQ(Le16(bytes, 4), 10u) << "version needed to extract";
    EXPECT_EQ(Le32(bytes, 14), ZipFile::Crc32("abc"));
}

TEST(ZipFileLayout, Crc32MatchesTheZipCheckValue)
{
    EXPECT_EQ(ZipFile::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ZipFile::Crc32(""), 0u);
    EXPECT_EQ(ZipFile::Crc32("6789", ZipFile::Crc32("12345")), 0xCBF43926u) << "continued CRC";
}

TEST(ZipFileAdd, SecondFileOfTheSameNameIsRefused)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "preset.xml", "first"));
    EXPECT_FALSE(Add(zip, "preset.xml", "second"));
    EXPECT_EQ(zip.GetEntries().size(), 1u);
    EXPECT_EQ(zip.GetContents().at("preset.xml"), "first");
}

TEST(ZipFileAdd, StreamIsReadFromItsBeginning)
{
    ZipFile zip;
    std::istringstream in("whole content", std::ios::binary);
    std::string skipped;
    in >> skipped;
    ASSERT_TRUE(zip.AddFile("f", in));
    EXPECT_EQ(zip.GetContents().at("f"), "whole content");
}

TEST(ZipFileAdd, RefusesMoreEntriesThanTheFormatCounts)
{
    ZipFile zip;
    for (std::size_t i = 0; i < ZipFile::kMaxEntries; ++i)
        ASSERT_TRUE(Add(zip, std::to_string(i), "")) << i;
    EXPECT_FALSE(Add(zip, "one too many", "x"));
    const std::string bytes = ToArchive(zip);
    EXPECT_EQ(Le16(bytes, bytes.size() - 22 + 10), 0xFFFFu);
    EXPECT_EQ(FromArchive(bytes).GetContents().size(), ZipFile::kMaxEntries);
}

TEST(ZipFileRoundTrip, NamesContentsAndEntriesSurvive)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "bank/preset 1.xml", "<rootnode/>\n"));
    ASSERT_TRUE(Add(zip, "bank/image.png", BinaryContent(70000, 1)));
    ASSERT_TRUE(Add(zip, "empty", ""));
    ASSERT_TRUE(Add(zip, "caf\xC3\xA9", "accented name"));

    const ZipFile back = FromArchive(ToArchive(zip));
    EXPECT_EQ(back.GetContents(), zip.GetContents());
    EXPECT_EQ(back.GetEntries(), zip.GetEntries());
}

TEST(ZipFileRead, NotAZipLeavesTheObjectEmpty)
{
    for (const char* bytes : {"", "PK", "<rootnode/>"}) {
        const ZipFile zip = FromArchive(bytes);
        EXPECT_TRUE(zip.GetContents().empty());
        EXPECT_TRUE(zip.GetEntries().empty());
    }
}

struct DamageCase
{
    const char* label;
    std::size_t offset; // from the start of the archive (first entry "data.bin" at 0)
    const char* expected;
};

class ZipFileDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(ZipFileDamage, IsRefusedWithItsReason)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "data.bin", BinaryContent(100, 2)));
    std::string bytes = ToArchive(zip);
    bytes[GetParam().offset] = static_cast<char>(bytes[GetParam().offset] ^ 0x5A);
    try {
        FromArchive(bytes);
        FAIL() << "damaged archive accepted";
    } catch (const Quorvel::CException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipFileDamage,
    ::testing::Values(
        DamageCase{"content byte", 30 + 8 + 50, "CRC-32 of data.bin"},
        DamageCase{"local crc", 14, "incorrect local header always"},
        DamageCase{"local method", 8, "incorrect local header always"},
        DamageCase{"directory signature", 138, "signature of end dir central in zip file is"},
        DamageCase{"end record disk", 138 + 54 + 4, "We dont support more than one disk, this disk id is "}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (auto& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(ZipFileRead, EveryTruncationIsRefused)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "one.txt", "first file"));
    ASSERT_TRUE(Add(zip, "two.txt", "second file, a bit longer"));
    const std::string bytes = ToArchive(zip);
    for (std::size_t length = 4; length < bytes.size(); ++length) {
        ZipFile partial;
        std::istringstream in(bytes.substr(0, length), std::ios::binary);
        EXPECT_THROW(partial.Read(in), Quorvel::CException) << "cut at " << length;
    }
}

// Any input, however malformed, ends in a result or a CException: no crash, no hang, no
// read outside the data (the sanitizer build checks the latter).
TEST(ZipFileRead, RandomMutationsNeverCrash)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.xml", "<rootnode version=\"1.2.3\"/>"));
    ASSERT_TRUE(Add(zip, "b.bin", BinaryContent(300, 3)));
    ASSERT_TRUE(Add(zip, "c", ""));
    const std::string seed = ToArchive(zip);

    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes[at] = static_cast<char>(0xFF); break;
            case 2: bytes.erase(at, 1 + random() % 16); break;
            default: bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(random()))); break;
            }
            if (bytes.empty())
                bytes = "P";
        }
        ZipFile target;
        std::istringstream in(bytes, std::ios::binary);
        try {
            target.Read(in);
        } catch (const Quorvel::CException&) {
        }
    }
}

struct NameCase
{
    const char* name;
    bool safe;
};

class ZipEntryNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ZipEntryNames, SafeToExtract)
{
    EXPECT_EQ(ZipFile::IsSafeEntryName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipEntryNames,
    ::testing::Values(NameCase{"preset.xml", true}, NameCase{"bank/sub/preset.xml", true},
                      NameCase{"..preset", true}, NameCase{"a/..b/c", true},
                      NameCase{"", false}, NameCase{"/etc/passwd", false}, NameCase{"\\share\\x", false},
                      NameCase{"..", false}, NameCase{"../x", false}, NameCase{"a/../../x", false},
                      NameCase{"a\\..\\x", false}, NameCase{"a/..", false}, NameCase{"C:evil", false},
                      NameCase{"c:/windows", false}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.name, info.index); });

TEST_F(ZipFileOnDisk, DebianUnzipAcceptsOurArchive)
{
    if (!HaveTool("unzip"))
        GTEST_SKIP() << "unzip is not installed (scripts/bootstrap installs it)";
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "bank.xml", "<rootnode>\n\t<preset title=\"A\"/>\n</rootnode>\n"));
    ASSERT_TRUE(Add(zip, "images/bank.png", BinaryContent(5000, 4)));
    ASSERT_TRUE(Add(zip, "empty.txt", ""));
    {
        std::ofstream out(mFolder / "bundle.zip", std::ios::binary);
        zip.Write(out);
        ASSERT_TRUE(out.good());
    }
    EXPECT_EQ(Run("unzip -t bundle.zip"), 0);
    ASSERT_EQ(Run("unzip -q bundle.zip -d out"), 0);
    for (const auto& [name, content] : zip.GetContents())
        EXPECT_EQ(ReadFile(mFolder / "out" / name), content) << name;
}

struct ZipToolCase
{
    const char* label;
    const char* options;
    bool readable;
};

class ZipFileFromZipTool : public ZipFileOnDisk, public ::testing::WithParamInterface<ZipToolCase>
{
};

TEST_P(ZipFileFromZipTool, ReadsStoredArchivesAndRefusesCompressedOnes)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is not installed (scripts/bootstrap installs it)";
    const std::string text = std::string(4000, 'a') + "end";
    const std::string binary = BinaryContent(3000, 5);
    fs::create_directories(mFolder / "in" / "sub");
    WriteFile(mFolder / "in" / "text.txt", text);
    WriteFile(mFolder / "in" / "sub" / "data.bin", binary);
    ASSERT_EQ(Run(std::string("cd in && zip -q ") + GetParam().options + " ../made.zip text.txt sub/data.bin"), 0);

    std::ifstream in(mFolder / "made.zip", std::ios::binary);
    ZipFile zip;
    if (!GetParam().readable) {
        try {
            zip.Read(in);
            FAIL() << "compressed archive accepted";
        } catch (const Quorvel::CException& e) {
            EXPECT_NE(std::string(e.what()).find("only stored files can be read"), std::string::npos) << e.what();
        }
        return;
    }
    zip.Read(in);
    ASSERT_EQ(zip.GetContents().size(), 2u);
    EXPECT_EQ(zip.GetContents().at("text.txt"), text);
    EXPECT_EQ(zip.GetContents().at("sub/data.bin"), binary);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipFileFromZipTool,
    ::testing::Values(ZipToolCase{"StoredNoExtra", "-0 -X", true},
                      // Without -X, zip puts time and owner extra fields in the local headers.
                      ZipToolCase{"StoredWithLocalExtraFields", "-0", true},
                      ZipToolCase{"Deflated", "-9", false}),
    [](const auto& info) { return std::string(info.param.label); });

// Collects what the process log writes while a test switches it on.
class LogLines : public Quorvel::CLog::Output
{
public:
    explicit LogLines(const fs::path& folder)
    {
        const std::string config = (folder / "log.conf").string();
        std::ofstream(config) << "LogInRelease 1\nLogOutputColors 0\ncommon debug\n";
        ::testing::internal::CaptureStdout();
        Quorvel::CLog::AttachClient([config] { return config; });
        Quorvel::CLog::Instance()->SetOutput(this);
    }
    ~LogLines() override
    {
        Quorvel::CLog::Instance()->SetOutput(nullptr);
        Quorvel::CLog::DetachClient();
        ::testing::internal::GetCapturedStdout();
    }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mText += line;
    }
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }

private:
    mutable std::mutex mMutex;
    std::string mText;
};

TEST_F(ZipFileOnDisk, WarningsAndErrorsGoToTheLog)
{
    LogLines log(mFolder);
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "1"));
    EXPECT_FALSE(Add(zip, "a", "2"));
    FromArchive("not a zip");
    std::string damaged = ToArchive(zip);
    damaged[damaged.size() - 22 + 4] = 1; // disk number
    EXPECT_THROW(FromArchive(damaged), Quorvel::CException);

    const std::string text = log.Text();
    EXPECT_NE(text.find("| common      | warning | This file a is already in the ZipFile\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| common      | warning | there is no data in this zip, or it is corrupted\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| common      | error   | We dont support more than one disk, this disk id is 1the central dir records start on disk 0\n"),
              std::string::npos) << text;
}

} // namespace
