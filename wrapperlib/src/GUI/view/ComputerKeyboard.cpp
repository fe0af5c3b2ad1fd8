#include "wrapperlib/src/GUI/view/ComputerKeyboard.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cctype>

namespace Quorvel::WrapperLib {

namespace {

constexpr int kSourceController = 2;
constexpr int kKeyboardNote1 = 0;
constexpr int kOctaveDownKey = 'z';
constexpr int kOctaveUpKey = 'x';

int Normalised(int keyCode)
{
    return keyCode > 0 && keyCode < 128 ? std::tolower(keyCode) : keyCode;
}

} // namespace

class ComputerKeyboard::GlobalFocusListener : public juce::FocusChangeListener
{
public:
    explicit GlobalFocusListener(ComputerKeyboard& owner) : mOwner(owner)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~GlobalFocusListener() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    void globalFocusChanged(juce::Component* focused) override { mOwner.OnGlobalFocusChanged(focused); }

private:
    ComputerKeyboard& mOwner;
};

ComputerKeyboard::ComputerKeyboard(IParamManager* manager, bool enabled, bool instrumentProduct,
                                   Environment environment)
    : mManager(manager)
    , mKeys{{{'a', 48}, {'w', 49}, {'s', 50}, {'e', 51}, {'d', 52}, {'f', 53}, {'t', 54}, {'g', 55}, {'y', 56},
             {'h', 57}, {'u', 58}, {'j', 59}, {'k', 60}, {'o', 61}, {'l', 62}}}
    , mEnabled(enabled)
    , mInstrumentProduct(instrumentProduct)
    , mEnvironment(std::move(environment))
{
    if (!mEnvironment.mAnyModifierHeld)
        mEnvironment.mAnyModifierHeld = [] {
            return juce::ModifierKeys::currentModifiers.testFlags(juce::ModifierKeys::allKeyboardModifiers);
        };
    if (!mEnvironment.mIsKeyDown)
        mEnvironment.mIsKeyDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };
    if (!mEnvironment.mIsModalActive)
        mEnvironment.mIsModalActive = [] { return juce::Component::getCurrentlyModalComponent() != nullptr; };
    mFocusListener = std::make_unique<GlobalFocusListener>(*this);
    startTimer(kTimerMs);
}

ComputerKeyboard::~ComputerKeyboard()
{
    stopTimer();
    mFocusListener.reset();
}

bool ComputerKeyboard::IsActive() const
{
    return mEnabled && mInstrumentProduct && !mEnvironment.mAnyModifierHeld();
}

bool ComputerKeyboard::OnKeyDown(const juce::KeyPress& key)
{
    if (!IsActive() || key.getKeyCode() == 0)
        return false;
    const int code = Normalised(key.getKeyCode());
    if (code == kOctaveUpKey && mOctave < kMaxOctave)
    {
        ReleaseAll();
        ++mOctave;
        return true;
    }
    if (code == kOctaveDownKey && mOctave > kMinOctave)
    {
        ReleaseAll();
        --mOctave;
        return true;
    }
    for (KeyEntry& entry : mKeys)
    {
        if (entry.mKeyCode != code)
            continue;
        // Auto-repeat of a held key sends nothing.
        if (entry.mDown)
            return true;
        entry.mDown = true;
        entry.mPressedKeyCode = key.getKeyCode();
        SendKeyboardNote(mManager, mOctave * 12 + entry.mBaseNote, true, false);
        return true;
    }
    return false;
}

bool ComputerKeyboard::OnKeyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && IsActive())
        ReleaseKeysNoLongerDown();
    return false;
}

void ComputerKeyboard::ReleaseKeysNoLongerDown()
{
    for (KeyEntry& entry : mKeys)
        if (entry.mDown && !mEnvironment.mIsKeyDown(entry.mPressedKeyCode))
            Release(entry);
}

void ComputerKeyboard::Release(KeyEntry& entry)
{
    entry.mDown = false;
    SendKeyboardNote(mManager, mOctave * 12 + entry.mBaseNote, false, true);
}

void ComputerKeyboard::ReleaseAll()
{
    if (!IsActive())
        return;
    for (KeyEntry& entry : mKeys)
        if (entry.mDown)
            Release(entry);
}

void ComputerKeyboard::Poll()
{
    // Without a modal component the view receives the key-up events itself.
    if (mEnvironment.mIsModalActive() && IsActive())
        ReleaseKeysNoLongerDown();
}

void ComputerKeyboard::OnGlobalFocusChanged(juce::Component* focused)
{
    if (focused == nullptr || !IsActive())
        return;
    // JUCE names its popup menu windows "menu"; their items are custom components inside them.
    bool inMenu = false;
    for (juce::Component* c = focused; c != nullptr && !inMenu; c = c->getParentComponent())
        inMenu = c->getName() == "menu" || dynamic_cast<juce::PopupMenu::CustomComponent*>(c) != nullptr;
    if (!inMenu)
        return;
    for (KeyEntry& entry : mKeys)
        if (entry.mDown)
            Release(entry);
}

void ComputerKeyboard::SendKeyboardNote(IParamManager* manager, int note, bool on, bool forced)
{
    if (manager == nullptr)
        return;
    const auto base = manager->GetReservedParamId(kKeyboardNote1, 0);
    if (!base)
        return;
    const std::uint32_t id = *base + static_cast<std::uint32_t>(note);
    float current = 0.0f;
    if (BaseParameter* parameter = manager->GetParamInterface(id))
    {
        if (parameter->GetValue().IsFloat())
            current = parameter->GetValue().GetFloat();
        else
            CLog::Instance()->Log("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
    }
    if (current == 0.0f && !on && !forced)
        return;
    manager->BeginEdit(kSourceController, id);
    manager->SetParamValue(kSourceController, id, ParamValue(on ? kNoteOnValue : 0.0f));
    manager->EndEdit(kSourceController, id);
}

} // namespace Quorvel::WrapperLib
