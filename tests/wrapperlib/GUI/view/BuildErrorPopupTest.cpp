// A failed GUI build shown in the GUI's own message popup: the popup set up as an error with the
// message and its two buttons, and the editor's root view opening it over the darkened editor
// instead of the platform alert and the error screen. Headless: the editor paints into images.
#include "EditorBuilderHost.h"
#include "ViewTestSupport.h"
#include "jucequorvellib/dialogs/PopupTestSupport.h"

#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "wrapperlib/src/GUI/BuildErrorPopup.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"

#include <gtest/gtest.h>

namespace Quorvel::WrapperLib::guitest {
namespace {

using JuceQuorvelLib::MessagePopup;
using JuceQuorvelLib::SmartComponent;
using JuceQuorvelLib::DeclarativeUI::BaseView;
using JuceQuorvelLib::DeclarativeUI::BuildErrorAlert;
using JuceQuorvelLib::DeclarativeUI::ViewComp;

// A message popup named as the root view looks for it, assembled under `parent` as the builder
// assembles it.
MessagePopup& AddPopup(SmartComponent& parent)
{
    auto* popup = new MessagePopup(ViewComp::kErrorPopupName);
    Quorvel::test::AddMessagePopupParts(*popup);
    parent.addChildComponent(*popup);
    parent.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    popup->UpdateAfterChildrenLoading();
    return *popup;
}

TEST(BuildErrorPopup, SetsTheMessagePopupUpAsAnErrorWithOkAndReinstall)
{
    SmartComponent editor("Editor");
    editor.setSize(800, 600);
    MessagePopup& popup = AddPopup(editor);
    int reinstalls = 0;
    const BuildErrorAlert error{"Error", "Error on GUI loading: no components", [&] { ++reinstalls; }};
    ASSERT_TRUE(SetUpBuildErrorPopup(popup, error));

    EXPECT_EQ(popup.GetTitlePart()->GetText(), "Error");
    EXPECT_EQ(popup.GetMessagePart()->GetText(), "Error on GUI loading: no components");
    EXPECT_TRUE(popup.GetMessagePart()->isVisible());
    const auto& ok = popup.GetButtonPlace(0);
    const auto& reinstall = popup.GetButtonPlace(1);
    EXPECT_EQ(ok.button->GetText(), "Ok");
    EXPECT_EQ(reinstall.button->GetText(), "Reinstall");
    EXPECT_TRUE(ok.button->isVisible());
    EXPECT_TRUE(reinstall.button->isVisible());
    EXPECT_FALSE(popup.GetButtonPlace(2).button->isVisible());

    // Each button closes the popup; only "Reinstall" runs the reinstall action.
    popup.OpenComponent();
    Quorvel::test::Click(*ok.button);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(reinstalls, 0);
    popup.OpenComponent();
    Quorvel::test::Click(*reinstall.button);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(reinstalls, 1);
}

TEST(BuildErrorPopup, AComponentThatIsNoMessagePopupIsLeftAlone)
{
    SmartComponent other(ViewComp::kErrorPopupName);
    EXPECT_FALSE(SetUpBuildErrorPopup(other, {"Error", "Error on GUI loading: x", {}}));
    EXPECT_FALSE(other.isVisible());
}

TEST(BuildErrorPopup, TheEditorShowsABuildErrorInItsPopupOverTheDarkenedEditor)
{
    EditorBuilderHost host;
    DovivViewComp root;
    root.setSize(800, 600);
    int alerts = 0;
    root.SetBuildErrorAlertPresenter([&](BuildErrorAlert) { ++alerts; });
    // The popup sits inside a panel of the GUI, as a description declares it.
    auto panel = std::make_unique<SmartComponent>("Panel");
    panel->setBounds(root.getLocalBounds());
    root.addAndMakeVisible(*panel);
    MessagePopup& popup = AddPopup(*panel);
    popup.GetBackground().SetColour(juce::Colours::white);
    root.AddNamedChild(std::move(panel));
    const juce::Image before = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);

    DovivUIBuilder builder(host, 0);
    builder.SetErrorText("Node (components) required not defined ");
    BaseView view(&builder, &root, false);
    view.setSize(800, 600);
    root.SetBaseView(&view);

    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(view.IsBuildSucceeded());
    EXPECT_EQ(root.GetErrorPopup(), &popup);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetMessagePart()->GetText(), "Error on GUI loading: Node (components) required not defined ");

    // The editor's picture: the popup in the middle, the editor around it darkened.
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const juce::Point<int> centre = popup.getBounds().getCentre() + popup.getParentComponent()->getPosition();
    EXPECT_EQ(image.getPixelAt(centre.x, popup.getY() + 5).getARGB(), 0xFFFFFFFFu);
    EXPECT_LT(image.getPixelAt(5, 5).getBrightness(), before.getPixelAt(5, 5).getBrightness());
    EXPECT_TRUE(SaveArtefact(image, "Harlowe_build_error_popup.png"));
    root.SetBaseView(nullptr);
}

} // namespace
} // namespace Quorvel::WrapperLib::guitest
