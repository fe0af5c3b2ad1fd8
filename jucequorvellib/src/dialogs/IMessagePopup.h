#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace juce {
class Component;
}

namespace Quorvel::JuceQuorvelLib {

class IButton;
class SmartComponent;

// What every message popup shares: the parts found by name under the popup's title (title, icon,
// message, separator, check box, three button places), the neutral state of a kind, the buttons
// with their callbacks and the fitting of the popup's height to its message. The popup itself is
// a top-level component of the derived class (GetComponent). Message thread only.
class IMessagePopup
{
public:
    using ButtonCallback = std::function<bool()>;

    struct ButtonPlace
    {
        IButton* button = nullptr;
        ButtonCallback callback;
        bool closeOnClick = false;
    };

    struct Checkbox
    {
        bool active = false;
        SmartComponent* container = nullptr;
        IButton* button = nullptr;
        SmartComponent* text = nullptr;
        ButtonCallback callback;
        // Button places (0 to 2) whose click also runs the check box callback when it is ticked.
        std::vector<std::int32_t> triggers;

        void Reset();
    };

    // Kinds of Reset; any other value is the neutral "Info".
    enum Kind : int
    {
        kSave = 0,
        kDelete = 1,
        kError = 4,
        kWarning = 5,
        kInfo = 6,
    };

    static constexpr std::int32_t kButtonPlaces = 3;

    virtual SmartComponent* GetComponent() = 0;
    virtual SmartComponent* GetTopLevelComponent() = 0;
    virtual ~IMessagePopup();
    // The kind's title and icon, no message, only the first button ("Ok", closing).
    virtual void Reset(int kind);
    // Finds the parts; throws CException for a title without the type name or a missing title or
    // message part. Ends with Reset(kInfo).
    virtual void LoadChildren();
    virtual std::string GetTypeName() const = 0;

    // Shows the message part for a non-empty text (hides it otherwise) and fits the height.
    void SetMessage(const std::string& text);
    // Nothing when the place (0 to 2) has no button.
    void SetButton(int index, const std::string& text, ButtonCallback callback, bool visible, bool closeOnClick);
    void FitToMessage(const std::string& text);
    // The buttons' click handling: the place's callback, the check box's, then closing.
    void OnButtonClicked(SmartComponent* component);

    // The title text and the icon glyph (UTF-8) of a Reset kind.
    static const char* TitleOfKind(int kind);
    static const char* IconOfKind(int kind);

    SmartComponent* GetTitlePart() const { return mTitlePart; }
    SmartComponent* GetTitleIconPart() const { return mTitleIconPart; }
    SmartComponent* GetMessagePart() const { return mMessagePart; }
    SmartComponent* GetSeparatorPart() const { return mSeparatorPart; }
    const ButtonPlace& GetButtonPlace(int index) const { return mButtons[static_cast<std::size_t>(index)]; }
    Checkbox& GetCheckbox() { return mCheckbox; }
    bool IsFitting() const { return mFitting; }
    std::int32_t GetFixedHeight() const { return mFixedHeight; }
    bool IsAutoResizing() const { return mAutoResize; }
    void SetAutoResize(bool on) { mAutoResize = on; }

protected:
    SmartComponent* mTitlePart = nullptr;
    SmartComponent* mTitleIconPart = nullptr;
    SmartComponent* mMessagePart = nullptr;
    SmartComponent* mSeparatorPart = nullptr;
    ButtonPlace mButtons[kButtonPlaces];
    Checkbox mCheckbox;
    bool mFitting = false;
    std::int32_t mFixedHeight = 0;
    bool mAutoResize = false;
};

} // namespace Quorvel::JuceQuorvelLib
