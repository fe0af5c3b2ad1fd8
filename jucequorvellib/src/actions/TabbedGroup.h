#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class ButtonBase;
class IActionLookup;
class SmartComponent;

// Tab buttons and the pages they reveal behaving as one radio group: selecting a tab turns its
// button on and the others off, opens its pages and closes the other tabs' pages, and says so
// through named signals. The group owns no widget; it listens to the buttons and pages it names.
class TabbedGroup : public ISmartComponentListener, public Signals, public Slots
{
public:
    using XmlNode = rapidxml::xml_node<char>;

    struct TabEntry
    {
        ButtonBase* button = nullptr;
        std::vector<SmartComponent*> pages;
    };

    // Reads a `tabbed_group` node (a TabbedGroupControlled when its first `default` child names a
    // parameter); throws CException on a malformed node. The tabs come with the builder's pass
    // (BuildTabbedGroupActions).
    static std::unique_ptr<TabbedGroup> Create(const void* node, const std::string& title,
                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    explicit TabbedGroup(const std::string& title);
    ~TabbedGroup() override;

    virtual void CheckConsistency() {}
    // Selects tab `index` (a single-tab group switches on for any index above 0). After creation
    // an index outside the tabs logs one error line and changes nothing.
    virtual void SelectTab(int index, bool byClick);
    virtual void OnTabButtonActivated(SmartComponent* component);
    virtual void SwitchSingleTab(bool on, bool byClick);
    virtual void SetAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context);

    // The tabs of the node's `controller` children and the initial selection of its `default`
    // child, once after creation (BuildTabbedGroupActions).
    void BuildTabs(XmlNode* node, DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    void AddConnection(ButtonBase* button, std::vector<SmartComponent*> pages, SmartComponent* componentOff);

    void ShowPage(int index);
    void HidePage(int index);
    void AllVisible();

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    const std::vector<TabEntry>& GetTabs() const { return mTabs; }
    SmartComponent* GetComponentOff() const { return mComponentOff; }
    int GetPreviousIdx() const { return mPreviousIdx; }

    boost::signals2::signal<void(int)> SwitchVisible;
    boost::signals2::signal<void(int)> SwitchVisibleByClick;
    boost::signals2::signal<void()> ChangeFinished;
    boost::signals2::signal<void(int)> ChangeFinishedForComponent;

protected:
    // Whether the selection follows a parameter instead of the index it is given.
    virtual bool FollowsParameter() const { return false; }
    bool IsValidTab(int index) const { return index >= 0 && static_cast<std::size_t>(index) < mTabs.size(); }
    // Opens (or closes) a widget, inverted by close-instead-of-open.
    void SetOpen(SmartComponent* component, bool open) const;
    void LogInvalidIndex(int index) const;
    void Unlisten();

    std::vector<TabEntry> mTabs;
    SmartComponent* mComponentOff = nullptr;
    bool mSelectOnMouseEntry = false;
    int mAllOffIdx = -1;
    bool mSetActiveOnShow = true;
    bool mBringToFront = false;
    bool mBringControlsToFront = false;
    bool mCloseInsteadOfOpen = false;
    int mPreviousIdx = -1;
};

// The builder's pass after creating a tabbed group of any kind: the tabs of the node's
// `controller` children, the initial selection of its first `default` child and, under the
// strict-check option, the group's consistency check. Nothing for any other action.
void BuildTabbedGroupActions(ISmartComponentListener& listener, rapidxml::xml_node<char>* node,
                             DeclarativeUI::BuildContext& context, IActionLookup& lookup);

// A tabbed group whose selected tab is the value of a discrete parameter: a click writes the
// parameter as one gesture and the parameter's changes select the tab.
class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled
{
public:
    static std::unique_ptr<TabbedGroupControlled> Create(const void* node, const std::string& title,
                                                         DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    // The parameter of the node's first `default` child; throws when there is none.
    static std::uint32_t ReadBoundParameter(const XmlNode* node, const std::string& title,
                                            DeclarativeUI::BuildContext& context);

    TabbedGroupControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          std::uint32_t paramId);

    virtual void UpdateFromParameter();

    void onAllGUILoaded() override;
    void CheckConsistency() override;
    void SelectTab(int index, bool byClick) override;
    void OnTabButtonActivated(SmartComponent* component) override;
    void SetAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context) override;
    void OnParamChanged(std::uint32_t id) override;

    // The tab the parameter's value selects.
    int TabOfParameter() const;
    void ActivateParameter(int index);

protected:
    bool FollowsParameter() const override { return true; }
    bool IsFrozen() const { return mInitialized && mNoChangeAfterInit; }
    // Writes the value that selects `tab`, as one gesture.
    void WriteTab(int tab);
    void WriteValue(float value);

    std::uint32_t mParamId;
    bool mInitialized = false;
    bool mNoChangeAfterInit = false;
};

} // namespace Quorvel::JuceQuorvelLib
