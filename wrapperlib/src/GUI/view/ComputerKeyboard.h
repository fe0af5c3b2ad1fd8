#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Quorvel::WrapperLib {

class IParamManager;

// The stand-alone host's computer keyboard: fifteen letter keys form a piano row from C3 (A) to
// D4 (L), Z and X shift it by octaves (-3 to +2), and each press or release becomes a change of
// one of the controller's keyboard-note parameters. A 50 ms timer and a global focus listener
// release held notes whenever the key-up could go to another window (a modal component, a popup
// menu), so no note stays stuck.
//
// Keys are told by JUCE key codes (the letter of the A S D F row on a US layout), as X11 gives no
// layout-independent key code through JUCE. Message thread only.
class ComputerKeyboard : private juce::Timer
{
public:
    static constexpr int kTimerMs = 50;
    static constexpr int kMinOctave = -3;
    static constexpr int kMaxOctave = 2;
    static constexpr int kKeyCount = 15;
    // 100 of 127: the velocity of a computer-keyboard note.
    static constexpr float kNoteOnValue = 100.0f / 127.0f;

    struct KeyEntry
    {
        int mKeyCode;
        int mBaseNote;
        bool mDown = false;
        int mPressedKeyCode = -1;
    };

    // What the keyboard reads of the world; the defaults ask JUCE.
    struct Environment
    {
        std::function<bool()> mAnyModifierHeld;
        std::function<bool(int keyCode)> mIsKeyDown;
        std::function<bool()> mIsModalActive;
    };

    // `enabled`: the host is the stand-alone host; `instrumentProduct`: the product plays notes.
    ComputerKeyboard(IParamManager* manager, bool enabled, bool instrumentProduct, Environment environment = {});
    ~ComputerKeyboard() override;
    ComputerKeyboard(const ComputerKeyboard&) = delete;
    ComputerKeyboard& operator=(const ComputerKeyboard&) = delete;

    bool OnKeyDown(const juce::KeyPress& key);
    bool OnKeyStateChanged(bool isKeyDown);
    void ReleaseAll();
    // The focus listener's entry: a popup menu taking the focus releases every held note.
    void OnGlobalFocusChanged(juce::Component* focused);
    // The modal-component poll of the timer.
    void Poll();

    // Sends one keyboard-note change: (source 2) begin, value, end; a note-off of a silent note
    // is skipped unless forced.
    static void SendKeyboardNote(IParamManager* manager, int note, bool on, bool forced);

    // The controller goes before the keyboard: no note is sent any more.
    void SetParamManager(IParamManager* manager) { mManager = manager; }
    bool IsActive() const;
    int GetOctave() const { return mOctave; }
    const std::array<KeyEntry, kKeyCount>& GetKeys() const { return mKeys; }

private:
    class GlobalFocusListener;
    void timerCallback() override { Poll(); }
    void ReleaseKeysNoLongerDown();
    void Release(KeyEntry& entry);

    IParamManager* mManager;
    int mOctave = 0;
    std::array<KeyEntry, kKeyCount> mKeys;
    bool mEnabled;
    bool mInstrumentProduct;
    Environment mEnvironment;
    std::unique_ptr<GlobalFocusListener> mFocusListener;
};

} // namespace Quorvel::WrapperLib
