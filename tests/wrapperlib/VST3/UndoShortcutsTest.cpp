// The stand-alone host's undo and redo keys in the editor view, on the controller's undo system.
#include "ControllerTestSupport.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"

#include "wrapperlib/src/Undo/UndoSystem.h"
#include "wrapperlib/src/VST3/DovivBaseView.h"
#include "wrapperlib/src/VST3/UndoShortcuts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

struct MessageCase
{
    const char* label;
    std::size_t nameLength;
    bool redo;
    std::string expected;
};

class UndoShortcutMessage : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(UndoShortcutMessage, QuotesTheNameAndCutsLongOnes)
{
    const auto& c = GetParam();
    EXPECT_EQ(UndoShortcuts::Message(std::string(c.nameLength, 'n'), c.redo), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UndoShortcutMessage,
    ::testing::Values(MessageCase{"ShortUndo", 3, false, "\"nnn\" Undone !"},
                      MessageCase{"ShortRedo", 3, true, "\"nnn\" Redone !"},
                      MessageCase{"Longest149Kept", 149, false, "\"" + std::string(149, 'n') + "\" Undone !"},
                      MessageCase{"Name150Cut", 150, false, "\"" + std::string(146, 'n') + "...\" Undone !"}),
    [](const auto& info) { return std::string(info.param.label); });

class UndoShortcutKeys : public ControllerTest
{
protected:
    struct Editor
    {
        Steinberg::IPtr<BaseController> controller;
        DovivBaseView* view = nullptr;
        int state = 1;
    };

    void Open(Editor& editor, const std::string& host)
    {
        editor.controller = Make(SmallDescription(), host);
        mFolder.WriteText("resources/Harlowe_gui.xml",
                          "<rootnode syntax_version=\"2\"><resolutions><r name=\"100%\" w=\"640\" h=\"400\"/>"
                          "</resolutions><components/></rootnode>");
        editor.view = dynamic_cast<DovivBaseView*>(editor.controller->createView("editor"));
        ASSERT_NE(editor.view, nullptr);
        RunOnMessageThread([&] {
            UndoSystem& undo = editor.controller->GetUndoSystem();
            undo.SetEnabled(true);
            undo.BeginTransaction("Volume", false);
            undo.AddLambdaChange([&editor] { editor.state = 1; return true; },
                                 [&editor] { editor.state = 0; return true; }, "Volume");
            undo.EndTransaction(false);
        });
    }
    static bool Press(Editor& editor, int key, juce::ModifierKeys mods)
    {
        bool handled = false;
        RunOnMessageThread([&] { handled = editor.view->keyPressed(juce::KeyPress(key, mods, 0)); });
        return handled;
    }
    void Close(Editor& editor)
    {
        editor.view->release();
        Finish(editor.controller);
    }
};

TEST_F(UndoShortcutKeys, TheStandaloneHostUndoesAndRedoesWhenThereIsSomethingToDo)
{
    LoaderLogCapture log;
    Editor editor;
    Open(editor, DovivBaseView::kStandaloneHostName);
    ASSERT_TRUE(editor.controller->GetUndoSystem().CanUndo());
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE(Press(editor, 'z', ctrl));
    EXPECT_EQ(editor.state, 0);
    EXPECT_EQ(log.Matching("\"Volume\" Undone !").size(), 1u);
    EXPECT_FALSE(Press(editor, 'z', ctrl)) << "nothing left to undo: the key goes on";
    EXPECT_TRUE(Press(editor, 'y', ctrl));
    EXPECT_EQ(editor.state, 1);
    EXPECT_TRUE(Press(editor, 'z', ctrl));
    EXPECT_TRUE(Press(editor, 'z', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)))
        << "Shift+Z redoes";
    EXPECT_EQ(editor.state, 1);
    Close(editor);
}

TEST_F(UndoShortcutKeys, APluginHostKeepsItsOwnUndo)
{
    Editor editor;
    Open(editor, "Fake Host");
    EXPECT_FALSE(Press(editor, 'z', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(editor.state, 1);
    Close(editor);
}

} // namespace
} // namespace Quorvel::test
