// The dialog base and the OK/Cancel dialog: the layout and the name check without a display, the
// window, the modal results and the non-modal close in a real window on the test display.
#include "PopupTestSupport.h"
#include "support/ExceptionText.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/Utils/CaseChecker.h"
#include "jucequorvellib/src/dialogs/OkCancelDialog.h"
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;

bool Yes(QuorvelDialog&) { return true; }

TEST(DialogLayout, ButtonsShareANarrowDialogAndEndTwentyPixelsBeforeTheEdge)
{
    QuorvelDialog narrow("Narrow", 200, 100, nullptr, true);
    for (const char* text : {"A", "B", "C"})
        narrow.AddButton(text, Yes);
    // (20 + 80) x 3 > 200: each is 200 / 3 - 20 = 46 wide.
    for (auto [index, x] : {std::pair{0, 2}, {1, 68}, {2, 134}})
        EXPECT_EQ(narrow.GetButton(index)->getBounds(), juce::Rectangle<int>(x, 73, 46, 22)) << index;

    QuorvelDialog wide("Wide", 600, 130, nullptr, true);
    wide.AddButton("Ok", Yes);
    EXPECT_EQ(wide.GetButton(0)->getBounds(), juce::Rectangle<int>(500, 103, 80, 22));
}

TEST(DialogLayout, FieldsStartBelowTheDescriptionEvenWhenItIsEmpty)
{
    QuorvelDialog dialog("Fields", 400, 200, nullptr, true);
    dialog.SetMessageText("Name the curve", 40);
    dialog.AddTextEditor("name", "Name", "", 25, 16, Yes, false);
    dialog.AddTextEditor("author", "Author", "", 20, 16, Yes, false);
    EXPECT_EQ(dialog.GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 380, 40));
    EXPECT_EQ(dialog.GetTextField(0)->getBounds(), juce::Rectangle<int>(100, 50, 200, 25));
    EXPECT_EQ(dialog.GetTextField(1)->getBounds(), juce::Rectangle<int>(100, 80, 200, 20));

    dialog.SetMessageText("");
    EXPECT_EQ(dialog.GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 0, 0));
    EXPECT_EQ(dialog.GetTextField(0)->getY(), 10);
}

TEST(DialogValues, UnknownNamesAreEmptyAndCollectedValuesStay)
{
    QuorvelDialog dialog("Values", 400, 200, nullptr, true);
    dialog.AddTextEditor("name", "Name", "first", 25, 8, Yes, false);
    EXPECT_EQ(dialog.GetAttributeValue("name"), "") << "nothing collected yet";
    dialog.CollectValues();
    dialog.GetTextField(0)->setText("second");
    EXPECT_EQ(dialog.GetAttributeValue("name"), "first");
    dialog.CollectValues();
    EXPECT_EQ(dialog.GetAttributeValue("name"), "second");
    // The field's own limit.
    dialog.GetTextField(0)->setText("");
    dialog.GetTextField(0)->insertTextAtCaret("0123456789");
    EXPECT_EQ(dialog.GetTextField(0)->getText(), "01234567");
}

TEST(DialogSetUp, ADialogDeclaredUnderAPlainComponentThrows)
{
    juce::Component plain;
    QuorvelDialog dialog("Orphan", 100, 100, nullptr, true);
    plain.addChildComponent(dialog);
    EXPECT_EQ(ThrownMessage([&] { dialog.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel Orphan should be a smartcomponent");
    plain.removeChildComponent(&dialog);
}

// ---- The name check of "Ok" -----------------------------------------------------------------

struct NameCase
{
    const char* label;
    std::string text;
    bool accepted;
};

class OkCancelNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(OkCancelNames, OkRunsTheCallbackOnlyForValidNames)
{
    const auto& c = GetParam();
    int okCalls = 0;
    OkCancelDialog dialog("Curve", "Name your curve", [&](QuorvelDialog&) { ++okCalls; return true; });
    dialog.AddTextField("name", "Name", "");
    EXPECT_EQ(dialog.GetMaximumTextLength(), 32);
    // Set past the field's filter, as a paste of a longer text would be checked.
    dialog.GetTextField(0)->setInputFilter(nullptr, false);
    dialog.GetTextField(0)->setText(c.text);
    dialog.buttonClicked(&dialog.GetOkButton());
    EXPECT_EQ(okCalls, c.accepted ? 1 : 0);
    EXPECT_EQ(dialog.GetOkButton().isEnabled(), c.accepted);
    if (!c.accepted)
    {
        std::string expected;
        ValidateName(c.text, 32, expected);
        EXPECT_EQ(dialog.GetDescriptionLabel().getText().toStdString(), expected);
        EXPECT_EQ(dialog.GetDescriptionLabel().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
        // One character typed enables "Ok" again.
        dialog.GetTextField(0)->setText("a", true);
        PumpMessages(50); // the change notice is posted
        EXPECT_TRUE(dialog.GetOkButton().isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, OkCancelNames,
                         ::testing::Values(NameCase{"Valid", "Soft Curve (2)", true}, NameCase{"Empty", "", false},
                                           NameCase{"TooLong", std::string(33, 'a'), false},
                                           NameCase{"Slash", "a/b", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OkCancelDialog, TheDontShowButtonKeepsItsIndexWhenHidden)
{
    OkCancelDialog dialog("Ask", "Sure?", Yes);
    ASSERT_EQ(dialog.GetButtonCount(), 3u);
    EXPECT_FALSE(dialog.GetButton(OkCancelDialog::kDontShow)->isVisible());
    EXPECT_EQ(dialog.GetButton(OkCancelDialog::kDontShow)->getButtonText(), "Don't show this again");
    EXPECT_EQ(dialog.GetButton(OkCancelDialog::kCancel)->getButtonText(), "Cancel");
    EXPECT_EQ(dialog.GetButton(OkCancelDialog::kOk)->getButtonText(), "Ok");
}

// ---- In a window ----------------------------------------------------------------------------

class DialogWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EnsureTestDisplay())
            GTEST_SKIP() << "no X11 display and no Xvfb";
    }
    static void Pump(int ms = 100) { PumpMessages(ms); }
};

TEST_F(DialogWindowTest, ModalResultsReachTheCallbackAfterTheValuesAreCollected)
{
    OkCancelDialog dialog("Curve", "Name your curve", Yes);
    dialog.AddTextField("name", "Name", "");
    int closeSignals = 0;
    dialog.GetCloseSignal().connect([&] { ++closeSignals; });

    struct Case
    {
        const char* label;
        std::function<void()> act;
        int result;
    };
    const Case cases[] = {
        {"Ok", [&] { dialog.GetTextField(0)->setText("Soft"); dialog.buttonClicked(&dialog.GetOkButton()); }, 2},
        {"Cancel", [&] { dialog.buttonClicked(&dialog.GetCancelButton()); }, 1},
        {"CloseButton", [&] { dialog.GetWindow()->closeButtonPressed(); }, -1},
        {"WindowHidden", [&] { dialog.GetWindow()->setVisible(false); }, 0},
    };
    for (const auto& c : cases)
    {
        std::optional<int> result;
        dialog.RunModal([&](int r) {
            result = r;
            EXPECT_FALSE(dialog.IsOpen()) << "the window is gone before the result arrives";
        });
        Pump();
        ASSERT_TRUE(dialog.IsOpen()) << c.label;
        EXPECT_TRUE(dialog.GetWindow()->isOnDesktop());
        c.act();
        Pump();
        ASSERT_TRUE(result.has_value()) << c.label;
        EXPECT_EQ(*result, c.result) << c.label;
    }
    EXPECT_EQ(closeSignals, 1) << "only CloseComponent emits it";
    EXPECT_EQ(dialog.GetAttributeValue("name"), "Soft");
}

TEST_F(DialogWindowTest, ARefusedNameLeavesTheModalDialogOpen)
{
    OkCancelDialog dialog("Curve", "Name your curve", Yes);
    dialog.AddTextField("name", "Name", "");
    bool ended = false;
    dialog.RunModal([&](int) { ended = true; });
    Pump();
    dialog.buttonClicked(&dialog.GetOkButton());
    Pump();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(dialog.IsOpen());
    dialog.CloseComponent();
    Pump();
    EXPECT_TRUE(ended);
}

TEST_F(DialogWindowTest, ANonModalDialogClosedTwiceTakesItsWindowDownOnce)
{
    SmartComponent editor("Editor");
    editor.setSize(400, 300);
    QuorvelDialog dialog("Tools", 300, 150, &editor, true);
    dialog.SetModal(false);
    dialog.AddTextEditor("name", "Name", "kept", 25, 32, Yes, true);
    editor.addChildComponent(dialog);
    dialog.UpdateAfterChildrenLoading();
    editor.removeChildComponent(&dialog);

    dialog.OpenComponent();
    Pump();
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_TRUE(dialog.GetTransparentPanel().isVisible());
    EXPECT_EQ(dialog.GetWindow()->getName(), "Tools");
    dialog.CloseComponent();
    dialog.CloseComponent();
    EXPECT_TRUE(dialog.IsOpen()) << "taken down by the posted message, not inside the notification";
    Pump();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(dialog.GetTransparentPanel().isVisible());
    EXPECT_EQ(dialog.GetAttributeValue("name"), "kept");
}

TEST_F(DialogWindowTest, TheWindowPaintsItsTitleBarAndContent)
{
    OkCancelDialog dialog("Curve", "Name your curve", Yes);
    dialog.RunModal();
    Pump();
    ASSERT_TRUE(dialog.IsOpen());
    const juce::Image shot = dialog.GetWindow()->createComponentSnapshot(dialog.GetWindow()->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < shot.getHeight(); y += 3)
        for (int x = 0; x < shot.getWidth(); x += 3)
            colours.insert(shot.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 3u);
    dialog.CloseComponent();
    Pump();
}

} // namespace
} // namespace Quorvel::test
