#include "basictools/xml/xml_tools.h"

#include "basictools/xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace xml_tools = Quorvel::xml_tools;
using Quorvel::XmlDocument;

class XmlSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("xmlwrite-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        fs::permissions(mFolder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(mFolder);
    }

    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

    static std::string Read(const std::string& path) { return xml_tools::ReadFileToBuffer(path); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    std::size_t FileCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()));
    }

    fs::path mFolder;
};

std::unique_ptr<XmlDocument> NewDocument(xml_tools::XmlNode*& root)
{
    auto holder = std::make_unique<XmlDocument>();
    root = xml_tools::CreateDocument(holder);
    return holder;
}

TEST_F(XmlSaving, NewDocumentIsThreeLines)
{
    xml_tools::XmlNode* root = nullptr;
    const auto holder = NewDocument(root);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(xml_tools::SaveXmlFile(Path("new.xml"), holder));
    EXPECT_EQ(Read(Path("new.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n");
    EXPECT_EQ(xml_tools::CreateDocument(std::unique_ptr<XmlDocument>()), nullptr);
    EXPECT_FALSE(xml_tools::SaveXmlFile(Path("none.xml"), std::unique_ptr<XmlDocument>()));
    EXPECT_FALSE(fs::exists(Path("none.xml")));
}

struct EscapeCase
{
    const char* label;
    std::string value;
    std::string printed; // the attribute as printed
};

class XmlAttributePrinting : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(XmlAttributePrinting, EscapesToPureAscii)
{
    xml_tools::XmlNode* root = nullptr;
    const auto holder = NewDocument(root);
    xml_tools::AppendAttribute(holder->Document(), root, "v", GetParam().value);
    std::string text;
    xml_tools::PrintNodeToString(text, root, 0, 0);
    EXPECT_EQ(text, "<rootnode v=" + GetParam().printed + "/>\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlAttributePrinting,
    ::testing::Values(EscapeCase{"LineFeed", "a\nb", "\"a&#10;b\""}, EscapeCase{"EAcute", "caf\xC3\xA9", "\"caf&#xe9;\""},
                      EscapeCase{"Euro", "\xE2\x82\xAC", "\"&#x20ac;\""}, EscapeCase{"Emoji", "\xF0\x9F\x8E\xB9", "\"&#x1f3b9;\""},
                      EscapeCase{"BothQuotes", "say \"it's\"", "'say \"it&apos;s\"'"},
                      EscapeCase{"SingleQuote", "it's", "\"it's\""}, EscapeCase{"Markup", "<a & b>", "\"&lt;a &amp; b&gt;\""},
                      EscapeCase{"TabAndReturn", "a\tb\rc", "\"a\tb\rc\""}, EscapeCase{"Empty", "", "\"\""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(XmlPrinting, LayoutOfChildrenAndText)
{
    const auto document = XmlDocument::FromString(
        "<rootnode><label title=\"t\">caf\xC3\xA9</label><mixed>text<b/></mixed><empty></empty></rootnode>", false);
    EXPECT_EQ(xml_tools::ToString(&document->Document()),
              "<rootnode>\n"
              "\t<label title=\"t\">caf&#xe9;</label>\n"
              "\t<mixed>\n"
              "\t\ttext\n"
              "\t\t<b/>\n"
              "\t</mixed>\n"
              "\t<empty/>\n"
              "</rootnode>\n\n");
    std::string flat;
    xml_tools::PrintNodeToString(flat, document->Root(), xml_tools::kPrintNoIndenting, 3);
    EXPECT_EQ(flat, "<rootnode><label title=\"t\">caf&#xe9;</label><mixed>text<b/></mixed><empty/></rootnode>");
}

TEST(XmlPrinting, FullModeNodesKeepTheirForm)
{
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE gui><!-- a & b --><?pi data?><r><![CDATA[<x>&]]></r>";
    const auto document = XmlDocument::FromString(text, true);
    std::ostringstream out;
    xml_tools::PrintNode(out, &document->Document(), 0, 0);
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\"?>\n<!DOCTYPE gui>\n<!-- a & b -->\n<?pi data?>\n<r>\n\t<![CDATA[<x>&]]>\n</r>\n\n");
}

TEST(XmlPrinting, InvalidUtf8Throws)
{
    const struct
    {
        std::string text;
        bool (*check)(const std::exception&);
    } cases[] = {
        {"\xC3(", [](const std::exception& e) { return dynamic_cast<const utf8::invalid_utf8*>(&e) != nullptr; }},
        {"ab\xE2\x82", [](const std::exception& e) { return dynamic_cast<const utf8::not_enough_room*>(&e) != nullptr; }},
        {"\xED\xA0\x80", [](const std::exception& e) { return dynamic_cast<const utf8::invalid_utf8*>(&e) != nullptr
                                                            || dynamic_cast<const utf8::invalid_code_point*>(&e) != nullptr; }},
    };
    for (const auto& c : cases) {
        std::string out;
        try {
            xml_tools::EscapeText(c.text.data(), c.text.data() + c.text.size(), 0, out);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.check(e)) << e.what();
        }
    }
}

TEST_F(XmlSaving, NonAsciiTextReadsBackByteIdentical)
{
    const std::string values[] = {"caf\xC3\xA9 \xE2\x82\xAC 100", "line 1\nline 2", "\xF0\x9F\x8E\xB9 \"q\" 'a' <&>",
                                  "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    xml_tools::XmlNode* root = nullptr;
    const auto holder = NewDocument(root);
    for (const std::string& value : values) {
        xml_tools::XmlNode* item = xml_tools::AppendChild(holder->Document(), "item", root);
        xml_tools::AppendAttribute(holder->Document(), item, "value", value);
    }
    ASSERT_TRUE(xml_tools::SaveXmlFile(Path("text.xml"), holder));
    const std::string saved = Read(Path("text.xml"));
    for (const char c : saved)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "printed XML is pure ASCII";

    const auto back = XmlDocument::FromFile(Path("text.xml"), false);
    std::size_t i = 0;
    for (auto* item = back->Root()->first_node("item"); item != nullptr; item = item->next_sibling("item"), ++i)
        EXPECT_EQ(std::string(item->first_attribute("value")->value()), values[i]);
    EXPECT_EQ(i, std::size(values));
}

TEST_F(XmlSaving, FailedSaveLeavesTheTargetAsItWas)
{
    const std::string target = Path("prefs.xml");
    Write(target, "<rootnode old=\"1\"/>\n");

    xml_tools::XmlNode* root = nullptr;
    const auto holder = NewDocument(root);
    xml_tools::AppendAttribute(holder->Document(), root, "bad", "\xC3(");
    EXPECT_FALSE(xml_tools::SaveXmlFile(target, holder));
    EXPECT_EQ(Read(target), "<rootnode old=\"1\"/>\n");
    EXPECT_EQ(FileCount(), 1u) << "no temporary file left behind";

    xml_tools::XmlNode* goodRoot = nullptr;
    const auto good = NewDocument(goodRoot);
    EXPECT_FALSE(xml_tools::SaveXmlFile(Path("missing-folder/prefs.xml"), good));
    if (::geteuid() != 0) {
        fs::permissions(mFolder, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(xml_tools::SaveXmlFile(target, good));
        fs::permissions(mFolder, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(Read(target), "<rootnode old=\"1\"/>\n");
    }
    EXPECT_TRUE(xml_tools::SaveXmlFile(target, good));
    EXPECT_EQ(Read(target), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n");
    EXPECT_EQ(FileCount(), 1u);
}

TEST(XmlBuilding, CopyNodeDuplicatesTemplatesAcrossDocuments)
{
    const auto source = XmlDocument::FromString(
        "<template title=\"knob\" x=\"1\"><style color=\"red\"/><label>Gain</label></template>", false);
    xml_tools::XmlNode* root = nullptr;
    const auto target = NewDocument(root);
    {
        const std::string name = "copy"; // a temporary: names are copied into the document
        xml_tools::CopyNode(target->Document(), name, root, source->Root());
    }
    EXPECT_EQ(xml_tools::ToString(root),
              "<rootnode>\n\t<copy title=\"knob\" x=\"1\">\n\t\t<style color=\"red\"/>\n\t\t<label>Gain</label>\n\t</copy>\n</rootnode>\n");
}

TEST(XmlRawText, AttributeSearchIsPlainText)
{
    EXPECT_EQ(xml_tools::FindAttributeInText("<a max=\"3\" x=\"1\"/>", "x"), 5u) << "the tail of max";
    EXPECT_EQ(xml_tools::FindAttributeInText("<a x = \"1\" y=\"2\"/>", "x"), 3u);
    EXPECT_EQ(xml_tools::FindAttributeInText("<a y = \"1\" x=\"2\"/>", "x"), 11u) << "first form that occurs wins";
    EXPECT_EQ(xml_tools::FindAttributeInText("<a/>", "x"), std::string::npos);

    EXPECT_EQ(xml_tools::GetAttributeValueInText("<k title=\"child:parent\"/>", "title", true), "child");
    EXPECT_EQ(xml_tools::GetAttributeValueInText("<k title=\"child:parent\"/>", "title", false), "child:parent");
    EXPECT_EQ(xml_tools::GetAttributeValueInText("<k title=\"open", "title", false), "open");
    EXPECT_EQ(xml_tools::GetAttributeValueInText("", "title", false), "");
    EXPECT_EQ(xml_tools::GetAttributeValueInText("<k/>", "title", false), "");

    std::string text = "<k a=\"1\" title=\"t\" b=\"2\"/>";
    xml_tools::RemoveAttributeInText(text, "title");
    EXPECT_EQ(text, "<k a=\"1\"  b=\"2\"/>");
    text = "<k a=\"1\" title=\"unclosed";
    xml_tools::RemoveAttributeInText(text, "title");
    EXPECT_EQ(text, "<k a=\"1\" ");
    text = "<k/>";
    xml_tools::RemoveAttributeInText(text, "title");
    EXPECT_EQ(text, "<k/>");

    std::string before = "x", after = "y";
    xml_tools::SplitAtColon("plain", before, after);
    EXPECT_EQ(before + "|" + after, "|");
    xml_tools::SplitAtColon("a:b:c", before, after);
    EXPECT_EQ(before + "|" + after, "a|b:c");
}

TEST_F(XmlSaving, ReplaceNodeRewritesOnlyThatNode)
{
    const std::string original = "<?xml version=\"1.0\"?>\n<rootnode>\n"
                                 "\t<knob title=\"gain\" x=\"1\"/>\n"
                                 "\t<group title=\"box\">\n\t\t<knob title=\"inner\"/>\n\t</group>\n"
                                 "\t<label   title=\"keep\"   weird = \"spacing\" />\n"
                                 "</rootnode>\n";
    Write(Path("gui.xml"), original);

    auto edited = XmlDocument::FromString("<group title=\"box\" w=\"3\"><knob title=\"inner\" y=\"2\"/></group>", true);
    ASSERT_TRUE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), edited->Root()));
    EXPECT_EQ(Read(Path("gui.xml")),
              "<?xml version=\"1.0\"?>\n<rootnode>\n"
              "\t<knob title=\"gain\" x=\"1\"/>\n"
              "\t<group title=\"box\" w=\"3\">\n\t<knob title=\"inner\" y=\"2\"/>\n</group>\n"
              "\t<label   title=\"keep\"   weird = \"spacing\" />\n"
              "</rootnode>\n");

    auto leaf = XmlDocument::FromString("<knob title=\"gain\" x=\"5\"/>", true);
    ASSERT_TRUE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), leaf->Root()));
    EXPECT_NE(Read(Path("gui.xml")).find("\t<knob title=\"gain\" x=\"5\"/>\n\t<group"), std::string::npos);
}

TEST_F(XmlSaving, ReplaceNodeLeavesFileUntouchedWhenItCannot)
{
    const std::string original = "<rootnode>\n\t<knob title=\"gain\"/>\n</rootnode>\n";
    Write(Path("gui.xml"), original);
    const auto unknown = XmlDocument::FromString("<knob title=\"volume\"/>", true);
    const auto untitled = XmlDocument::FromString("<knob x=\"1\"/>", true);
    const auto invalid = XmlDocument::FromString("<knob title=\"gain\" v=\"\xC3(\"/>", true);
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), unknown->Root()));
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), untitled->Root()));
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), nullptr));
    EXPECT_THROW(xml_tools::ReplaceNodeInFile(Path("gui.xml"), invalid->Root()), utf8::exception);
    EXPECT_EQ(Read(Path("gui.xml")), original);
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(Path("missing.xml"), unknown->Root()));
    EXPECT_FALSE(fs::exists(Path("missing.xml")));
}

TEST_F(XmlSaving, ReplaceNodeOnCarriageReturnLineLeavesAnEmptyLine)
{
    Write(Path("gui.xml"), "<rootnode>\r\n\t<knob title=\"gain\"/>\r\n</rootnode>\r\n");
    const auto node = XmlDocument::FromString("<knob title=\"gain\" x=\"2\"/>", true);
    ASSERT_TRUE(xml_tools::ReplaceNodeInFile(Path("gui.xml"), node->Root()));
    EXPECT_EQ(Read(Path("gui.xml")), "<rootnode>\r\n\t<knob title=\"gain\" x=\"2\"/>\n\n</rootnode>\r\n");
}

} // namespace
