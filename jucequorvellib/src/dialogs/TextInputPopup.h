#pragma once

#include "jucequorvellib/src/dialogs/IMessagePopup.h"
#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

class TextBox;

// The popup that asks for one line of text ("text-input-popup"): a text box
// ("TextInputPopup Text Entry"), "Ok" and "Cancel". The owner's callback accepts the text (the
// popup closes) or refuses it (the popup stays open with the text as typed). Half a second after
// opening, the text box enters edit mode with the caret at the end.
class TextInputPopup : public ATopLevelComponent, public IMessagePopup, private juce::Timer
{
public:
    static constexpr const char* kTypeName = "TextInputPopup";
    static constexpr const char* kTextEntryName = "TextInputPopup Text Entry";
    static constexpr int kEditDelayMs = 500;

    using OkCallback = std::function<bool(const std::string&)>;

    explicit TextInputPopup(const std::string& title);
    ~TextInputPopup() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title, BuildContext& context);

    // Before each opening: title, icon glyph (empty for none), initial text limited to
    // `maximumLength` characters of the file-name set, the callback; clears a cancel callback.
    void Configure(OkCallback callback, std::string_view initialText, std::string_view title,
                   std::string_view titleIcon, int maximumLength);
    void SetCancelCallback(std::function<void()> callback);

    void UpdateAfterChildrenLoading() override;
    void OpenComponent() override;
    void CloseComponent() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentReturnKey(SmartComponent* component) override;
    bool onSmartComponentEscapeKey(SmartComponent* component) override;

    SmartComponent* GetComponent() override { return this; }
    SmartComponent* GetTopLevelComponent() override { return this; }
    std::string GetTypeName() const override { return kTypeName; }

    TextBox* GetTextBox() const { return mTextBox; }
    bool IsEditTimerRunning() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    bool OkAction();

    TextBox* mTextBox = nullptr;
    OkCallback mOkCallback;
    std::function<void()> mCancelCallback;
};

} // namespace Quorvel::JuceQuorvelLib
