#pragma once

#include "jucequorvellib/src/dialogs/IMessagePopup.h"
#include "jucequorvellib/src/widgets/ATopLevelComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

class IStatusBar;

// A message popup with a progress bar (title + " ProgressBar") and a single "Cancel" button
// ("progressbar-popup"). Its owner drives the bar and learns of the cancellation through the
// callback or the flag.
class ProgressBarPopup : public ATopLevelComponent, public IMessagePopup
{
public:
    static constexpr const char* kTypeName = "ProgressBarPopup";

    explicit ProgressBarPopup(const std::string& title);
    ~ProgressBarPopup() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& title, BuildContext& context);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    SmartComponent* GetComponent() override { return this; }
    SmartComponent* GetTopLevelComponent() override { return this; }
    std::string GetTypeName() const override { return kTypeName; }

    void SetCancelCallback(std::function<void()> callback) { mCancelCallback = std::move(callback); }
    // Set by the first "Cancel", never reset.
    bool IsCancelled() const { return mCancelled; }
    IStatusBar* GetProgressBar() const { return mProgressBar; }

private:
    bool Cancel();

    IStatusBar* mProgressBar = nullptr;
    std::function<void()> mCancelCallback;
    bool mCancelled = false;
};

} // namespace Quorvel::JuceQuorvelLib
