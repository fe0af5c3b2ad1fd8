// The popups and dialogs declared in a GUI description and built by the builder: the shared
// message popup is set up after its children and found by title; a dialog's required attribute
// fails the build.
#include "jucequorvellib/src/dialogs/DialogComponents.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/OkCancelDialog.h"
#include "jucequorvellib/src/dialogs/PopupsHelper.h"

#include "jucequorvellib/DeclarativeUI/builder/BuilderFixture.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

struct DialogComponentsTest : BuilderFixture
{
    DialogComponentsTest() { RegisterDialogComponents(); }
};

TEST_F(DialogComponentsTest, TheSharedMessagePopupIsBuiltSetUpAndFoundByTitle)
{
    ASSERT_TRUE(Build("<r><components>"
                      "<message-popup title=\"MessagePopup\" x=\"50\" y=\"50\" w=\"300\" h=\"200\" close-on-escape=\"1\">"
                      "<label title=\"MessagePopup Title\" x=\"10\" y=\"10\" w=\"280\" h=\"30\"/>"
                      "<label title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"40\"/>"
                      "</message-popup>"
                      "<okcanceldialog title=\"Name Curve\" x=\"0\" y=\"0\" w=\"300\" h=\"130\" window-title=\"Curve\" label=\"Name your curve\"/>"
                      "</components></r>"))
        << build->GetLastError();
    auto* popup = dynamic_cast<MessagePopup*>(Find("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetTitlePart(), nullptr);
    EXPECT_EQ(popup->GetTitlePart()->GetText(), "Info") << "set up after its children, in the neutral state";
    EXPECT_TRUE(popup->HasFlag(ATopLevelComponent::kCloseOnEscape));
    EXPECT_TRUE(popup->HasFlag(ATopLevelComponent::kDarkeningParent));

    PopupsHelper helper;
    helper.InitPopups(build->GetContext());
    EXPECT_EQ(helper.GetMessagePopup(), popup);
    helper.OpenMessagePopup("Error", "The bank could not be saved");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetMessagePart()->GetText(), "The bank could not be saved");

    auto* dialog = dynamic_cast<OkCancelDialog*>(Find("Name Curve"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetWindowTitle(), "Curve");
    EXPECT_EQ(dialog->GetDescriptionLabel().getText(), "Name your curve");
    EXPECT_TRUE(dialog->IsModal());
}

TEST_F(DialogComponentsTest, ADialogWithoutItsWindowTitleFailsTheBuild)
{
    EXPECT_FALSE(Build("<r><components><dialog title=\"Tools\" modal=\"0\"/></components></r>"));
    EXPECT_NE(build->GetLastError().find("window-title"), std::string::npos) << build->GetLastError();
}

TEST_F(DialogComponentsTest, APopupTitledWithoutItsTypeNameFailsTheBuild)
{
    EXPECT_FALSE(Build("<r><components><message-popup title=\"Popup\" x=\"0\" y=\"0\" w=\"100\" h=\"100\">"
                       "<label title=\"Popup Title\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                       "<label title=\"Popup Message\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                       "</message-popup></components></r>"));
    EXPECT_NE(build->GetLastError().find("Popup title must have the format"), std::string::npos)
        << build->GetLastError();
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
