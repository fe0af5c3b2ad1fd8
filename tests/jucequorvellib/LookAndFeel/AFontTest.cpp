#include "jucequorvellib/src/LookAndFeel/AFont.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

class AFontTest : public testing::Test
{
protected:
    AFontTest()
    {
        AFont::DeleteInstance();
        CLog::Instance()->SetCategoryLevel("gui", CLog::kDebug);
    }
    ~AFontTest() override { AFont::DeleteInstance(); }

    test::LogCapture mLog;
};

TEST_F(AFontTest, InstalledFamilyIsMatchedWithoutFiles)
{
    AFont& fonts = *AFont::Instance();
    const juce::StringArray& names = fonts.GetTypefaceNames();
    ASSERT_GT(names.size(), 3);
    EXPECT_EQ(names[names.size() - 3], "<Sans-Serif>");
    EXPECT_EQ(names[names.size() - 1], "<Monospaced>");
    const std::string family = names[0].toStdString();
    EXPECT_EQ(fonts.GetFont(family).getTypefaceName().toStdString(), family);
    mLog.Clear();
    EXPECT_EQ(fonts.GetFont(family).getTypefaceName().toStdString(), family);
    EXPECT_EQ(mLog.Count(), 0u);
}

TEST_F(AFontTest, PlaceholderNeedsNoFile)
{
    EXPECT_EQ(AFont::Instance()->GetFont("<Sans-Serif>").getTypefaceName(), "<Sans-Serif>");
    EXPECT_TRUE(mLog.Matching("not available on the system").empty());
    EXPECT_TRUE(mLog.Matching("[CONF]").empty());
}

struct ShippedFont
{
    const char* file;
    const char* family;
};

class ShippedFontTest : public AFontTest, public testing::WithParamInterface<ShippedFont>
{
};

TEST_P(ShippedFontTest, FileGivesItsFamilyAndAnAlias)
{
    AFont& fonts = *AFont::Instance();
    const juce::Font font = fonts.GetFont(GetParam().file);
    EXPECT_EQ(font.getTypefaceName(), GetParam().family);
    EXPECT_EQ(fonts.FindAlias(GetParam().family), GetParam().file);
    EXPECT_EQ(mLog.Matching(std::string("Font ") + GetParam().file + " not available on the system").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedFontTest,
                         testing::Values(ShippedFont{"Inter-Regular.ttf", "Inter"}, ShippedFont{"Quorvel.ttf", "Quorvel"},
                                         ShippedFont{"fontawesome-webfont.ttf", "FontAwesome"}),
                         [](const testing::TestParamInfo<ShippedFont>& info) {
                             return std::string(info.param.family);
                         });

TEST_F(AFontTest, GlyphFontDrawsTheCloseIcon)
{
    const juce::Font font = AFont::Instance()->GetFont("Quorvel.ttf").withHeight(60.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)), 0.0f, 60.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    EXPECT_GT(outline.getBounds().getWidth(), 30.0f);
}

TEST_F(AFontTest, MissingFileThrowsAndRegistersNothing)
{
    AFont& fonts = *AFont::Instance();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            fonts.GetFont("NoSuchFont.ttf");
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Font NoSuchFont.ttf not existing on folder fonts/", 0), 0u);
        }
    }
    // Not registered: both requests looked again.
    EXPECT_EQ(mLog.Matching("Font NoSuchFont.ttf not available on the system").size(), 2u);
    EXPECT_TRUE(fonts.GetAliases().empty());
}

TEST_F(AFontTest, CaseOfAnInstalledFamilyMatters)
{
    AFont& fonts = *AFont::Instance();
    const std::string family = fonts.GetTypefaceNames()[0].toUpperCase().toStdString();
    if (fonts.GetTypefaceNames().contains(juce::String(family)))
        GTEST_SKIP() << "the first family is written in capitals";
    EXPECT_THROW(fonts.GetFont(family), CException);
}

TEST_F(AFontTest, ThreadsShareOneRegistry)
{
    AFont* seen[2] = {};
    std::thread first([&] { seen[0] = AFont::Instance(); });
    std::thread second([&] { seen[1] = AFont::Instance(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], AFont::Instance());
}

} // namespace
