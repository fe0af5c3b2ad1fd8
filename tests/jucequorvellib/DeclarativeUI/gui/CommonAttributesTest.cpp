#include "GuiFixture.h"

#include "jucequorvellib/DeclarativeUI/core/LanguageFixture.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponentAttributes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

// A parent panel of 200 x 100 with one named child ("first", at 20, 10, 30 x 40), and the
// builder's step before each component: constants reset, then the common attributes.
class CommonAttributes : public testing::Test
{
protected:
    void SetUp() override
    {
        mParent.setBounds(0, 0, 200, 100);
        auto first = std::make_unique<SmartComponent>("first");
        first->setBounds(20, 10, 30, 40);
        mParent.addAndMakeVisible(*first);
        mParent.AddNamedChild(std::move(first));
    }

    // Loads the element into a new child of the panel; the child stays alive in mLoaded.
    SmartComponent& Load(const std::string& xml)
    {
        mDocument = Parse(xml);
        mLoaded = std::make_unique<SmartComponent>("knob");
        mParent.addAndMakeVisible(*mLoaded);
        for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
            mContext.mDoubleConstants[name] = 0;
        LoadCommonAttributes(mDocument->Root(), *mLoaded, mContext);
        return *mLoaded;
    }
    std::string LoadError(const std::string& xml)
    {
        return ThrownMessage([&] { Load(xml); });
    }

    SmartComponent mParent{"panel"};
    TestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    std::unique_ptr<SmartComponent> mLoaded;
};

TEST_F(CommonAttributes, PlacesAfterThePreviousSiblingAndCleansUp)
{
    SmartComponent& c = Load(R"(<button offset-x="10" y="0" h="20"/>)");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(60, 0, 30, 20));
    EXPECT_EQ(c.mXmlBounds, c.getBounds());
    EXPECT_DOUBLE_EQ(mContext.mDoubleConstants["PXC"], 35);
    EXPECT_EQ(mContext.mDoubleConstants.count("THIS_W"), 0u);
    EXPECT_EQ(c.mTooltipDelayMs, 350);
    EXPECT_EQ(c.mTooltipOffsetX, 1);
    EXPECT_EQ(c.mTooltipOffsetXLeft, 1);
    EXPECT_EQ(c.mTooltipOffsetY, 1);
}

TEST_F(CommonAttributes, StoresRegionsPopupAndFlags)
{
    SmartComponent& c = Load(R"(<c x="0" y="0" w="100" h="40" excluded-region="c,c,10,20"
        extend-painting-bounds-by="10,0,10,0" popup-position="12,-4" alpha-hit-test="0"
        intercept-mouse="0" allow-click-on-children="1" using-scale="1" disable="true" rotate="0"/>)");
    EXPECT_FLOAT_EQ(c.mExcludedRegion.getX(), 0.45f);
    EXPECT_FLOAT_EQ(c.mExcludedRegion.getHeight(), 0.5f);
    EXPECT_DOUBLE_EQ(c.mPaintingBoundsRatios[0], -0.1);
    EXPECT_DOUBLE_EQ(c.mPaintingBoundsRatios[2], 1.2);
    EXPECT_EQ(c.GetPopupPosition(), std::make_pair(12, -4));
    EXPECT_FALSE(c.mAlphaHitTest);
    bool self = true, children = false;
    c.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(c.GetResizeMode(), 2);
    EXPECT_FALSE(c.isEnabled());
}

TEST_F(CommonAttributes, StyleCarriesHoverLooks)
{
    auto styles = Parse(
        R"(<predefined-styles><predefined-style title="hot" hover-color="#FF00FF00"/></predefined-styles>)");
    mContext.mStyles.BuildPredefinedStylesNode(mContext, styles->Root());
    SmartComponent& c = Load(R"(<c predefined-style="hot" x="0" y="0" w="10" h="10"/>)");
    EXPECT_TRUE(c.IsRepaintingOnMouseActivity());
    EXPECT_EQ(c.mHoverDrawable.GetBackground().GetColour().getARGB(), 0xff00ff00u);
}

TEST_F(CommonAttributes, BoundsAreCheckedWhenTheContextAsks)
{
    EXPECT_EQ(LoadError(R"(<c x="150" y="0" w="51" h="10"/>)"), "(no exception)");
    mContext.mCheckBounds = true;
    EXPECT_EQ(LoadError(R"(<c x="150" y="0" w="50" h="10"/>)"), "(no exception)");
    EXPECT_EQ(LoadError(R"(<c x="150" y="0" w="51" h="10"/>)"),
              "Horizontal Bounds Failure: knob (x:150.000000,w:51.000000,right:201.000000) Parent : panel (w:200)\n");
    EXPECT_EQ(LoadError(R"(<c x="150" y="0" w="51" h="10" check-bounds="0"/>)"), "(no exception)");
}

TEST_F(CommonAttributes, ExtraDrawablesFromTheGraphicsChild)
{
    SmartComponent& c = Load(R"(<c x="0" y="0" w="40" h="30"><graphics>
        <drawable title="back" bg-color="#FF112233"/><line title="rule" x1="0" y1="0" x2="40" y2="0"/>
        </graphics></c>)");
    ASSERT_EQ(c.mExtraDrawables.size(), 2u);
    EXPECT_EQ(c.mExtraDrawables[0]->GetTitle(), "back");
    EXPECT_DOUBLE_EQ(mContext.mDoubleConstants["PW"], 40);
    EXPECT_EQ(mContext.mDoubleConstants.count("FILL"), 0u);
}

struct FailureCase
{
    const char* name;
    const char* xml;
    const char* message;
};

class CommonAttributeFailures : public CommonAttributes, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(CommonAttributeFailures, ThrowTheDescriptionsMessage)
{
    EXPECT_EQ(LoadError(GetParam().xml), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommonAttributeFailures,
    testing::Values(
        FailureCase{"missing_x", R"(<c y="0" w="1" h="1"/>)", "knob: Attribute (x) required not defined"},
        FailureCase{"zero_height", R"(<c x="0" y="0" w="4" h="0"/>)",
                    "Height is negative or null for component knob (h=0.000000)"},
        FailureCase{"both_scales", R"(<c x="0" y="0" w="4" h="4" using-scale="1" using-desktop-scale="1"/>)",
                    "knob: Can't use both 'using-scale' and 'using-desktop-scale'"},
        FailureCase{"excluded_region_items", R"(<c x="0" y="0" w="4" h="4" excluded-region="1,2"/>)",
                    "Excluded region must explicit x, y, w & h coordinates for component knob"},
        FailureCase{"painting_bounds_items", R"(<c x="0" y="0" w="4" h="4" extend-painting-bounds-by="10,0"/>)",
                    "Extended painting bounds must explicit l, t, r & b offsets for component knob"},
        FailureCase{"clip_with_excluded", R"(<c x="0" y="0" w="4" h="4" clip-children="1" excluded-region="0,0,1,1"/>)",
                    "knob: excluded-region and clip-children are incompatible"},
        FailureCase{"noise_without_texture", R"(<c x="0" y="0" w="4" h="4" bg-noise="1"/>)",
                    "Attribute (bg-noise-texture) required not defined"},
        FailureCase{"both_fits", R"(<c x="0" y="0" w="4" h="4" fit-height-to-text="1" fit-width-to-text="1"/>)",
                    "knob: fit-height-to-text and fit-width-to-text are incompatible"},
        FailureCase{"fit_height_with_ellipsize", R"(<c x="0" y="0" w="4" h="4" fit-height-to-text="1" text-ellipsize="1"/>)",
                    "knob: fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\""},
        FailureCase{"popup_one_item", R"(<c x="0" y="0" w="4" h="4" popup-position="12"/>)",
                    "Poupup position must be defined as a string \"x,y\" for component knob"},
        FailureCase{"popup_space", R"(<c x="0" y="0" w="4" h="4" popup-position="12, 4"/>)",
                    "x and y position for popup must be integers for component knob"},
        FailureCase{"tooltip_container", R"(<c x="0" y="0" w="4" h="4" tooltip-container="tips"/>)",
                    "The tooltip container tips has not been found."},
        FailureCase{"missing_background", R"(<c x="0" y="0" bg-image="nowhere/missing.png"/>)",
                    "Can't find background image nowhere/missing.png for component knob"},
        FailureCase{"graphics_unknown_type", R"(<c x="0" y="0" w="4" h="4"><graphics><circle title="o"/></graphics></c>)",
                    "Unknown drawable type : circle for drawable o"},
        FailureCase{"graphics_without_title", R"(<c x="0" y="0" w="4" h="4"><graphics><circle/></graphics></c>)",
                    "Attribute (title) required not defined"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CommonAttributes, ABackgroundImageGivesTheSize)
{
    Quorvel::test::TempFolder folder;
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    juce::File file(folder.Path().string() + "/knob.png");
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    SmartComponent& c = Load(R"(<c x="0" y="0" w="scale" h="40" bg-image=")" + file.getFullPathName().toStdString() +
                             R"("/>)");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(0, 0, 80, 40));
    EXPECT_FALSE(c.GetImagePath("bg-image-hover").empty()) << "the hover image starts as the normal one";
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
