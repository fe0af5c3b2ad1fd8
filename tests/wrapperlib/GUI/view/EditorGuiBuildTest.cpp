// Harlowe's own GUI description built by the plug-in's UI builder into the editor's root: the
// title panel and the sections are there, placed and painted; a broken description leaves the
// error for the editor to show.
#include "EditorBuilderHost.h"
#include "ViewTestSupport.h"
#include "support/TempFolder.h"

#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/GUI/view/DovivViewComp.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Quorvel::WrapperLib::guitest {
namespace {

const std::string kShipped = std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe_gui.xml";

using Host = EditorBuilderHost;

TEST(EditorGuiBuild, TheShippedDescriptionBuildsTheTitlePanelAndTheSections)
{
    Host host;
    DovivViewComp root;
    DovivUIBuilder builder(host, 0);
    ASSERT_TRUE(builder.BuildUI(root, kShipped)) << builder.GetErrorText();
    EXPECT_TRUE(builder.GetErrorText().empty());
    const auto& resolutions = builder.GetContext()->mResolutions;
    ASSERT_FALSE(resolutions.empty());
    builder.SetResolution(resolutions.back().name);
    EXPECT_EQ(root.getLocalBounds(), juce::Rectangle<int>(0, 0, 1200, 760));

    for (const char* name : {"TitlePanel", "TitleLabel", "SubtitleLabel", "FooterPanel"})
        EXPECT_NE(builder.FindComponent(name), nullptr) << name;
    // The four sections side by side below the title, each with its header, inside the editor.
    int previousRight = 0;
    for (const char* section : {"Piano", "Amp", "Tremolo", "Effects"})
    {
        const JuceQuorvelLib::SmartComponent* panel = builder.FindComponent(std::string(section) + "Section");
        ASSERT_NE(panel, nullptr) << section;
        EXPECT_EQ(panel->getParentComponent(), &root) << section;
        EXPECT_GT(panel->getX(), previousRight) << section;
        EXPECT_TRUE(root.getLocalBounds().contains(panel->getBounds())) << section;
        EXPECT_GT(panel->getY(), builder.FindComponent("TitlePanel")->getBottom()) << section;
        previousRight = panel->getRight();
        const JuceQuorvelLib::SmartComponent* header = builder.FindComponent(std::string(section) + "Header");
        ASSERT_NE(header, nullptr) << section;
        EXPECT_EQ(header->getParentComponent(), panel) << section;
        EXPECT_EQ(header->GetText(), section);
    }

    const juce::Image image = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    EXPECT_GE(CountColours(image, 8), 8);
    // Kept as a build artefact so a person can look at the editor.
    EXPECT_TRUE(SaveArtefact(image, "Harlowe_editor.png"));
}

TEST(EditorGuiBuild, ABrokenDescriptionKeepsTheErrorForTheEditor)
{
    Quorvel::test::TempFolder folder;
    const auto path = folder.WriteText("gui.xml", "<rootnode syntax_version=\"2\"><components><label/></components>"
                                                  "</rootnode>");
    Host host;
    DovivViewComp root;
    DovivUIBuilder builder(host, 0);
    EXPECT_FALSE(builder.BuildUI(root, path.string(), "", "", false));
    EXPECT_NE(builder.GetErrorText().find("title"), std::string::npos) << builder.GetErrorText();

    // The base view shows it: the alert, and the error screen behind it.
    std::vector<JuceQuorvelLib::DeclarativeUI::BuildErrorAlert> alerts;
    root.SetBuildErrorAlertPresenter([&](auto alert) { alerts.push_back(std::move(alert)); });
    JuceQuorvelLib::DeclarativeUI::BaseView view(&builder, &root, true);
    root.SetBaseView(&view);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(view.IsBuildSucceeded());
    root.SetBaseView(nullptr);
}

TEST(EditorGuiBuild, AMissingFileIsAnError)
{
    Host host;
    DovivViewComp root;
    DovivUIBuilder builder(host, 0);
    EXPECT_FALSE(builder.BuildUI(root, "/nonexistent/Harlowe_gui.xml", "", "", false));
    EXPECT_NE(builder.GetErrorText().find("/nonexistent/Harlowe_gui.xml"), std::string::npos);
}

} // namespace
} // namespace Quorvel::WrapperLib::guitest
