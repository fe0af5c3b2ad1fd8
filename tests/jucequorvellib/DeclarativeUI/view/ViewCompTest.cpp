// The editor's root view and base view without a display: construction, the build error, sizing,
// the error screen and the delayed rebuild.
#include "ViewFixture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

using namespace std::chrono_literals;

const char* const kSmallGui = R"(<rootnode syntax_version="2">
<resolutions><resolution name="100%" w="400" h="300"/></resolutions>
<components><smartcomponent title="Panel" x="10" y="10" w="100" h="50" bg-color="#FF204080"/></components>
</rootnode>)";

void Pump(std::chrono::milliseconds duration)
{
    Quorvel::test::PumpMessagesFor(duration);
}

TEST_F(ViewFixture, TheRootViewIsAnOpaqueRendererOfItsWholeTree)
{
    EXPECT_TRUE(root->isOpaque());
    EXPECT_EQ(root->GetBackground().GetColour().getARGB(), ViewComp::kBackgroundColour);
    EXPECT_EQ(root->GetSignalType("GuiWillRebuild"), e_void_void);
    EXPECT_EQ(root->GetSlotType("SetOpenGLRendering"), e_void_int);
    EXPECT_EQ(root->GetRenderContext(), &root->GetTreeRenderContext());
    EXPECT_EQ(root->GetFrameRate(), 50);
    EXPECT_EQ(root->GetOpenGLContext(), nullptr);

    // The built widgets draw through the root's render context.
    ASSERT_TRUE(Build(kSmallGui)) << builder->GetErrorText();
    EXPECT_EQ(builder->FindComponent("Panel")->GetRenderContext(), &root->GetTreeRenderContext());
}

TEST_F(ViewFixture, SetOpenGLRenderingZeroMeansOnAnythingElseOff)
{
    const auto& slot = *root->FindSlot<void(int)>("SetOpenGLRendering");
    for (const auto& [argument, on] : std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {-3, false}, {0, true}})
    {
        slot(argument);
        EXPECT_EQ(root->IsTreeRenderingOn(), on) << argument;
    }
}

struct PeriodCase
{
    const char* name;
    int rate;
    int period;
};

class FramePeriod : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(FramePeriod, IsAThousandOverTheRateInWholeMilliseconds)
{
    EXPECT_EQ(ViewComp::FramePeriodMs(GetParam().rate), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePeriod,
                         ::testing::Values(PeriodCase{"Default", 50, 20}, PeriodCase{"Three", 3, 333},
                                           PeriodCase{"Thousand", 1000, 1}, PeriodCase{"TooFast", 5000, 0},
                                           // 0 stops the frames instead of spinning at the timer's minimum.
                                           PeriodCase{"ZeroStops", 0, 0}, PeriodCase{"NegativeStops", -5, 0}),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, SetBaseViewPlacesTheRootOnTopAtTheOrigin)
{
    ASSERT_TRUE(Build(kSmallGui)) << builder->GetErrorText();
    view = std::make_unique<CountingBaseView>(builder.get(), root.get(), false);
    juce::Component other;
    view->addAndMakeVisible(other);
    root->setTopLeftPosition(30, 40);
    root->SetBaseView(view.get());
    EXPECT_EQ(view->getName(), "JUCE_BASE_VIEW");
    EXPECT_EQ(view->getChildComponent(view->getNumChildComponents() - 1), root.get());
    EXPECT_EQ(root->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(view->IsBuildSucceeded());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(builder->GetBaseView(), view.get());
}

TEST_F(ViewFixture, ABuildErrorShowsTheAlertAndTheErrorScreen)
{
    EXPECT_FALSE(Build("<rootnode syntax_version=\"2\"><constants/></rootnode>"));
    EXPECT_NE(builder->GetErrorText().find("components"), std::string::npos) << builder->GetErrorText();
    builder->mUrl = "file:///etc/passwd";
    MakeView(true);
    EXPECT_FALSE(view->IsBuildSucceeded());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error while loading the plugin interface");
    EXPECT_EQ(alerts[0].message, "Something went wrong, we strongly recommend you to reinstall the product.");
    // "Reinstall" opens web pages only: a local file is refused, nothing is launched.
    ASSERT_TRUE(alerts[0].reinstall);
    alerts[0].reinstall();
    EXPECT_FALSE(ViewComp::OpenReinstallUrl("file:///etc/passwd"));
    EXPECT_FALSE(ViewComp::OpenReinstallUrl("javascript:alert(1)"));
}

// What the root view hands the GUI's message popup for a build error.
struct PopupSetUpCall
{
    SmartComponent* popup = nullptr;
    BuildErrorAlert error;
};

struct ErrorPopupCase
{
    const char* name;
    bool withPopup;   // a "MessagePopup" two levels down the built tree
    bool withSetUp;   // the dialogs layer installed its set-up
    bool isAPopup;    // the set-up takes the component as a message popup
    bool popupShows;  // else the platform alert and the error screen
};

class BuildErrorPopup : public ViewFixture, public ::testing::WithParamInterface<ErrorPopupCase>
{
};

TEST_P(BuildErrorPopup, GoesToTheGuisOwnPopupOrElseToTheAlertAndTheErrorScreen)
{
    const ErrorPopupCase& c = GetParam();
    ASSERT_TRUE(Build(kSmallGui)) << builder->GetErrorText();
    SmartComponent* popup = nullptr;
    if (c.withPopup)
    {
        auto child = std::make_unique<SmartComponent>(ViewComp::kErrorPopupName);
        popup = child.get();
        builder->FindComponent("Panel")->addChildComponent(*popup);
        builder->FindComponent("Panel")->AddNamedChild(std::move(child));
    }
    std::vector<PopupSetUpCall> calls;
    if (c.withSetUp)
        root->SetBuildErrorPopupSetUp([&](SmartComponent& component, const BuildErrorAlert& error) {
            calls.push_back({&component, error});
            return c.isAPopup;
        });
    builder->SetErrorText("Unknown tag <knobb>");
    builder->mUrl = "file:///etc/passwd";
    MakeView(false);

    EXPECT_EQ(view->IsBuildSucceeded(), c.popupShows);
    EXPECT_EQ(alerts.size(), c.popupShows ? 0u : 1u);
    EXPECT_EQ(root->GetErrorPopup(), c.popupShows ? popup : nullptr);
    if (popup != nullptr)
    {
        EXPECT_EQ(popup->isVisible(), c.popupShows);
    }
    ASSERT_EQ(calls.size(), c.withPopup && c.withSetUp ? 1u : 0u);
    if (!calls.empty())
    {
        EXPECT_EQ(calls[0].popup, popup);
        EXPECT_EQ(calls[0].error.title, "Error");
        EXPECT_EQ(calls[0].error.message, "Error on GUI loading: Unknown tag <knobb>");
        // "Reinstall" leads to web pages only: the local file is refused.
        ASSERT_TRUE(calls[0].error.reinstall);
        calls[0].error.reinstall();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildErrorPopup,
    ::testing::Values(ErrorPopupCase{"PopupInTheGui", true, true, true, true},
                      ErrorPopupCase{"ComponentThatIsNoPopup", true, true, false, false},
                      ErrorPopupCase{"NoPopupInTheGui", false, true, true, false},
                      ErrorPopupCase{"NoDialogsLayer", true, false, true, false}),
    [](const ::testing::TestParamInfo<ErrorPopupCase>& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, TheErrorPopupIsForgottenWhenARebuildDeletesIt)
{
    ASSERT_TRUE(Build(kSmallGui));
    auto child = std::make_unique<SmartComponent>(ViewComp::kErrorPopupName);
    root->addChildComponent(*child);
    root->AddNamedChild(std::move(child));
    root->SetBuildErrorPopupSetUp([](SmartComponent&, const BuildErrorAlert&) { return true; });
    builder->SetErrorText("broken");
    MakeView(false);
    ASSERT_NE(root->GetErrorPopup(), nullptr);

    // A rebuild deletes the tree, the popup with it; a later context creation lays out no
    // deleted popup, and the next successful build shows no error.
    root->ExtractChild(ViewComp::kErrorPopupName, true).reset();
    EXPECT_EQ(root->GetErrorPopup(), nullptr);
    builder->SetErrorText("");
    root->InitRenderContext();
    root->SetBaseView(view.get());
    EXPECT_TRUE(view->IsBuildSucceeded());
    EXPECT_EQ(root->GetErrorPopup(), nullptr);
}

// The error screen's pixels: the dimmed view, the black box with its white outline and white text
// in the message area.
struct ErrorScreenPixels
{
    juce::Colour corner;
    juce::Colour outline;
    int messagePixels = 0;
};

ErrorScreenPixels Look(BaseView& view)
{
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), false, 1.0f);
    const int w = image.getWidth(), h = image.getHeight();
    ErrorScreenPixels look{image.getPixelAt(2, 2), image.getPixelAt(w / 4, h / 2)};
    for (int y = h / 4 + h / 8 - 14; y < h / 4 + h / 8 + 40; ++y)
        for (int x = w / 4 + w / 16; x < w / 4 + w / 2 - w / 8; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                ++look.messagePixels;
    return look;
}

TEST_F(ViewFixture, TheErrorScreenShowsTheMessageOrUnknownError)
{
    BaseView withoutBuilder(nullptr, nullptr, false);
    withoutBuilder.setSize(400, 300);
    const ErrorScreenPixels unknown = Look(withoutBuilder);
    EXPECT_EQ(unknown.corner.getARGB(), juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)).getARGB());
    EXPECT_EQ(unknown.outline.getARGB(), 0xFFFFFFFFu);
    EXPECT_GT(unknown.messagePixels, 20);

    EXPECT_FALSE(Build("<rootnode syntax_version=\"2\"/>"));
    builder->SetErrorText("A much longer message that wraps over several lines of the error box for sure, "
                          "and then some more words to be certain it does.");
    BaseView withBuilder(builder.get(), nullptr, false);
    withBuilder.setSize(400, 300);
    const ErrorScreenPixels message = Look(withBuilder);
    EXPECT_GT(message.messagePixels, unknown.messagePixels);

    // A build that succeeded paints no error screen.
    withBuilder.SetBuildSucceeded(true);
    EXPECT_EQ(Look(withBuilder).corner.getAlpha(), 0);
}

TEST_F(ViewFixture, TwoRebuildRequestsAHundredMillisecondsApartRebuildOnce)
{
    ASSERT_TRUE(Build(kSmallGui));
    MakeView();
    int willRebuild = 0;
    root->GetGuiWillRebuildSignal().connect([&] { ++willRebuild; });
    RequestRebuild(*view);
    Pump(100ms);
    EXPECT_TRUE(view->mRebuilds.empty());
    const auto second = std::chrono::steady_clock::now();
    RequestRebuild(*view);
    EXPECT_EQ(willRebuild, 2);
    Pump(400ms);
    ASSERT_EQ(view->mRebuilds.size(), 1u);
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(view->mRebuilds[0] - second);
    EXPECT_GE(delay.count(), 195);
    EXPECT_LT(delay.count(), 350);
    EXPECT_FALSE(view->IsRebuildPending());
}

// A root whose screen leaves only so much room below it.
class ShortScreenRoot : public ViewComp
{
public:
    ShortScreenRoot() : ViewComp("Short") {}
    std::int32_t GetSpaceBelowOnScreen() const override { return 500; }
};

TEST(ViewCompSizing, SetSizeKeepsTheRequestedHeightAndLaysTheBaseViewOut)
{
    ShortScreenRoot root;
    BaseView view(nullptr, &root, true);
    root.SetBaseView(&view);
    root.SetSize(800, 700);
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 800, 500));
    EXPECT_EQ(root.GetRequestedHeight(), 700);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 800, 500));
    root.SetSize(600, 400);
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    EXPECT_EQ(root.GetRequestedHeight(), 400);
    root.SetBaseView(nullptr);
}

struct VersionCase
{
    const char* name;
    const char* version;
    bool kept;
};

class OpenGLVersion : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(OpenGLVersion, OnlyVersionTwoAndAboveKeepTheContext)
{
    EXPECT_EQ(ViewComp::KeepsOpenGLVersion(GetParam().version), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenGLVersion,
                         ::testing::Values(VersionCase{"OneFour", "1.4", false}, VersionCase{"OneOne", "1.1 Mesa", false},
                                           VersionCase{"TwoOne", "2.1 Mesa 22.3.6", true},
                                           VersionCase{"Compatibility", "4.5 (Compatibility Profile) Mesa", true},
                                           VersionCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(ViewFixture, AFrameWithoutTheMessageManagerLockDrawsNoTree)
{
    // The render thread never walks the tree the message thread may be changing: without the
    // lock the frame only asks for a locked one.
    ASSERT_TRUE(Build(kSmallGui));
    std::thread renderThread([&] { root->renderOpenGL(); });
    renderThread.join();
    EXPECT_EQ(root->GetRenderedFrameCount(), 0u);
    EXPECT_FALSE(root->IsFrameRendered());
    EXPECT_EQ(root->GetAnimationTime(), 0.0f);
}

TEST_F(ViewFixture, WithoutADisplayNoOpenGLContextIsKept)
{
    ASSERT_TRUE(Build(kSmallGui));
    MakeView();
    root->InitRenderContext();
    EXPECT_EQ(root->GetOpenGLContext(), nullptr);
    EXPECT_EQ(root->GetTreeRenderContext().mOpenGLContext, nullptr);
    EXPECT_TRUE(view->IsAwaitingFirstFrame());
    EXPECT_TRUE(root->isReadyToRender());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
