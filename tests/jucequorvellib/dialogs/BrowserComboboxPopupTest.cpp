// The popup that chooses a name with the browser's combo box: the typed name or the default one
// reaches the OK callback by "Ok" and by Return, the field takes names of the file-name set only.
#include "PopupTestSupport.h"
#include "support/ExceptionText.h"

#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/dialogs/BrowserCombobox.h"
#include "jucequorvellib/src/dialogs/BrowserComboboxMessagePopup.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Popup = BrowserComboboxMessagePopup;

Popup* Assemble(SmartComponent& editor, bool withCombobox = true, bool withField = true)
{
    auto* popup = new Popup(Popup::kTypeName);
    AddMessagePopupParts(*popup, 3);
    if (withCombobox)
    {
        auto& combobox = AddPart(*popup, std::make_unique<BrowserCombobox>(Popup::kComboboxName), {20, 110, 360, 30});
        if (withField)
            combobox.AttachTextField(std::make_unique<TextBox>("Pack Name Field"));
    }
    editor.addChildComponent(*popup);
    editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    return popup;
}

struct ComboboxPopupFixture : ::testing::Test
{
    ComboboxPopupFixture()
    {
        editor.setSize(800, 600);
        popup = Assemble(editor);
        popup->UpdateAfterChildrenLoading();
        popup->SetDefaultName("My Pack");
        popup->SetOkCallback([this](const std::string& name) { received.push_back(name); });
    }
    TextBox& Field() { return *popup->GetCombobox()->GetTextField(); }
    void Type(const std::string& text)
    {
        Field().SetEditMode(true);
        Field().GetEditor().setText(text, true);
    }
    IButton& Button(int place) { return *popup->GetButtonPlace(place).button; }

    SmartComponent editor{"Editor"};
    Popup* popup = nullptr;
    std::vector<std::string> received;
};

TEST_F(ComboboxPopupFixture, OkAndReturnHandTheTypedNameOrTheDefaultOne)
{
    EXPECT_EQ(Button(0).GetText(), "Ok");
    EXPECT_EQ(Button(1).GetText(), "Cancel");
    popup->OpenComponent();
    Click(Button(0));
    EXPECT_FALSE(popup->isVisible());

    popup->OpenComponent();
    Type(" Live Set ");
    popup->onSmartComponentReturnKey(&Field());
    EXPECT_FALSE(popup->isVisible());

    popup->OpenComponent();
    Type("");
    EXPECT_TRUE(popup->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(received, (std::vector<std::string>{"My Pack", " Live Set ", "My Pack"})) << "never trimmed";

    popup->OpenComponent();
    Click(Button(1));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(received.size(), 3u) << "Cancel calls nothing";
}

TEST_F(ComboboxPopupFixture, OnlyTheFieldOrThePopupConfirmAndModifiersKeepReturnFromConfirming)
{
    popup->OpenComponent();
    popup->onSmartComponentReturnKey(&Button(0));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(received.empty());
    popup->keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(received.empty());
}

TEST_F(ComboboxPopupFixture, ClicksOutsideTheFirstTwoButtonsAreIgnored)
{
    popup->SetButton(2, "More", [] { return true; }, true, true);
    popup->OpenComponent();
    Click(Button(2));
    Click(*popup->GetDarkeningPanel());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(received.empty());
}

TEST_F(ComboboxPopupFixture, EscapeClosesUnlessTheElementTurnsItOff)
{
    popup->OpenComponent();
    EXPECT_TRUE(popup->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup->isVisible());

    popup->SetFlag(ATopLevelComponent::kCloseOnEscape, false);
    popup->OpenComponent();
    popup->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(received.empty());
}

TEST_F(ComboboxPopupFixture, TheFieldEntersEditModeHalfASecondAfterOpeningAndTakesNamesOnly)
{
    popup->OpenComponent();
    EXPECT_TRUE(popup->IsEditTimerRunning());
    popup->CloseComponent();
    EXPECT_FALSE(popup->IsEditTimerRunning());
    PumpMessages(700);
    EXPECT_FALSE(Field().IsInEditMode());

    popup->OpenComponent();
    PumpMessages(700);
    EXPECT_TRUE(Field().IsInEditMode());
    auto& editorField = Field().GetEditor();
    editorField.setText("");
    editorField.insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(editorField.getText().length(), Popup::kMaximumNameLength);
    editorField.setText("");
    editorField.insertTextAtCaret("a/b:c");
    EXPECT_EQ(editorField.getText(), "abc");
}

TEST(BrowserComboboxPopupSetUp, WithoutTheComboboxTheSetUpThrowsAndWithoutAFieldTheDefaultNameIsUsed)
{
    SmartComponent editor("Editor");
    auto* missing = Assemble(editor, false);
    EXPECT_EQ(ThrownMessage([&] { missing->UpdateAfterChildrenLoading(); }),
              "Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup");

    SmartComponent other("Other");
    auto* fieldless = Assemble(other, true, false);
    fieldless->UpdateAfterChildrenLoading();
    fieldless->SetDefaultName("Default");
    std::string chosen;
    fieldless->SetOkCallback([&](const std::string& name) { chosen = name; });
    fieldless->OpenComponent();
    Click(*fieldless->GetButtonPlace(0).button);
    EXPECT_EQ(chosen, "Default");
}

TEST(BrowserComboboxPopupSetUp, WithoutACallbackOkOnlyCloses)
{
    SmartComponent editor("Editor");
    auto* popup = Assemble(editor);
    popup->UpdateAfterChildrenLoading();
    popup->OpenComponent();
    Click(*popup->GetButtonPlace(0).button);
    EXPECT_FALSE(popup->isVisible());
}

TEST(BrowserComboboxPopupCreation, TheElementMayTurnTheFlagsOff)
{
    DeclarativeUI::SShared context;
    std::string text = "<combobox-popup close-on-escape=\"0\"/>";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    auto created = Popup::Create(document.first_node(), Popup::kTypeName, context);
    auto& popup = dynamic_cast<Popup&>(*created);
    EXPECT_FALSE(popup.HasFlag(ATopLevelComponent::kCloseOnEscape));
    EXPECT_TRUE(popup.HasFlag(ATopLevelComponent::kDarkeningParent));
    EXPECT_TRUE(popup.HasFlag(ATopLevelComponent::kCenterOnOpening));
    EXPECT_FALSE(popup.HasFlag(ATopLevelComponent::kCloseOnClick));
    EXPECT_EQ(popup.GetTypeName(), "BrowserComboboxMessagePopup");
}

} // namespace
} // namespace Quorvel::test
