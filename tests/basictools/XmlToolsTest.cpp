#include "basictools/xml/xml_tools.h"

#include "basictools/CException.h"
#include "basictools/xml/XMLReader.h"
#include "basictools/xml/XmlDocument.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <utf8.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace xml_tools = Quorvel::xml_tools;
using Quorvel::XmlDocument;

class XmlFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("xmltools-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = mFolder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path mFolder;
};

std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// The message without the "(place:line)" that CException appends.
std::string Text(const std::string& what)
{
    const std::size_t place = what.rfind('(');
    return place == std::string::npos ? what : what.substr(0, place);
}

TEST_F(XmlFiles, ReadFileToBufferReturnsRawBytesOrEmpty)
{
    const std::string bytes = std::string("a\r\nb\0c", 6);
    EXPECT_EQ(xml_tools::ReadFileToBuffer(Write("raw.bin", bytes)), bytes);
    EXPECT_EQ(xml_tools::ReadFileToBuffer((mFolder / "missing.xml").string()), "");
    EXPECT_EQ(xml_tools::ReadFileToBuffer(mFolder.string()), "") << "a folder is not a file";
}

TEST_F(XmlFiles, EmptyFileIsNotADocument)
{
    const std::string path = Write("empty.xml", "");
    std::unique_ptr<xml_tools::XmlDoc> document = std::make_unique<xml_tools::XmlDoc>();
    std::string buffer;
    EXPECT_FALSE(xml_tools::ParseXmlFile(path, document, buffer, false));
    EXPECT_EQ(xml_tools::ParseXmlFileRoot(path, document, buffer, false), nullptr);
    EXPECT_EQ(XmlDocument::FromFile(path, false), nullptr);

    std::unique_ptr<XmlDocument> holder = XmlDocument::FromString("<kept/>", false);
    EXPECT_FALSE(xml_tools::LoadXmlDocument(path, holder, false));
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->Root()->name(), "kept");

    const Quorvel::XMLReader reader(path);
    EXPECT_FALSE(reader.mLoaded);
    EXPECT_EQ(reader.mRoot, nullptr);
}

TEST_F(XmlFiles, ReaderFindsRootnode)
{
    const Quorvel::XMLReader reader(Write("gui.xml", "<?xml version=\"1.0\"?>\n<rootnode a=\"1\"><x/></rootnode>"));
    ASSERT_TRUE(reader.mLoaded);
    EXPECT_STREQ(reader.mRoot->first_attribute("a")->value(), "1");
    EXPECT_FALSE(Quorvel::XMLReader(Write("other.xml", "<other/>")).mLoaded);
    EXPECT_FALSE(Quorvel::XMLReader((mFolder / "missing.xml").string()).mLoaded);
}

TEST(XmlDocument, ByteOrderMarkIsSkipped)
{
    const auto document = XmlDocument::FromString("\xEF\xBB\xBF<rootnode v=\"1\"/>", false);
    ASSERT_NE(document->Root(), nullptr);
    EXPECT_STREQ(document->Root()->name(), "rootnode");
}

TEST(XmlDocument, RootDependsOnParseMode)
{
    const std::string text = "<?xml version=\"1.0\"?><!-- note --><rootnode/>";
    EXPECT_STREQ(XmlDocument::FromString(text, false)->Root()->name(), "rootnode");
    const auto full = XmlDocument::FromString(text, true);
    EXPECT_EQ(full->Root()->type(), rapidxml::node_comment) << "the comment after the declaration";
    EXPECT_STREQ(XmlDocument::FromString("<?xml version=\"1.0\"?><rootnode/>", true)->Root()->name(), "rootnode");
    EXPECT_EQ(XmlDocument::FromString("<?xml version=\"1.0\"?>", true)->Root(), nullptr);
}

TEST(XmlDocument, ClosingTagsAreCheckedOnlyInFullMode)
{
    EXPECT_NO_THROW(XmlDocument::FromString("<a></b>", false));
    EXPECT_NE(Message([] { XmlDocument::FromString("<a></b>", true); }).find("invalid closing tag name"), std::string::npos);
}

struct ParseErrorCase
{
    const char* label;
    std::string text;
    std::string excerpt;
};

class XmlParseError : public ::testing::TestWithParam<ParseErrorCase>
{
};

TEST_P(XmlParseError, QuotesWhereTheParserStopped)
{
    const std::string what = Message([&] { XmlDocument::FromString(GetParam().text, false); });
    const std::string prefix = "Failed to parse file: <string>\nwith message: \"";
    ASSERT_EQ(what.substr(0, prefix.size()), prefix) << what;
    const std::string location = "\"\nat location: " + GetParam().excerpt + "(";
    EXPECT_NE(what.find(location), std::string::npos) << what;
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlParseError,
    ::testing::Values(ParseErrorCase{"LongLine", "<a b=" + std::string(300, 'c') + "/>", std::string(100, 'c')},
                      ParseErrorCase{"StopsAtLineFeed", "<a b=cc\ndd/>", "cc"},
                      ParseErrorCase{"StopsAfterGreater", "<a b=c> tail", "c>"},
                      ParseErrorCase{"EndOfText", "<a", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(XmlFiles, ParseErrorNamesTheFile)
{
    const std::string path = Write("bad.xml", "<rootnode><oops</rootnode>");
    EXPECT_NE(Message([&] { XmlDocument::FromFile(path, false); }).find("Failed to parse file: " + path + "\n"), std::string::npos);
    std::unique_ptr<XmlDocument> holder;
    EXPECT_THROW(xml_tools::LoadXmlDocument(path, holder, false), Quorvel::CException);
    EXPECT_EQ(holder, nullptr);
}

struct ParseBoolCase
{
    const char* value;
    int expected; // -1: throws
};

class ParseBool : public ::testing::TestWithParam<ParseBoolCase>
{
};

TEST_P(ParseBool, AcceptsOnlyFourTexts)
{
    const auto& c = GetParam();
    if (c.expected >= 0) {
        EXPECT_EQ(xml_tools::ParseBool(c.value, "knob", "visible"), c.expected == 1);
        return;
    }
    EXPECT_EQ(Text(Message([&] { xml_tools::ParseBool(c.value, "knob", "visible"); })),
              std::string("Invalid argument for attribute visible in node knob: required one of 0, false, 1, true instead of : ") + c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseBool,
    ::testing::Values(ParseBoolCase{"true", 1}, ParseBoolCase{"1", 1}, ParseBoolCase{"false", 0}, ParseBoolCase{"0", 0},
                      ParseBoolCase{"True", -1}, ParseBoolCase{"yes", -1}, ParseBoolCase{" 1", -1}, ParseBoolCase{"", -1}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.value, info.index); });

struct VersionCase
{
    const char* version;
    int major, minor, patch;
    const char* error; // CException text, "invalid_argument", or null when it reads
};

class ReadVersion : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ReadVersion, ReadsThreeParts)
{
    const auto& c = GetParam();
    const auto document = XmlDocument::FromString(std::string("<rootnode version=\"") + c.version + "\"/>", false);
    int major = -1, minor = -1, patch = -1;
    if (c.error == nullptr) {
        EXPECT_TRUE(xml_tools::ReadVersion(document->Root(), major, minor, patch));
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(patch, c.patch);
    } else if (std::string(c.error) == "invalid_argument") {
        EXPECT_THROW(xml_tools::ReadVersion(document->Root(), major, minor, patch), std::invalid_argument);
    } else {
        EXPECT_EQ(Text(Message([&] { xml_tools::ReadVersion(document->Root(), major, minor, patch); })), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadVersion,
    ::testing::Values(VersionCase{"1.2.3", 1, 2, 3, nullptr}, VersionCase{"1.2.3.4", 1, 2, 3, nullptr},
                      VersionCase{" 1.2.3", 1, 2, 3, nullptr}, VersionCase{"10.0.127", 10, 0, 127, nullptr},
                      VersionCase{"2.0", 0, 0, 0, "Version without 2 . : 2.0"},
                      VersionCase{"3", 0, 0, 0, "Version without . : 3"},
                      VersionCase{"3.", 0, 0, 0, "Version without 2 . : 3."},
                      VersionCase{"1.2.", 0, 0, 0, "invalid_argument"}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.version, info.index); });

TEST(XmlAccessors, MissingVersionAndRequiredAttributes)
{
    const auto document = XmlDocument::FromString("<rootnode title=\"t\"/>", false);
    int major, minor, patch;
    EXPECT_EQ(Text(Message([&] { xml_tools::ReadVersion(document->Root(), major, minor, patch); })),
              "Attribute (version) required not defined");
    EXPECT_EQ(xml_tools::GetRequiredAttribute(document->Root(), "title"), "t");
    EXPECT_EQ(Text(Message([&] { xml_tools::GetRequiredAttribute(document->Root(), "size"); })),
              "Attribute (size) required not defined");
}

TEST(XmlAccessors, RequireNodeReportsCallerPlace)
{
    EXPECT_EQ(Message([] { xml_tools::RequireNode(nullptr, "Reader.cpp", 42, "bar", "Foo"); }),
              "Foo: Node (bar) required not defined (Reader.cpp:42)");
    EXPECT_EQ(Message([] { xml_tools::RequireNode(nullptr, "Reader.cpp", 7, "bar"); }),
              "Node (bar) required not defined (Reader.cpp:7)");
    const auto document = XmlDocument::FromString("<a/>", false);
    EXPECT_NO_THROW(xml_tools::RequireNode(document->Root(), "x", 1, "a"));
}

TEST(XmlAccessors, GetBoolAttributeNamesAttributeTwice)
{
    const auto document = XmlDocument::FromString("<n flag=\"maybe\" on=\"true\"/>", false);
    EXPECT_TRUE(xml_tools::GetBoolAttribute(document->Root()->first_attribute("on"), "on"));
    EXPECT_EQ(Text(Message([&] { xml_tools::GetBoolAttribute(document->Root()->first_attribute("flag"), "flag"); })),
              "Invalid argument for attribute flag in node flag: required one of 0, false, 1, true instead of : maybe");
    EXPECT_EQ(Text(Message([] { xml_tools::GetBoolAttribute(nullptr, "flag"); })), "Attribute empty for node flag");
}

TEST(XmlAccessors, PredefinedStyleName)
{
    const auto document = XmlDocument::FromString(
        "<r><predefined-style title=\"dark\"/><knob predefined-style=\"light\"/><plain/></r>", false);
    const auto* style = document->Root()->first_node("predefined-style");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(style), "dark");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(document->Root()->first_node("knob")), "light");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(document->Root()->first_node("plain")), "");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(nullptr), "");
}

TEST(XmlAccessors, BoolAttributeWithConstants)
{
    const auto document = XmlDocument::FromString(
        "<n a=\"1\" b=\"${OFF}\" c=\"${UNKNOWN}\" d=\"SHOW\" e=\"LEVEL\"/>", false);
    const auto* node = document->Root();
    const Quorvel::DoubleConstants numbers{{"LEVEL", 1.0}};
    const Quorvel::StringConstants texts{{"OFF", "0"}, {"SHOW", "true"}};
    // Literal texts never consult the tables: these tables would say otherwise.
    const Quorvel::DoubleConstants misleading{{"1", 0.0}};
    EXPECT_TRUE(xml_tools::GetBoolAttributeWithConstants(node->first_attribute("a"), "n", misleading, texts, true));
    EXPECT_FALSE(xml_tools::GetBoolAttributeWithConstants(node->first_attribute("b"), "n", numbers, texts, true));
    EXPECT_TRUE(xml_tools::GetBoolAttributeWithConstants(node->first_attribute("d"), "n", numbers, texts, false));
    EXPECT_TRUE(xml_tools::GetBoolAttributeWithConstants(node->first_attribute("e"), "n", numbers, texts, false));
    EXPECT_EQ(Text(Message([&] { xml_tools::GetBoolAttributeWithConstants(node->first_attribute("c"), "n", numbers, texts, true); })),
              "Invalid argument for attribute c in node n: required one of 0, false, 1, true instead of : ${UNKNOWN}");
    EXPECT_EQ(Text(Message([&] { xml_tools::GetBoolAttributeWithConstants(nullptr, "n", numbers, texts, true); })),
              "Attribute empty for node n");
}

// Descriptions may come from anywhere: any text ends in a document or a CException, and a parsed
// document prints (or refuses invalid UTF-8) without reading outside its text.
TEST(XmlDocument, RandomMutationsNeverCrash)
{
    const std::string seed = "<?xml version=\"1.0\"?>\n<!-- c --><rootnode syntax_version=\"2\">"
                             "<for src=\"i\" from=\"1\" to=\"3\"><knob title=\"k_${i}\" x='1&amp;2'/></for>"
                             "<label>caf\xC3\xA9 &lt;&#233;&#x20AC;</label><![CDATA[raw]]></rootnode>\n";
    static const char kSymbols[] = "<>/=\"'&;!?[]-# \xC3\x80" "a";
    std::mt19937 random(777);
    std::size_t parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = kSymbols[random() % (sizeof(kSymbols) - 1)]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        for (const bool full : {false, true}) {
            try {
                const auto document = XmlDocument::FromString(text, full);
                ++parsed;
                xml_tools::ToString(&document->Document());
            } catch (const Quorvel::CException&) {
            } catch (const utf8::exception&) {
            }
        }
    }
    EXPECT_GT(parsed, 0u);
}

} // namespace
