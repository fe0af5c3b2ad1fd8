#pragma once

#include "jucequorvellib/src/DeclarativeUI/IAccessibilityLayer.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

class AccessibilityLayersManager;
class IActionLookup;
class SmartComponent;

// One named group of components in the keyboard order: its members in order, then its child
// layers by index. Tab walks the members, enters the child layers and leaves for the parent at
// the end (or wraps when the layer keeps the focus). Members refer back to it while it lives.
class AccessibilityLayer : public ISmartComponentListener, public IAccessibilityLayer
{
public:
    AccessibilityLayer(AccessibilityLayersManager& manager, const std::string& name, bool keepFocus, int index,
                       std::string parentName, std::vector<std::string> memberNames);
    ~AccessibilityLayer() override;

    // Finds the declared members among the built components (the root component answers to its
    // own name); throws CException for a name that names nothing.
    void ResolveMembers(IActionLookup& lookup, SmartComponent* root);
    // Inserts a member at `position` (0 to the member count); false for a null component or a
    // position outside. A component that is a member already throws.
    bool AddMember(SmartComponent* component, int position);
    // The next (or previous) component of the keyboard order from the layer's current place.
    SmartComponent* GetNextComponent(bool forward);

    // IAccessibilityLayer, for the key handling of the members.
    juce::Component* GetNextComponent(juce::Component* from, bool forward) override;
    juce::Component* GetFirstComponent(bool forward) override;
    juce::Component* FindShortcut(int keyCode, juce::ModifierKeys modifiers) override;

    void onSmartComponentFocusGained(SmartComponent* component) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    void AddChildLayer(AccessibilityLayer* child);
    void SortChildLayers();
    void SetParent(AccessibilityLayer* parent) { mParent = parent; }

    const std::vector<SmartComponent*>& GetMembers() const { return mMembers; }
    const std::vector<AccessibilityLayer*>& GetChildLayers() const { return mChildLayers; }
    AccessibilityLayer* GetParent() const { return mParent; }
    const std::string& GetParentName() const { return mParentName; }
    int GetIndex() const { return mIndex; }
    bool KeepsFocus() const { return mKeepFocus; }

private:
    void SetEntering()
    {
        mEnterMembers = true;
        mEnterChildren = true;
    }
    SmartComponent* Edge(bool forward) const { return forward ? mMembers.front() : mMembers.back(); }
    bool AnyMemberShowing() const;

    AccessibilityLayersManager& mManager;
    std::vector<SmartComponent*> mMembers;
    std::vector<AccessibilityLayer*> mChildLayers;
    bool mKeepFocus;
    int mIndex;
    std::string mParentName;
    std::vector<std::string> mMemberNames;
    AccessibilityLayer* mParent = nullptr;
    int mCurrentChildIndex = 0;
    int mCurrentMemberIndex = 0;
    bool mEnterMembers = false;
    bool mEnterChildren = false;
};

} // namespace Quorvel::JuceQuorvelLib
