#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/GroupMenu.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class Button;
class Combobox;
class GroupSettingsCopier;
class IActionLookup;

// Organises the instrument's voices into groups and tracks the group being edited: every voice
// has a combo box showing its group and an edit button selecting that group for editing. A
// click on a voice's combo box offers a menu to move it into a used group or a new one, which
// starts as a copy of the edited group's settings.
class GroupVoiceManager : public ISmartComponentListener, public Signals, public Slots, public DeclarativeUI::IViewControlled
{
public:
    struct Voice
    {
        Button* editButton = nullptr;
        Combobox* groupCombobox = nullptr;
    };

    // Shows the menu's items at the combo box and calls back with the chosen id (0: dismissed).
    using MenuPresenter = std::function<void(const std::vector<ActionLogic::GroupMenuItem>& items, Combobox& combobox,
                                             std::function<void(int)> chosen)>;

    // Reads a `groupvoicemanager` node; throws CException on a malformed one. `copier` may be
    // null: a new group then starts with the settings it had.
    static std::unique_ptr<GroupVoiceManager> Create(const void* node, const std::string& title,
                                                     GroupSettingsCopier* copier, DeclarativeUI::BuildContext& context,
                                                     IActionLookup& lookup);

    GroupVoiceManager(const std::string& title, int voiceCount, GroupSettingsCopier* copier,
                      DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~GroupVoiceManager() override;

    void AddVoice(Button* editButton, Combobox* groupCombobox);
    // The group of voice `voice`; 0, with an error line, for a voice or a display out of range.
    int GetVoiceGroupIdx(int voice) const;
    void UpdateEditButtons();

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void onAllGUILoaded() override;
    void OnParamChanged(std::uint32_t id) override;

    // The menu of voice `voice` answered `itemId` (0: dismissed).
    void OnGroupChosen(int voice, int itemId);
    // Replaces the JUCE popup (tests answer the menu themselves).
    void SetMenuPresenter(MenuPresenter presenter) { mShowMenu = std::move(presenter); }

    int GetCurrentGroup() const { return mCurrentGroup; }
    const std::vector<Voice>& GetVoices() const { return mVoices; }
    void SetGroupPrefix(const std::string& prefix) { mGroupPrefix = prefix; }

private:
    void Refresh();
    void ShowGroupMenu(int voice);
    // The groups the voices are in.
    std::set<int> UsedGroups() const;

    GroupSettingsCopier* mCopier;
    int mNbVoices;
    std::vector<Voice> mVoices;
    int mCurrentGroup = -1;
    std::string mGroupPrefix = "G";
    boost::signals2::signal<void(int)> mCurrentEditedGroupChanged;
    MenuPresenter mShowMenu;
    // An open menu answers after the click returns: it must find out whether the manager lives.
    std::shared_ptr<GroupVoiceManager*> mAlive;
};

} // namespace Quorvel::JuceQuorvelLib
