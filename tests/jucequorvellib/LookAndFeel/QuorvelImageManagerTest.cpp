#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"

#include "basictools/CLog.h"
#include "basictools/LogCapture.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/Utils/ImageFileHeader.h"
#include "jucequorvellib/src/Utils/StripArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using Bytes = std::vector<std::uint8_t>;

// An image of one flat colour, encoded by the kit.
Bytes Encode(juce::ImageFileFormat& format, int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    const auto* data = static_cast<const std::uint8_t*>(out.getData());
    return Bytes(data, data + out.getDataSize());
}

Bytes Png(int w, int h, juce::Colour colour)
{
    juce::PNGImageFormat png;
    return Encode(png, w, h, colour);
}

void Write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The frame colour that tells which strip frame was decoded.
juce::Colour FrameColour(int index)
{
    return juce::Colour(static_cast<juce::uint8>(index * 20), 0x40, 0x80);
}

class ImageManagerTest : public testing::Test
{
protected:
    ImageManagerTest()
    {
        CLog::Instance()->SetCategoryLevel("gui", CLog::kDebug);
        std::vector<Bytes> frames;
        for (int i = 1; i <= 8; ++i)
            frames.push_back(Png(6, 5, FrameColour(i)));
        Write(mFolder.Path() / "knob.qstr", BuildStripArchive(6, 5, frames));
        for (int i = 1; i <= 3; ++i)
            Write(mFolder.Path() / ("slider" + std::to_string(i) + ".png"), Png(4, 9, FrameColour(i)));
        mRoot = mFolder.Path().string() + "/";
    }
    ~ImageManagerTest() override
    {
        QuorvelImageManager::DeleteInstance();
        juce::ImageCache::releaseUnusedImages();
    }

    QuorvelImageManager& Manager() { return *QuorvelImageManager::Instance(); }

    test::TempFolder mFolder;
    std::string mRoot;
    test::LogCapture mLog;
};

struct FrameCase
{
    const char* name;
    std::int32_t index;
    bool found;
    const char* logged;
};

class StripFrameTest : public ImageManagerTest, public testing::WithParamInterface<FrameCase>
{
};

TEST_P(StripFrameTest, ArchiveFramesComeFromTheirOffsetEntry)
{
    const juce::Image& frame = Manager().GetImageFromStrip(mRoot + "knob.qstr", GetParam().index);
    EXPECT_EQ(frame.isValid(), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(frame.getPixelAt(2, 2), FrameColour(GetParam().index));
    }
    if (GetParam().logged != nullptr) {
        const std::string expected = std::string("Trying to read bad strip index ") + GetParam().logged + " in file '" +
                                     mRoot + "knob.qstr' containing 8 images.";
        EXPECT_EQ(mLog.Matching(expected).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Indices, StripFrameTest,
                         testing::Values(FrameCase{"First", 1, true, nullptr}, FrameCase{"Last", 8, true, nullptr},
                                         FrameCase{"PastTheLast", 9, false, "8"},
                                         FrameCase{"Zero", 0, false, "4294967295"}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(ImageManagerTest, SecondRequestTouchesNeitherDiskNorLog)
{
    const juce::Image& first = Manager().GetImageFromStrip(mRoot + "knob.qstr", 3);
    ASSERT_TRUE(first.isValid());
    std::filesystem::remove(mFolder.Path() / "knob.qstr");
    mLog.Clear();
    const juce::Image& again = Manager().GetImageFromStrip(mRoot + "knob.qstr", 3);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(mLog.Count(), 0u);
}

TEST_F(ImageManagerTest, ShortAndForeignArchivesGiveTheNullImage)
{
    Write(mFolder.Path() / "short.qstr", Bytes{'Q', 'S', 'T', 'R', 0, 0, 0, 0, 8, 0});
    EXPECT_TRUE(Manager().GetImageFromStrip(mRoot + "short.qstr", 1).isNull());
    EXPECT_EQ(mLog.Matching("Failed to read image strip file '" + mRoot + "short.qstr': truncated header").size(), 1u);

    Write(mFolder.Path() / "foreign.qstr", Bytes(40, 'x'));
    mLog.Clear();
    EXPECT_TRUE(Manager().GetImageFromStrip(mRoot + "foreign.qstr", 1).isNull());
    EXPECT_EQ(mLog.Matching("Failed to read").size(), 0u);
    EXPECT_EQ(mLog.Matching("image was not found : " + mRoot + "foreign.qstr(" + mRoot + "foreign.qstr)").size(), 1u);
    // Failures are not cached: the next request tries and logs again.
    EXPECT_TRUE(Manager().GetImageFromStrip(mRoot + "foreign.qstr", 1).isNull());
    EXPECT_EQ(mLog.Matching("image was not found : ").size(), 2u);
}

TEST_F(ImageManagerTest, NumberedFilesUnlessAnArchiveExists)
{
    EXPECT_EQ(Manager().GetImageFromStrip(mRoot + "slider.png", 3).getPixelAt(1, 1), FrameColour(3));
    // knob.png has no numbered files but an archive beside it.
    EXPECT_EQ(Manager().GetImageFromStrip(mRoot + "knob.png", 2).getPixelAt(1, 1), FrameColour(2));
}

TEST_F(ImageManagerTest, BracketedNamesLoadOneFrame)
{
    EXPECT_EQ(Manager().LoadImageFromFile(mRoot + "slider.png [2]").getPixelAt(1, 1), FrameColour(2));
    EXPECT_TRUE(Manager().LoadImageFromFile(mRoot + "slider.png [x]").isNull());
    EXPECT_EQ(mLog.Matching("Cannot load specific image from strip file defined as " + mRoot + "slider.png [x]").size(),
              1u);
    EXPECT_TRUE(Manager().LoadImageFromFile(mRoot + "slider.png]").isNull());
    EXPECT_EQ(mLog.Matching("defined as \"" + mRoot + "slider.png]\" : missing [ ").size(), 1u);
    // Without the separator the character before "[" is lost: a strip named slider.pn.
    EXPECT_TRUE(Manager().LoadImageFromFile(mRoot + "slider.png[2]").isNull());
}

TEST_F(ImageManagerTest, SizesComeFromHeadersWithoutDecoding)
{
    int w = 0;
    int h = 0;
    EXPECT_TRUE(Manager().GetImageSize(mRoot + "knob.qstr", 5, w, h));
    EXPECT_EQ(std::pair(w, h), std::pair(6, 5));
    EXPECT_TRUE(Manager().GetImageSize(mRoot + "slider.png", 2, w, h));
    EXPECT_EQ(std::pair(w, h), std::pair(4, 9));
    EXPECT_TRUE(Manager().GetStripCache().empty());
    w = h = -1;
    EXPECT_FALSE(Manager().GetImageSize(mRoot + "none.png", 1, w, h));
    EXPECT_EQ(w, -1);
}

TEST_F(ImageManagerTest, KitEncodedFilesHaveTheirHeaderSizes)
{
    juce::JPEGImageFormat jpeg;
    Write(mFolder.Path() / "photo.jpg", Encode(jpeg, 33, 21, juce::Colours::orange));
    Write(mFolder.Path() / "flat.png", Png(17, 12, juce::Colours::green));
    EXPECT_EQ(GetImageSizeFromFile(mRoot + "photo.jpg"), (ImageSize{33, 21}));
    EXPECT_EQ(GetImageSizeFromFile(mRoot + "flat.png"), (ImageSize{17, 12}));
}

TEST_F(ImageManagerTest, ConstantsResolveInNames)
{
    Manager().SetImageConstant("__SHARED__", "/Shared");
    Manager().SetSize("150");
    EXPECT_EQ(Manager().ResolveImagePath("__SHARED__/knobs/__SIZE__/k.png"), "/Shared/knobs/150/k.png");
    EXPECT_EQ(Manager().ResolveImagePath(mRoot + "slider1.png [3]"), mRoot + "slider1.png ");
    EXPECT_EQ(Manager().ResolveImagePath(mRoot + "a]"), mRoot + "a]");
    EXPECT_EQ(Manager().GetStripArchiveName("images/knob/"), "images/knob.qstr");
    EXPECT_EQ(Manager().GetStripArchiveName("images/knob.png"), "images/knob.qstr");
}

TEST_F(ImageManagerTest, StripLocationFindsTheFirstNumberedFile)
{
    std::string path;
    EXPECT_TRUE(Manager().LoadImage(mRoot + "slider.png", path, true, false));
    EXPECT_EQ(path, mRoot + "slider.png");
    EXPECT_FALSE(Manager().LoadImage(mRoot + "slider.png", path, false, false));
}

TEST_F(ImageManagerTest, CacheEntriesAndRemovalByFileName)
{
    Write(mFolder.Path() / "a/x.png", Png(2, 2, juce::Colours::red));
    Write(mFolder.Path() / "b/x.png", Png(3, 3, juce::Colours::red));
    EXPECT_TRUE(Manager().GetImage(mRoot + "a/x.png").isValid());
    EXPECT_EQ(Manager().GetCachedImageSize(mRoot + "b/x.png"), std::pair(3, 3));
    EXPECT_TRUE(Manager().GetImageCache().at(mRoot + "b/x.png").image.isNull());
    Manager().RemoveImageFromCache("/elsewhere/x.png");
    EXPECT_TRUE(Manager().GetImageCache().empty());
}

TEST_F(ImageManagerTest, FailedDrawablesAreRememberedAsNull)
{
    Write(mFolder.Path() / "broken.svg", Bytes{'<', 'n', 'o'});
    EXPECT_EQ(Manager().GetDrawable(mRoot + "broken.svg"), nullptr);
    std::filesystem::remove(mFolder.Path() / "broken.svg");
    EXPECT_EQ(Manager().GetDrawable(mRoot + "broken.svg"), nullptr);
    EXPECT_EQ(Manager().GetDrawable(""), nullptr);
    Write(mFolder.Path() / "ok.svg", Bytes{});
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
    Write(mFolder.Path() / "ok.svg", Bytes(svg.begin(), svg.end()));
    EXPECT_NE(Manager().GetDrawable(mRoot + "ok.svg"), nullptr);
}

TEST_F(ImageManagerTest, SizeChangeReloadsLoadedImagesOnce)
{
    Write(mFolder.Path() / "1/k.png", Png(2, 2, juce::Colours::red));
    Write(mFolder.Path() / "2/k.png", Png(4, 4, juce::Colours::red));
    Write(mFolder.Path() / "2/only-size.png", Png(3, 3, juce::Colours::red));
    Manager().SetSize("1");
    const std::string name = mRoot + "__SIZE__/k.png";
    EXPECT_EQ(Manager().GetImage(name).getWidth(), 2);
    EXPECT_EQ(Manager().GetCachedImageSize(mRoot + "2/only-size.png"), std::pair(3, 3));
    mLog.Clear();
    Manager().SetSize("2");
    Manager().SetSize("2");
    EXPECT_EQ(mLog.Matching("Load image from file").size(), 1u);
    EXPECT_EQ(Manager().GetImageCache().at(name).width, 4);
    EXPECT_TRUE(Manager().GetImageCache().at(mRoot + "2/only-size.png").image.isNull());
}

TEST_F(ImageManagerTest, SharedFolderBesideTheResources)
{
    std::filesystem::create_directories(mFolder.Path() / "Shared");
    std::filesystem::create_directories(mFolder.Path() / "resources");
    Resources::Instance()->AddNewResourcesPath(mRoot + "resources/");
    Manager().UpdateSharedFolder();
    Resources::Instance()->AddNewResourcesPath(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/");
    EXPECT_EQ(Manager().GetSharedFolder(), mRoot + "resources/../Shared");
    EXPECT_EQ(Manager().ResolveConstants("__SHARED__/a.png"), mRoot + "resources/../Shared/a.png");
}

TEST_F(ImageManagerTest, LoadTimeAccumulatesAndClears)
{
    Manager().GetImageFromStrip(mRoot + "knob.qstr", 1);
    EXPECT_GT(Manager().GetTotalLoadTimeMicroseconds(), 0);
    Manager().ClearCache();
    EXPECT_EQ(Manager().GetTotalLoadTimeMicroseconds(), 0);
    EXPECT_TRUE(Manager().GetStripCache().empty());
}

} // namespace
