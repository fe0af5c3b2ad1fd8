// GUI sizes after a build: the size parameter, the root's size and scale, the image set for the
// display, the listeners; and the look and feel section of the description.
#include "BuilderFixture.h"

#include "jucequorvellib/src/DeclarativeUI/IWindowResizer.h"
#include "jucequorvellib/src/LookAndFeel/ALookAndFeel.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

// The size parameter's controller: it remembers the values the GUI sets.
class SizeController : public FakeController
{
public:
    SizeController(std::uint32_t id, FakeParameter parameter, std::vector<float>& written)
        : FakeController(id, std::move(parameter)), mWritten(written)
    {
    }
    float GetNormalizedValue() const override { return mWritten.empty() ? 0.0F : mWritten.back(); }
    void SetValueFromGui(bool, float value) override { mWritten.push_back(value); }

private:
    std::vector<float>& mWritten;
};

class SizeBuilder : public FakeBuilder
{
public:
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        return std::make_unique<SizeController>(id, mParameters.at(id), written);
    }
    std::vector<float> written;
};

class Resizer : public IWindowResizer
{
public:
    void OnResolutionChanged() override
    {
        ++told;
        if (during)
            during();
    }
    int told = 0;
    std::function<void()> during;
};

const char* const kTwoSizes = "<r syntax_version=\"2\"><constants><string name=\"__SIZE__\" param=\"Size\"/></constants>"
                              "<resolutions><r100 name=\"100%\" w=\"800\" h=\"500\"/>"
                              "<r200 name=\"200%\" w=\"1600\" h=\"1000\"/></resolutions><components/></r>";

struct ResolutionFixture : BuilderFixture
{
    ResolutionFixture()
    {
        sizes.mParameters[7] = FakeParameter{"Size", {"100%", "200%"}};
        build = std::make_unique<GuiBuild>(sizes, *root, 0);
        build->SetFolders(Res(), {});
        build->AddResolutionListener(&resizer);
    }
    ~ResolutionFixture() override { ALookAndFeel::Instance()->SetGlobalScale(1.0F); }
    SizeBuilder sizes;
    Resizer resizer;
};

TEST_F(ResolutionFixture, EachSizeGivesItsScaleRootSizeAndParameterValue)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    build->SetResolution("100%");
    EXPECT_FLOAT_EQ(build->GetContext().mGuiScale, 0.5F);
    EXPECT_EQ(root->getBounds().getWidth(), 800);
    EXPECT_EQ(root->getBounds().getHeight(), 500);
    EXPECT_FLOAT_EQ(ALookAndFeel::Instance()->GetGlobalScale(), 0.5F);
    EXPECT_TRUE(sizes.written.empty()); // already at 0
    EXPECT_EQ(resizer.told, 1);

    build->SetResolution("200%");
    EXPECT_FLOAT_EQ(build->GetContext().mGuiScale, 1.0F);
    EXPECT_EQ(root->getWidth(), 1600);
    EXPECT_EQ(sizes.written, std::vector<float>{1.0F});
    EXPECT_EQ(resizer.told, 2);
}

TEST_F(ResolutionFixture, AnUnknownSizeTakesTheReferenceAndTellsNobody)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    build->SetResolution("150%");
    EXPECT_EQ(root->getWidth(), 1600);
    EXPECT_EQ(root->getHeight(), 1000);
    EXPECT_EQ(resizer.told, 0);
    build->SetResolution("");
    EXPECT_EQ(resizer.told, 0);
}

TEST_F(ResolutionFixture, ASizeChangeFromAListenerIsIgnored)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    resizer.during = [this] { build->SetResolution("200%"); };
    build->SetResolution("100%");
    EXPECT_EQ(resizer.told, 1);
    EXPECT_EQ(root->getWidth(), 800);
    EXPECT_EQ(build->GetContext().mCurrentSizeName, "100%");
}

TEST_F(ResolutionFixture, ADeletedListenerWidgetIsSkipped)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    struct ResizerWidget : SmartComponent, IWindowResizer
    {
        ResizerWidget() : SmartComponent("Resizer") {}
        void OnResolutionChanged() override { ++told; }
        int told = 0;
    };
    auto widget = std::make_unique<ResizerWidget>();
    build->AddResolutionListener(widget.get());
    build->SetResolution("100%");
    EXPECT_EQ(widget->told, 1);
    widget.reset();
    build->SetResolution("200%"); // must not reach the deleted widget
    EXPECT_EQ(resizer.told, 2);
}

TEST_F(ResolutionFixture, TheSizeParameterMustListTheResolutions)
{
    sizes.mParameters[7] = FakeParameter{"Size", {"100%", "150%"}};
    EXPECT_FALSE(Build(kTwoSizes));
    EXPECT_NE(build->GetLastError().find("Got \"150%\" in param, \"200%\" in resolution node."), std::string::npos)
        << build->GetLastError();
}

struct ImageSetCase
{
    const char* name;
    double displayScale;
    const char* imageSet;
};

class ImageSets : public ResolutionFixture, public ::testing::WithParamInterface<ImageSetCase>
{
};

TEST_P(ImageSets, FollowTheDisplayScale)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    build->SetResolution("100%");
    build->UpdateImageSetForScale(GetParam().displayScale);
    EXPECT_EQ(QuorvelImageManager::Instance()->GetCurrentSize(), GetParam().imageSet);
}

INSTANTIATE_TEST_SUITE_P(Displays, ImageSets,
                         ::testing::Values(ImageSetCase{"Scale1", 1.0, "100%"}, ImageSetCase{"Scale2", 2.0, "200%"},
                                           ImageSetCase{"Scale3", 3.0, "200%"}),
                         [](const ::testing::TestParamInfo<ImageSetCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ResolutionFixture, ImageSetSelectionCanBeSwitchedOff)
{
    ASSERT_TRUE(Build(kTwoSizes)) << build->GetLastError();
    build->SetResolution("100%");
    build->UpdateImageSetForScale(1.0);
    build->SetImageSetSelection(false);
    build->UpdateImageSetForScale(2.0);
    EXPECT_EQ(QuorvelImageManager::Instance()->GetCurrentSize(), "100%");
}

// ---- The look and feel section -----------------------------------------------------------------

struct LookAndFeelCase
{
    const char* name;
    int slot;
    bool applied;
};

class LookAndFeelSection : public BuilderFixture, public ::testing::WithParamInterface<LookAndFeelCase>
{
};

TEST_P(LookAndFeelSection, IsReadByTheInstrumentsOwnViewOnly)
{
    build = std::make_unique<GuiBuild>(hooks, *root, GetParam().slot);
    build->SetFolders(Res(), {});
    const Argb before = AColour::Instance()->GetColour("popupmenu-bg");
    Write("gui_xml/colours.xml", "<r><lookandfeel><colour name=\"popupmenu-text\" value=\"#FF0A0B0C\"/></lookandfeel></r>");
    ASSERT_TRUE(Build("<r><constants><xmlfile filename=\"gui_xml/colours.xml\"/></constants>"
                      "<lookandfeel><colour name=\"popupmenu-bg\" value=\"#FF102030\"/></lookandfeel><components/></r>"))
        << build->GetLastError();
    const Argb background = AColour::Instance()->GetColour("popupmenu-bg");
    const Argb text = AColour::Instance()->GetColour("popupmenu-text");
    ALookAndFeel::DeleteInstance(); // the next test starts from the defaults
    EXPECT_EQ(background == 0xFF102030u, GetParam().applied) << std::hex << background << " before " << before;
    EXPECT_EQ(text == 0xFF0A0B0Cu, GetParam().applied) << std::hex << text;
}

INSTANTIATE_TEST_SUITE_P(Slots, LookAndFeelSection,
                         ::testing::Values(LookAndFeelCase{"Slot0", 0, true}, LookAndFeelCase{"Slot1", 1, false}),
                         [](const ::testing::TestParamInfo<LookAndFeelCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BuilderFixture, AFaultyLookAndFeelFailsTheBuild)
{
    EXPECT_FALSE(Build("<r><lookandfeel><sparkle/></lookandfeel><components/></r>"));
    EXPECT_NE(build->GetLastError().find("Invalid Node in LookAndFeel: sparkle"), std::string::npos);
    ALookAndFeel::DeleteInstance();
}

} // namespace
