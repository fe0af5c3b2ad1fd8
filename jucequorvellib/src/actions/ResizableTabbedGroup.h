#pragma once

#include "jucequorvellib/src/actions/TabbedGroup.h"

namespace Quorvel::JuceQuorvelLib {

// What the resizing tabbed groups share: a base component (a frame around the pages) sized to
// the page shown plus a margin, on the axes the flags name (bit 1 width, bit 2 height).
class ResizableTabbedGroupBase
{
public:
    virtual ~ResizableTabbedGroupBase() = default;
    // Sets the base component (and listens to it); a width or height of 0 or less takes the
    // component's current one.
    virtual void SetBaseComponent(SmartComponent* component, int width, int height) = 0;

    SmartComponent* GetBaseComponent() const { return mBaseComponent; }
    SmartComponent* GetActiveComponent() const { return mActiveComponent; }

    // Reads `base-component`, `base-w`, `base-h` and `resize-flags`; the group listens to the
    // base component so that it forgets one destroyed before it.
    void ReadResizeAttributes(ISmartComponentListener& listener, const rapidxml::xml_node<char>* node,
                              DeclarativeUI::BuildContext& context, IActionLookup& lookup);

protected:
    // Sizes the base component for the active page.
    void ResizeBase() const;
    void SetBase(ISmartComponentListener& listener, SmartComponent* component, int width, int height);
    // The page the resize notices are compared with, for `onSmartComponentResized`.
    static SmartComponent* ReferencePage(const TabbedGroup& group);
    void ForgetBase(ISmartComponentListener& listener);

    SmartComponent* mBaseComponent = nullptr;
    int mBaseWidth = 0;
    int mBaseHeight = 0;
    int mResizeFlags = 2;
    SmartComponent* mActiveComponent = nullptr;
};

// A tabbed group that keeps its base component sized to the page shown.
class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    // Reads a `resizable_tabbed_group` node (a ResizableTabbedGroupControlled when its first
    // `default` child names a parameter).
    static std::unique_ptr<TabbedGroup> Create(const void* node, const std::string& title,
                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    using TabbedGroup::TabbedGroup;
    ~ResizableTabbedGroup() override;

    void SelectTab(int index, bool byClick) override;
    void SwitchSingleTab(bool on, bool byClick) override;
    // A click selects through the base selection; the base is then sized for the page it shows.
    void OnTabButtonActivated(SmartComponent* component) override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void onAllGUILoaded() override;
    void SetBaseComponent(SmartComponent* component, int width, int height) override;
};

// A parameter-bound tabbed group that keeps its base component sized to the page shown.
class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;
    ~ResizableTabbedGroupControlled() override;

    void UpdateFromParameter() override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void SetBaseComponent(SmartComponent* component, int width, int height) override;
};

} // namespace Quorvel::JuceQuorvelLib
