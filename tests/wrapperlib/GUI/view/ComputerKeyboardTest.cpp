// The stand-alone host's computer keyboard: the note row, the octave keys, and the release paths
// that keep notes from sticking.
#include "../FakeParamManager.h"
#include "wrapperlib/src/GUI/view/ComputerKeyboard.h"

#include <gtest/gtest.h>

#include <set>

namespace Quorvel::WrapperLib::guitest {
namespace {

constexpr std::uint32_t kNoteBase = 20000;

// The 128 keyboard-note parameters of the controller at kNoteBase.
class NoteParamManager : public FakeParamManager
{
public:
    NoteParamManager()
    {
        for (std::uint32_t note = 0; note < 128; ++note)
            AddParameter(kNoteBase + note, "KeyboardNote" + std::to_string(note + 1), 0.0f);
    }
    std::optional<std::uint32_t> GetReservedParamId(int kind, int slot) const override
    {
        if (kind == 0 && slot == 0)
            return kNoteBase;
        return FakeParamManager::GetReservedParamId(kind, slot);
    }
    float Note(int note) { return GetParamInterface(kNoteBase + static_cast<std::uint32_t>(note))->GetValue().GetFloat(); }
    // The notes whose value was set, in order, as "+48" (on) or "-48" (off).
    std::vector<std::string> NoteEvents() const
    {
        std::vector<std::string> events;
        for (const auto& [note, on] : mEvents)
            events.push_back((on ? "+" : "-") + std::to_string(note));
        return events;
    }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        if (id >= kNoteBase && id < kNoteBase + 128)
            mEvents.emplace_back(static_cast<int>(id - kNoteBase), value.GetFloat() > 0.0f);
        FakeParamManager::SetParamValue(source, id, value);
    }
    std::vector<std::pair<int, bool>> mEvents;
};

class KeyboardTest : public ::testing::Test
{
protected:
    ComputerKeyboard::Environment Env()
    {
        return {[this] { return mModifierHeld; }, [this](int code) { return mDown.contains(std::tolower(code)); },
                [this] { return mModal; }};
    }
    void Press(char key)
    {
        mDown.insert(key);
        mKeyboard.OnKeyDown(juce::KeyPress(key, juce::ModifierKeys(), static_cast<juce::juce_wchar>(key)));
    }
    void Release(char key)
    {
        mDown.erase(key);
        mKeyboard.OnKeyStateChanged(false);
    }

    bool mModifierHeld = false;
    bool mModal = false;
    std::set<int> mDown;
    NoteParamManager mManager;
    ComputerKeyboard mKeyboard{&mManager, true, true, Env()};
};

TEST_F(KeyboardTest, TheLetterRowPlaysFifteenNotesFromC3)
{
    const std::string row = "awsedftgyhujkol";
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        Press(row[i]);
        EXPECT_FLOAT_EQ(mManager.Note(48 + static_cast<int>(i)), 100.0f / 127.0f) << row[i];
        Release(row[i]);
        EXPECT_EQ(mManager.Note(48 + static_cast<int>(i)), 0.0f) << row[i];
    }
    EXPECT_EQ(mManager.mEvents.size(), 30u);
    // Each note is one begin, set and end gesture from the controller's source (2).
    EXPECT_EQ(std::vector<std::string>(mManager.mCalls.begin(), mManager.mCalls.begin() + 3),
              (std::vector<std::string>{"begin 2 20048", "set 2 20048", "end 2 20048"}));
}

struct OctaveCase
{
    const char* mName;
    const char* mKeys;
    int mOctave;
};

class KeyboardOctave : public KeyboardTest, public ::testing::WithParamInterface<OctaveCase>
{
};

TEST_P(KeyboardOctave, ShiftsTheRowWithinMinusThreeAndPlusTwo)
{
    for (const char* key = GetParam().mKeys; *key != '\0'; ++key)
    {
        Press(*key);
        Release(*key);
    }
    EXPECT_EQ(mKeyboard.GetOctave(), GetParam().mOctave);
    Press('a');
    EXPECT_EQ(mManager.NoteEvents().back(), "+" + std::to_string(48 + 12 * GetParam().mOctave));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardOctave,
                         ::testing::Values(OctaveCase{"UpOnce", "x", 1}, OctaveCase{"UpThriceStopsAtPlusTwo", "xxx", 2},
                                           OctaveCase{"DownFourTimesStopsAtMinusThree", "zzzz", -3},
                                           OctaveCase{"UpAndBack", "xzz", -1}, OctaveCase{"NoShift", "", 0}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST_F(KeyboardTest, OctaveChangeReleasesHeldNotesAtTheOldOctaveFirst)
{
    Press('a');
    Press('x');
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48", "-48"}));
    Press('s');
    EXPECT_EQ(mManager.NoteEvents().back(), "+62");
}

TEST_F(KeyboardTest, AutoRepeatSendsOneNoteOn)
{
    Press('a');
    Press('a');
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48"}));
}

TEST_F(KeyboardTest, AModifierSilencesTheKeyboardUntilTheNextReleasePath)
{
    Press('a');
    mModifierHeld = true;
    EXPECT_FALSE(mKeyboard.OnKeyDown(juce::KeyPress('s', juce::ModifierKeys::shiftModifier, 'S')));
    Release('a');
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48"}));
    mModifierHeld = false;
    mKeyboard.OnKeyStateChanged(false);
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48", "-48"}));
}

TEST_F(KeyboardTest, OnlyKeysNoLongerDownAreReleased)
{
    Press('a');
    Press('d');
    Release('a');
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48", "+52", "-48"}));
    mKeyboard.ReleaseAll();
    EXPECT_EQ(mManager.NoteEvents().back(), "-52");
}

TEST_F(KeyboardTest, TheTimerReleasesOnlyWhileAModalComponentHoldsTheKeys)
{
    Press('a');
    mDown.clear();
    mKeyboard.Poll();
    EXPECT_EQ(mManager.NoteEvents().size(), 1u);
    mModal = true;
    mKeyboard.Poll();
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48", "-48"}));
}

TEST_F(KeyboardTest, APopupMenuTakingTheFocusReleasesEveryNote)
{
    Press('a');
    juce::Component menu("menu");
    juce::Component other("other");
    mKeyboard.OnGlobalFocusChanged(&other);
    EXPECT_EQ(mManager.NoteEvents().size(), 1u);
    mKeyboard.OnGlobalFocusChanged(&menu);
    EXPECT_EQ(mManager.NoteEvents(), (std::vector<std::string>{"+48", "-48"}));
}

TEST(KeyboardHost, OutsideTheStandaloneHostNoKeyPlaysAndLettersGoToShortcuts)
{
    NoteParamManager manager;
    ComputerKeyboard keyboard(&manager, false, true, {[] { return false; }, [](int) { return false; }, [] { return false; }});
    EXPECT_FALSE(keyboard.OnKeyDown(juce::KeyPress('a', juce::ModifierKeys(), 'a')));
    EXPECT_FALSE(keyboard.OnKeyDown(juce::KeyPress('x', juce::ModifierKeys(), 'x')));
    EXPECT_EQ(keyboard.GetOctave(), 0);
    EXPECT_TRUE(manager.mEvents.empty());
}

TEST(KeyboardNote, ANoteOffOfASilentNoteIsSkippedUnlessForced)
{
    NoteParamManager manager;
    ComputerKeyboard::SendKeyboardNote(&manager, 60, false, false);
    EXPECT_TRUE(manager.mCalls.empty());
    ComputerKeyboard::SendKeyboardNote(&manager, 60, false, true);
    EXPECT_EQ(manager.mCalls.size(), 3u);
    // A controller without the keyboard-note parameters gets nothing.
    FakeParamManager none;
    ComputerKeyboard::SendKeyboardNote(&none, 60, true, false);
    EXPECT_TRUE(none.mCalls.empty());
}

} // namespace
} // namespace Quorvel::WrapperLib::guitest
