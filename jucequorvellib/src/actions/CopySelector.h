#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class CopyIcon;
class IActionLookup;

// Turns a row of copy icons into a two-click copy and paste of numbered slots: the first click
// picks the source and announces a copy ("TrigCopy"), the next ones pick destinations, open an
// undo transaction and announce a paste ("TrigPaste"); "PasteDone" closes it. Other actions copy
// the values; the selector publishes the slots through its parameters.
class CopySelector : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals, public Slots
{
public:
    struct Texts
    {
        std::string copy;
        std::string copied;
        std::string paste;
    };

    // Reads a `copyselector` node; throws CException on a malformed one.
    static std::unique_ptr<CopySelector> Create(const void* node, const std::string& title,
                                                DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    CopySelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 std::vector<std::uint32_t> ids, std::size_t components, bool showOnCopy);
    ~CopySelector() override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void OnParamChanged(std::uint32_t id) override;

    void AddIcon(CopyIcon& icon);
    void SelectIndex(std::size_t index);
    void UpdateIconTexts();
    void OnPasteDone();

    int GetState() const { return mState; }
    std::size_t GetCurrentIndex() const { return mCurrentIndex; }
    const std::vector<bool>& GetMarks() const { return mMarks; }

private:
    bool IsMarked(std::size_t slot) const;

    std::vector<std::uint32_t> mParamIds;
    std::size_t mCurrentIndex = 0;
    int mState = 0;
    std::vector<CopyIcon*> mIcons;
    Texts mTexts;
    std::size_t mNbComponents;
    std::vector<bool> mMarks;
    bool mTransactionOpen = false;
    std::string mTransactionName;
    bool mShowOnCopy;
    bool mResetToFirstIndex = true;
    boost::signals2::signal<void()> mTrigCopy;
    boost::signals2::signal<void()> mTrigPaste;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};

} // namespace Quorvel::JuceQuorvelLib
