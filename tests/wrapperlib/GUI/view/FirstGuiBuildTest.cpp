// The first GUI build: the root's size from the description's reference resolution, the painted
// title panel, and descriptions that cannot be built.
#include "ViewTestSupport.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/GUI/view/FirstGuiBuild.h"

#include <gtest/gtest.h>

namespace Quorvel::WrapperLib::guitest {
namespace {

const std::string kShipped = std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe_gui.xml";

TEST(FirstGuiBuild, TheShippedDescriptionSizesAndPaintsTheRoot)
{
    DovivViewComp root;
    std::string error;
    ASSERT_TRUE(FirstGuiBuild::Build(kShipped, root, "Harlowe", "1.0.5.6366", error)) << error;
    EXPECT_EQ(root.getWidth(), 1200);
    EXPECT_EQ(root.getHeight(), 760);
    EXPECT_EQ(root.GetRequestedHeight(), 760);
    ASSERT_NE(root.GetContent(), nullptr);
    EXPECT_EQ(root.GetContent()->getBounds(), root.getLocalBounds());
    const juce::Image picture = root.createComponentSnapshot(root.getLocalBounds());
    // A gradient with a title: far more than one colour.
    EXPECT_GE(CountColours(picture), 8);
}

TEST(FirstGuiBuild, ASecondBuildReplacesTheContent)
{
    DovivViewComp root;
    std::string error;
    ASSERT_TRUE(FirstGuiBuild::Build(kShipped, root, "Harlowe", "1", error));
    ASSERT_TRUE(FirstGuiBuild::Build(kShipped, root, "Harlowe", "2", error));
    EXPECT_EQ(root.getNumChildComponents(), 1);
}

struct BadDescription
{
    const char* mName;
    const char* mText;
    const char* mError;
};

class FirstGuiBuildErrors : public ::testing::TestWithParam<BadDescription>
{
};

TEST_P(FirstGuiBuildErrors, LeaveTheRootAsItWasWithAClearError)
{
    test::TempFolder folder{"harlowe_gui_"};
    const std::string path = (folder.Path() / "Harlowe_gui.xml").string();
    if (GetParam().mText != nullptr)
        folder.WriteText("Harlowe_gui.xml", GetParam().mText);
    DovivViewComp root;
    root.setSize(300, 200);
    std::string error;
    EXPECT_FALSE(FirstGuiBuild::Build(path, root, "Harlowe", "1.0.5.6366", error));
    EXPECT_NE(error.find(GetParam().mError), std::string::npos) << error;
    EXPECT_EQ(root.getWidth(), 300);
    EXPECT_EQ(root.GetContent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    FirstGuiBuild, FirstGuiBuildErrors,
    ::testing::Values(
        BadDescription{"MissingFile", nullptr, "not found"},
        BadDescription{"NotXml", "<rootnode><components>", "expected"},
        BadDescription{"NoComponents", "<rootnode><resolutions><r name=\"100%\" w=\"10\" h=\"10\"/></resolutions></rootnode>",
                       "Node (components) required not defined"},
        BadDescription{"NoResolutions", "<rootnode><components/></rootnode>", "no size"},
        BadDescription{"SizeNotANumber",
                       "<rootnode><resolutions><r name=\"100%\" w=\"wide\" h=\"10\"/></resolutions><components/></rootnode>",
                       "no size"},
        BadDescription{"NegativeSize",
                       "<rootnode><resolutions><r name=\"100%\" w=\"-5\" h=\"10\"/></resolutions><components/></rootnode>",
                       "no size"}),
    [](const auto& info) { return std::string(info.param.mName); });

TEST(FirstGuiBuild, TheLastResolutionIsTheReference)
{
    test::TempFolder folder{"harlowe_gui_"};
    folder.WriteText("g.xml", "<rootnode><resolutions><r name=\"90%\" w=\"900\" h=\"500\"/>"
                              "<r name=\"100%\" w=\"1000\" h=\"555\"/></resolutions><components/></rootnode>");
    GuiDescriptionSize size;
    std::string error;
    ASSERT_TRUE(FirstGuiBuild::ReadSize((folder.Path() / "g.xml").string(), size, error)) << error;
    EXPECT_EQ(size.mWidth, 1000);
    EXPECT_EQ(size.mHeight, 555);
}

} // namespace
} // namespace Quorvel::WrapperLib::guitest
