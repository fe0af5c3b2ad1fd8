// The message popup family's shared base and the generic message popup, on popups assembled as
// the builder assembles them (named children inside a parent), without a display.
#include "PopupTestSupport.h"
#include "support/ExceptionText.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/dialogs/MessagePopup.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvel::test {
namespace {

using JuceQuorvelLib::IMessagePopup;
using JuceQuorvelLib::MessagePopup;

// A popup inside an editor-sized parent, set up as the builder leaves it.
struct PopupFixture : ::testing::Test
{
    explicit PopupFixture(const std::string& title = "Error MessagePopup") : popup(new MessagePopup(title))
    {
        editor.setSize(800, 600);
        AddMessagePopupParts(*popup);
        editor.addChildComponent(*popup);
        editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
        popup->UpdateAfterChildrenLoading();
    }

    IButton& Button(int place) { return *popup->GetButtonPlace(place).button; }

    SmartComponent editor{"Editor"};
    MessagePopup* popup;
};

TEST_F(PopupFixture, FindsItsPartsUnderTheWholeTitleAndStartsNeutral)
{
    ASSERT_NE(popup->GetTitlePart(), nullptr);
    EXPECT_EQ(popup->GetTitlePart()->getName(), "Error MessagePopup Title");
    EXPECT_EQ(popup->GetMessagePart()->getName(), "Error MessagePopup Message");
    EXPECT_NE(popup->GetSeparatorPart(), nullptr);
    EXPECT_EQ(popup->GetTitlePart()->GetText(), "Info");
    EXPECT_FALSE(popup->GetMessagePart()->isVisible());
    // Only the first button, "Ok".
    EXPECT_TRUE(Button(0).isVisible());
    EXPECT_EQ(Button(0).GetText(), "Ok");
    EXPECT_FALSE(Button(1).isVisible());
    EXPECT_FALSE(Button(2).isVisible());
}

struct TitleErrorCase
{
    const char* label;
    const char* title;
    bool withMessage;
    const char* message;
};

class MessagePopupTitleErrors : public ::testing::TestWithParam<TitleErrorCase>
{
};

TEST_P(MessagePopupTitleErrors, StopTheSetUpWithTheirMessage)
{
    const auto& c = GetParam();
    SmartComponent editor("Editor");
    auto* popup = new MessagePopup(c.title);
    AddMessagePopupParts(*popup);
    if (!c.withMessage)
        popup->ExtractChild(std::string(c.title) + " Message", false);
    editor.addChildComponent(*popup);
    editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    EXPECT_EQ(ThrownMessage([&] { popup->UpdateAfterChildrenLoading(); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, MessagePopupTitleErrors,
    ::testing::Values(TitleErrorCase{"WordWithoutTypeName", "Error", true,
                                     "Popup title must have the format \"<some optional string> MessagePopup\""},
                      TitleErrorCase{"MissingMessagePart", "MessagePopup", false,
                                     "Missing mandatory component in IMessagePopup"}),
    [](const auto& info) { return std::string(info.param.label); });

struct KindCase
{
    int kind;
    const char* title;
    const char* icon;
};

class MessagePopupKinds : public PopupFixture, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(MessagePopupKinds, ResetShowsTheKindsTitleAndIcon)
{
    const auto& c = GetParam();
    popup->SetMessage("left over");
    popup->Reset(c.kind);
    EXPECT_EQ(popup->GetTitlePart()->GetText(), c.title);
    EXPECT_EQ(popup->GetTitleIconPart()->GetText(), c.icon);
    EXPECT_FALSE(popup->GetMessagePart()->isVisible());
    EXPECT_EQ(popup->GetMessagePart()->GetText(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessagePopupKinds,
                         ::testing::Values(KindCase{0, "Save", "\xee\xa8\x9c"}, KindCase{1, "Delete", "\xee\xa8\x8a"},
                                           KindCase{2, "Info", "\xee\xa4\x8e"}, KindCase{3, "Info", "\xee\xa4\x8e"},
                                           KindCase{4, "Error", "\xee\xa4\x8e"},
                                           KindCase{5, "Warning", "\xee\xa4\x8e"},
                                           KindCase{6, "Info", "\xee\xa4\x8e"}, KindCase{99, "Info", "\xee\xa4\x8e"}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

struct ClickCase
{
    const char* label;
    bool callbackResult;
    bool closeOnClick;
    bool staysOpen;
};

class MessagePopupButtons : public PopupFixture, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(MessagePopupButtons, CloseOnlyWhenTheCallbackAgreesAndTheButtonCloses)
{
    const auto& c = GetParam();
    int calls = 0;
    popup->SetButton(1, "Retry", [&] { ++calls; return c.callbackResult; }, true, c.closeOnClick);
    popup->OpenComponent();
    ASSERT_TRUE(popup->isVisible());
    Click(Button(1));
    EXPECT_EQ(calls, 1) << "the callback runs whatever the outcome";
    EXPECT_EQ(popup->isVisible(), c.staysOpen);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, MessagePopupButtons,
                         ::testing::Values(ClickCase{"AcceptedAndClosing", true, true, false},
                                           ClickCase{"Refused", false, true, true},
                                           ClickCase{"AcceptedButNotClosing", true, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PopupFixture, TheTickedCheckboxRunsForItsTriggerButtonsOnly)
{
    const std::string title = popup->getName().toStdString();
    auto& container = AddPart(*popup, std::make_unique<SmartComponent>(title + " Checkbox Container"), {20, 110, 200, 30});
    AddPart(container, std::make_unique<IButton>(title + " Checkbox", true), {0, 0, 20, 20});
    popup->LoadChildren();
    auto& box = popup->GetCheckbox();
    ASSERT_NE(box.button, nullptr);
    int ticks = 0;
    box.active = true;
    box.callback = [&] { ++ticks; return true; };
    box.triggers = {0};
    popup->SetButton(1, "No", [] { return false; }, true, true);

    Click(*box.button);
    ASSERT_TRUE(box.button->GetToggleState());
    Click(Button(1));
    EXPECT_EQ(ticks, 0) << "button 2 is not a trigger";
    popup->OpenComponent();
    Click(Button(0));
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupFixture, AClickOnTheDarkenedAreaNeverClosesIt)
{
    popup->SetFlag(JuceQuorvelLib::ATopLevelComponent::kCloseOnClick, true);
    popup->OpenComponent();
    ASSERT_NE(popup->GetDarkeningPanel(), nullptr);
    EXPECT_TRUE(popup->GetDarkeningPanel()->isVisible());
    EXPECT_EQ(popup->GetDarkeningPanel()->getBounds(), editor.getLocalBounds());
    Click(*popup->GetDarkeningPanel());
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(PopupFixture, EscapeClosesOnlyWithCloseOnEscape)
{
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    popup->OpenComponent();
    popup->keyPressed(escape);
    EXPECT_TRUE(popup->isVisible());
    popup->SetFlag(JuceQuorvelLib::ATopLevelComponent::kCloseOnEscape, true);
    EXPECT_TRUE(popup->keyPressed(escape));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->GetDarkeningPanel()->isVisible());
}

// ---- Fitting the height to the message ------------------------------------------------------

TEST_F(PopupFixture, TheMessageGrowsTheHeightAndTheButtonsKeepTheirDistanceToTheBottom)
{
    // 200 high with a 40-pixel message; the neutral reset fits the empty message to 0.15 x 160.
    ASSERT_EQ(popup->GetFixedHeight(), 160);
    ASSERT_EQ(popup->getHeight(), 184);
    popup->Reset(4);
    const int fixed = popup->GetFixedHeight();
    const int buttonGap = popup->getHeight() - Button(0).getY();

    const std::string text = "A first line of the message\nand a second one\nand a third";
    const juce::Font font = popup->GetMessagePart()->GetTextPart().GetFont();
    popup->SetMessage(text);
    popup->SetMessage(text);
    EXPECT_EQ(popup->GetMessagePart()->GetTextPart().GetFont().getHeight(), font.getHeight())
        << "fitting again keeps the font";
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, 0, static_cast<float>(popup->GetMessagePart()->getWidth()),
                            juce::Justification(36), 0);
    const float textHeight = glyphs.getBoundingBox(0, -1, true).getHeight();
    const int expected = static_cast<int>(static_cast<float>(fixed) * 0.15f + textHeight);
    ASSERT_GT(textHeight, 20.0f) << "three lines";

    EXPECT_TRUE(popup->GetMessagePart()->isVisible());
    EXPECT_EQ(popup->GetMessagePart()->getHeight(), expected);
    EXPECT_EQ(popup->getHeight(), fixed + expected);
    for (int place : {0, 1, 2})
        EXPECT_EQ(popup->getHeight() - Button(place).getY(), buttonGap) << "button " << place + 1;
    EXPECT_FALSE(popup->IsFitting());

    // A later layout (the editor rescaled) keeps the new sizes: the records were updated.
    popup->UpdateLayout();
    EXPECT_EQ(popup->GetMessagePart()->getHeight(), expected);
    EXPECT_EQ(popup->getHeight() - Button(0).getY(), buttonGap);
}

TEST_F(PopupFixture, AnEmptyMessageLeavesOnlyTheShareOfTheFixedHeight)
{
    popup->SetMessage("");
    EXPECT_FALSE(popup->GetMessagePart()->isVisible());
    EXPECT_EQ(popup->GetMessagePart()->getHeight(), static_cast<int>(0.15f * static_cast<float>(popup->GetFixedHeight())));
    EXPECT_EQ(popup->getHeight(), popup->GetFixedHeight() + popup->GetMessagePart()->getHeight());
}

TEST_F(PopupFixture, WithoutAutomaticResizingNoMessageChangesAHeight)
{
    popup->SetAutoResize(false);
    const int height = popup->getHeight();
    const int messageHeight = popup->GetMessagePart()->getHeight();
    popup->SetMessage("Many words\nover\nseveral\nlines");
    EXPECT_EQ(popup->getHeight(), height);
    EXPECT_EQ(popup->GetMessagePart()->getHeight(), messageHeight);
}

TEST(MessagePopupPainting, DarkensTheEditorAroundTheOpenPopup)
{
    SmartComponent editor("Editor");
    editor.setSize(300, 200);
    auto* popup = new MessagePopup("MessagePopup");
    AddMessagePopupParts(*popup);
    popup->setSize(100, 60);
    editor.addChildComponent(*popup);
    editor.AddNamedChild(std::unique_ptr<SmartComponent>(popup));
    popup->UpdateAfterChildrenLoading();
    popup->OpenComponent();

    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        editor.paintEntireComponent(g, false);
    }
    // Half-transparent black over white outside the popup, which is centred.
    const juce::Colour corner = image.getPixelAt(5, 5);
    EXPECT_NEAR(corner.getRed(), 127, 2);
    EXPECT_EQ(popup->getBounds().getCentre(), editor.getLocalBounds().getCentre());
}

} // namespace
} // namespace Quorvel::test
