// The popups that ask and wait (text input, progress) and the shared access to them by title.
#include "PopupTestSupport.h"
#include "support/ExceptionText.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "jucequorvellib/src/dialogs/PopupsHelper.h"
#include "jucequorvellib/src/dialogs/ProgressBarPopup.h"
#include "jucequorvellib/src/dialogs/TextInputPopup.h"
#include "jucequorvellib/src/widgets/IStatusBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;

template <class Popup>
Popup* Assemble(SmartComponent& editor, const std::string& title, bool withExtraPart = true)
{
    auto* popup = new Popup(title);
    AddMessagePopupParts(*popup, 2);
    if constexpr (std::is_same_v<Popup, TextInputPopup>)
    {
        if (withExtraPart)
            AddPart(*popup, std::make_unique<TextBox>(TextInputPopup::kTextEntryName), {20, 110, 360, 30});
    }
    else if constexpr (std::is_same_v<Popup, ProgressBarPopup>)
    {
        if (withExtraPart)
            AddPart(*popup, std::make_unique<IStatusBar>(title + " ProgressBar"), {20, 110, 360, 10});
    }
    editor.addChildComponent(*popup);
    editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    return popup;
}

struct TextInputFixture : ::testing::Test
{
    TextInputFixture()
    {
        editor.setSize(800, 600);
        popup = Assemble<TextInputPopup>(editor, "TextInputPopup");
        popup->UpdateAfterChildrenLoading();
    }
    IButton& Ok() { return *popup->GetButtonPlace(0).button; }
    IButton& Cancel() { return *popup->GetButtonPlace(1).button; }
    void Type(const std::string& text)
    {
        popup->GetTextBox()->SetEditMode(true);
        popup->GetTextBox()->GetEditor().setText(text, true);
    }

    SmartComponent editor{"Editor"};
    TextInputPopup* popup = nullptr;
    std::vector<std::string> received;
};

TEST_F(TextInputFixture, OkTrimsTheTextReturnKeepsItAndTheCallbackDecides)
{
    popup->Configure([this](const std::string& text) { received.push_back(text); return !text.empty() && text != " "; },
                     "", "New Bank", "", 32);
    EXPECT_EQ(popup->GetTitlePart()->GetText(), "New Bank");
    EXPECT_EQ(Ok().GetText(), "Ok");
    EXPECT_EQ(Cancel().GetText(), "Cancel");

    popup->OpenComponent();
    Type("  ");
    Click(Ok());
    EXPECT_TRUE(popup->isVisible()) << "refused: stays open";
    Type("  My Bank \t");
    Click(Ok());
    EXPECT_FALSE(popup->isVisible());

    popup->OpenComponent();
    Type(" Bank ");
    popup->onSmartComponentReturnKey(popup->GetTextBox());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(received, (std::vector<std::string>{"", "My Bank", " Bank "}));
}

TEST_F(TextInputFixture, ConfiguringAgainKeepsOnlyTheLastCallbackAndCancelRunsNone)
{
    int first = 0, second = 0, cancelled = 0;
    popup->SetCancelCallback([&] { ++cancelled; });
    popup->Configure([&](const std::string&) { ++first; return true; }, "a", "T", "", 32);
    popup->Configure([&](const std::string&) { ++second; return true; }, "b", "T", "", 32);
    popup->OpenComponent();
    Click(Ok());
    popup->OpenComponent();
    Click(Cancel());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(cancelled, 0) << "Configure clears the cancel callback";
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(TextInputFixture, TheTextBoxEntersEditModeHalfASecondAfterOpeningUnlessClosedBefore)
{
    popup->Configure([](const std::string&) { return true; }, "Name", "T", "", 32);
    popup->OpenComponent();
    EXPECT_TRUE(popup->IsEditTimerRunning());
    popup->CloseComponent();
    EXPECT_FALSE(popup->IsEditTimerRunning());
    PumpMessages(700);
    EXPECT_FALSE(popup->GetTextBox()->IsInEditMode());

    popup->OpenComponent();
    PumpMessages(700);
    EXPECT_TRUE(popup->GetTextBox()->IsInEditMode());
    EXPECT_EQ(popup->GetTextBox()->GetEditor().getCaretPosition(), 4);
}

TEST_F(TextInputFixture, InputStopsAtTheMaximumLengthAndRefusesCharactersOutsideTheNameSet)
{
    popup->Configure([](const std::string&) { return true; }, "", "T", "", 32);
    auto& editorField = popup->GetTextBox()->GetEditor();
    popup->GetTextBox()->SetEditMode(true);
    editorField.insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(editorField.getText().length(), 32);
    editorField.setText("");
    editorField.insertTextAtCaret("a/b:c");
    EXPECT_EQ(editorField.getText(), "abc");
}

TEST(TextInputPopupSetUp, WithoutItsTextBoxTheSetUpThrows)
{
    SmartComponent editor("Editor");
    auto* popup = Assemble<TextInputPopup>(editor, "TextInputPopup", false);
    EXPECT_EQ(ThrownMessage([&] { popup->UpdateAfterChildrenLoading(); }),
              "Missing mandatory TextBox in TextInputPopup");
}

// ---- Progress -------------------------------------------------------------------------------

TEST(ProgressBarPopup, CancelSetsTheFlagRunsTheCallbackEachTimeAndCloses)
{
    SmartComponent editor("Editor");
    editor.setSize(800, 600);
    auto* popup = Assemble<ProgressBarPopup>(editor, "Import ProgressBarPopup");
    popup->UpdateAfterChildrenLoading();
    ASSERT_NE(popup->GetProgressBar(), nullptr);
    EXPECT_EQ(popup->GetProgressBar()->getName(), "Import ProgressBarPopup ProgressBar");
    IButton& cancel = *popup->GetButtonPlace(0).button;
    EXPECT_EQ(cancel.GetText(), "Cancel");

    int calls = 0;
    popup->SetCancelCallback([&] { ++calls; });
    for (int round = 0; round < 2; ++round)
    {
        popup->OpenComponent();
        Click(cancel);
        EXPECT_FALSE(popup->isVisible());
    }
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(popup->IsCancelled());
}

TEST(ProgressBarPopup, TheBarMustBeNamedAfterTheWholeTitle)
{
    SmartComponent editor("Editor");
    auto* popup = Assemble<ProgressBarPopup>(editor, "Import ProgressBarPopup", false);
    AddPart(*popup, std::make_unique<IStatusBar>("ProgressBarPopup ProgressBar"), {0, 0, 10, 10});
    EXPECT_EQ(ThrownMessage([&] { popup->UpdateAfterChildrenLoading(); }),
              "Missing mandatory ProgressBar in ProgressBarPopup");
}

// ---- Shared access --------------------------------------------------------------------------

struct SharedPopups : ::testing::Test
{
    SharedPopups()
    {
        editor.setSize(800, 600);
        message = Assemble<MessagePopup>(editor, "MessagePopup");
        message->UpdateAfterChildrenLoading();
        context.RegisterComponent("MessagePopup", message);
    }

    SmartComponent editor{"Editor"};
    MessagePopup* message = nullptr;
    DeclarativeUI::SShared context;
    PopupsHelper helper;
};

TEST_F(SharedPopups, FindsThePopupsByTitleAndClass)
{
    auto* progress = Assemble<ProgressBarPopup>(editor, "ProgressBarPopup");
    auto* prefixed = Assemble<TextInputPopup>(editor, "Save TextInputPopup");
    context.RegisterComponent("ProgressBarPopup", progress);
    context.RegisterComponent("Save TextInputPopup", prefixed);
    // A component of another class under a shared title is not taken.
    SmartComponent impostor("TextInputPopup");
    context.RegisterComponent("TextInputPopup", &impostor);
    helper.InitPopups(context);
    EXPECT_EQ(helper.GetMessagePopup(), message);
    EXPECT_EQ(helper.GetProgressPopup(), progress);
    EXPECT_EQ(helper.GetTextInputPopup(), nullptr);
}

TEST_F(SharedPopups, OpenMessagePopupShowsTheTextsWithOneOkButton)
{
    helper.InitPopups(context);
    message->SetButton(1, "Stale", [] { return true; }, true, true);
    helper.OpenMessagePopup("Error", "The bank could not be saved");
    helper.OpenMessagePopup("Error", "The bank name is empty");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetTitlePart()->GetText(), "Error");
    EXPECT_EQ(message->GetMessagePart()->GetText(), "The bank name is empty");
    EXPECT_TRUE(message->GetMessagePart()->isVisible());
    EXPECT_TRUE(message->GetButtonPlace(0).button->isVisible());
    EXPECT_EQ(message->GetButtonPlace(0).button->GetText(), "Ok");
    EXPECT_FALSE(message->GetButtonPlace(1).button->isVisible());
    Click(*message->GetButtonPlace(0).button);
    EXPECT_FALSE(message->isVisible());

    helper.OpenMessagePopup("Info", "");
    EXPECT_FALSE(message->GetMessagePart()->isVisible());
}

TEST_F(SharedPopups, WaitingShowsNoButtonAndOnlyTheOwnerCloses)
{
    helper.InitPopups(context);
    helper.OpenMessagePopup("Exporting", "Please wait", true);
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(message->GetButtonPlace(0).button->isVisible());
    message->CloseComponent();
    EXPECT_FALSE(message->isVisible());
}

TEST(SharedPopupsMissing, WithoutAMessagePopupNothingOpens)
{
    DeclarativeUI::SShared context;
    PopupsHelper helper;
    helper.InitPopups(context);
    EXPECT_NO_THROW(helper.OpenMessagePopup("Error", "text"));
}

} // namespace
} // namespace Quorvel::test
