#include "basictools/ui/TitledNodeSearch.h"

#include "basictools/CException.h"
#include "basictools/ui/TestShared.h"
#include "basictools/ui/XMLUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Quorvel;
namespace X = Quorvel::XMLUtils;
using Quorvel::test::TestShared;

class TitledSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("titled-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mShared.mReferenceSyntax = true;
        // The main file: a direct widget, a loop whose titles use the loop name, one include.
        Write("main.xml", "<rootnode><components>"
                          "<knob title=\"gain:main\"/>"
                          "<for src=\"i\" from=\"1\" to=\"3\"><knob title=\"pan_${i}\"/></for>"
                          "<xmlfile_component filename=\"a.xml\"/>"
                          "<xmlfile_component filename=\"b.xml\"/>"
                          "</components></rootnode>");
        Write("a.xml", "<rootnode><components><label title=\"in_a\"/>"
                       "<xmlfile_component filename=\"deep.xml\"/></components></rootnode>");
        Write("b.xml", "<rootnode><components><label title=\"in_b\"/></components></rootnode>");
        Write("deep.xml", "<rootnode><components><label title=\"in_deep\"/><label title=\"in_a\" deep=\"1\"/></components></rootnode>");
    }
    void TearDown() override { fs::remove_all(mFolder); }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(mFolder / name, std::ios::binary) << text;
    }

    X::XmlNodeLocation Find(const std::string& title, const std::string& file = "main.xml")
    {
        return X::FindTitledNodeInXmlFiles(mFolder.string() + "/", file, title, "components", mHolder, mShared, false, true);
    }

    fs::path mFolder;
    TestShared mShared;
    std::unique_ptr<XmlDocument> mHolder;
};

TEST_F(TitledSearch, DirectMatchIgnoresTheColonSuffix)
{
    const auto found = Find("gain");
    ASSERT_NE(found.node, nullptr);
    EXPECT_STREQ(found.node->name(), "knob");
    EXPECT_EQ(found.fileName, "main.xml");
    EXPECT_TRUE(found.bindings.empty());
}

TEST_F(TitledSearch, LoopTitleIsFoundWithItsBinding)
{
    const auto found = Find("pan_2");
    ASSERT_NE(found.node, nullptr);
    EXPECT_EQ(found.bindings, (std::map<std::string, std::string>{{"i", "2"}}));
    EXPECT_EQ(mShared.mStringConstants.count("i"), 0u) << "the loop name is removed after the search";
    EXPECT_EQ(mShared.mDoubleConstants.count("i"), 0u);
    EXPECT_EQ(Find("pan_4").node, nullptr);
    EXPECT_EQ(mShared.mStringConstants.count("i"), 0u);
}

TEST_F(TitledSearch, IncludedFilesFirstThenTheirIncludes)
{
    const auto inB = Find("in_b");
    ASSERT_NE(inB.node, nullptr);
    EXPECT_EQ(inB.fileName, "b.xml");
    EXPECT_EQ(mHolder->Root()->first_node("components")->first_node("label")->first_attribute("title")->value(),
              std::string("in_b")) << "the holder keeps the document of the result";

    const auto deep = Find("in_deep");
    ASSERT_NE(deep.node, nullptr);
    EXPECT_EQ(deep.fileName, "deep.xml");

    const auto inA = Find("in_a");
    ASSERT_NE(inA.node, nullptr);
    EXPECT_EQ(inA.node->first_attribute("deep"), nullptr) << "a.xml itself is searched before deep.xml";
}

TEST_F(TitledSearch, MissingFilesAndCyclesGiveNothing)
{
    EXPECT_EQ(Find("gain", "missing.xml").node, nullptr);
    Write("loop1.xml", "<rootnode><components><xmlfile_component filename=\"loop2.xml\"/></components></rootnode>");
    Write("loop2.xml", "<rootnode><components><xmlfile_component filename=\"loop1.xml\"/></components></rootnode>");
    EXPECT_EQ(Find("nowhere", "loop1.xml").node, nullptr);
    Write("self.xml", "<rootnode><components><xmlfile_component filename=\"self.xml\"/><xmlfile_component/></components></rootnode>");
    EXPECT_EQ(Find("nowhere", "self.xml").node, nullptr);
}

TEST_F(TitledSearch, BrokenFileIsReported)
{
    Write("broken.xml", "<rootnode><components>");
    EXPECT_THROW(Find("x", "broken.xml"), CException);
}

TEST(TitledNodes, FindByTitleAndCollectByName)
{
    const auto document = XmlDocument::FromString(
        "<r title=\"root\"><a title=\"x:1\"><b title=\"y\"/></a><for/><a><for title=\"${T}\"/></a></r>", false);
    TestShared shared;
    shared.mStringConstants = {{"T", "z"}};
    shared.mReferenceSyntax = true;
    EXPECT_EQ(X::FindNodeByTitle(document->Root(), "root", shared), document->Root());
    EXPECT_STREQ(X::FindNodeByTitle(document->Root(), "x", shared)->name(), "a");
    EXPECT_STREQ(X::FindNodeByTitle(document->Root(), "y", shared)->name(), "b");
    EXPECT_STREQ(X::FindNodeByTitle(document->Root(), "z", shared)->name(), "for");
    EXPECT_EQ(X::FindNodeByTitle(document->Root(), "x:1", shared), nullptr);
    EXPECT_EQ(X::FindNodeByTitle(nullptr, "x", shared), nullptr);
    EXPECT_EQ(X::CollectNodesByName(document->Root(), "for").size(), 2u);
    EXPECT_EQ(X::CollectNodesByName(document->Root(), "r").size(), 1u);
    EXPECT_TRUE(X::CollectNodesByName(nullptr, "r").empty());
}

} // namespace
