#pragma once

#include "jucequorvellib/src/dialogs/IMessagePopup.h"
#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class BrowserCombobox;

// The message popup in which the user chooses a name with the browser's combo box
// ("combobox-popup"): the name typed into the combo box's text field, or the default name when
// the field is empty, goes to the OK callback with "Ok" or Return. The combo box is the child
// "BrowserComboboxMessagePopup Save Pack Selector"; half a second after opening its field enters
// edit mode. Message thread only.
class BrowserComboboxMessagePopup : public ATopLevelComponent, public IMessagePopup, private juce::Timer
{
public:
    static constexpr const char* kTypeName = "BrowserComboboxMessagePopup";
    static constexpr const char* kComboboxName = "BrowserComboboxMessagePopup Save Pack Selector";
    static constexpr int kEditDelayMs = 500;
    static constexpr int kMaximumNameLength = 32;

    using OkCallback = std::function<void(const std::string&)>;

    explicit BrowserComboboxMessagePopup(const std::string& title);
    ~BrowserComboboxMessagePopup() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title, BuildContext& context);

    // Kept between openings. Without a callback "Ok" and Return only close the popup.
    void SetOkCallback(OkCallback callback) { mOkCallback = std::move(callback); }
    void SetDefaultName(std::string name) { mDefaultName = std::move(name); }
    const std::string& GetDefaultName() const { return mDefaultName; }
    // The field's text when there is one and it is not empty, else the default name; unchanged.
    std::string GetChosenName() const;

    void UpdateAfterChildrenLoading() override;
    void OpenComponent() override;
    void CloseComponent() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentReturnKey(SmartComponent* component) override;

    SmartComponent* GetComponent() override { return this; }
    SmartComponent* GetTopLevelComponent() override { return this; }
    std::string GetTypeName() const override { return kTypeName; }

    BrowserCombobox* GetCombobox() const { return mCombobox; }
    bool IsEditTimerRunning() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    void Confirm();

    std::string mDefaultName;
    BrowserCombobox* mCombobox = nullptr;
    OkCallback mOkCallback;
};

} // namespace Quorvel::JuceQuorvelLib
