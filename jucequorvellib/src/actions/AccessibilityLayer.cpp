#include "jucequorvellib/src/actions/AccessibilityLayer.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/actions/AccessibilityLayersManager.h"
#include "jucequorvellib/src/actions/core/ShortcutText.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

AccessibilityLayer::AccessibilityLayer(AccessibilityLayersManager& manager, const std::string& name, bool keepFocus,
                                       int index, std::string parentName, std::vector<std::string> memberNames)
    : ISmartComponentListener(name), mManager(manager), mKeepFocus(keepFocus), mIndex(index),
      mParentName(std::move(parentName)), mMemberNames(std::move(memberNames))
{
}

AccessibilityLayer::~AccessibilityLayer()
{
    // A member must not reach a layer that is gone: its reference is cleared with the mark.
    for (SmartComponent* member : mMembers) {
        member->RemoveListener(this);
        member->setWantsKeyboardFocus(false);
        if (member->GetAccessibilityLayer() == this)
            member->SetAccessibilityLayer(nullptr);
    }
}

void AccessibilityLayer::ResolveMembers(IActionLookup& lookup, SmartComponent* root)
{
    for (const std::string& name : mMemberNames) {
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr && root != nullptr && root->getName().toStdString() == name)
            component = root;
        if (component == nullptr)
            QUORVEL_THROW("[AccessibilityLayer] The component " + name + ", child of the accessibility layer " + mName +
                          " has not been found.");
        AddMember(component, static_cast<int>(mMembers.size()));
    }
}

bool AccessibilityLayer::AddMember(SmartComponent* component, int position)
{
    if (component == nullptr || position < 0 || position > static_cast<int>(mMembers.size()))
        return false;
    if (std::find(mMembers.begin(), mMembers.end(), component) != mMembers.end())
        QUORVEL_THROW("[AccessibilityLayer] The component " + component->getName().toStdString() +
                      " is already a child of " + mName);
    if (position == mCurrentMemberIndex)
        ++mCurrentMemberIndex;
    mMembers.insert(mMembers.begin() + position, component);
    component->SetAccessibilityLayer(this);
    component->AddListener(this);
    component->setWantsKeyboardFocus(true);
    return true;
}

void AccessibilityLayer::AddChildLayer(AccessibilityLayer* child)
{
    mChildLayers.push_back(child);
}

void AccessibilityLayer::SortChildLayers()
{
    std::stable_sort(mChildLayers.begin(), mChildLayers.end(),
                     [](const AccessibilityLayer* a, const AccessibilityLayer* b) { return a->mIndex < b->mIndex; });
}

bool AccessibilityLayer::AnyMemberShowing() const
{
    return std::any_of(mMembers.begin(), mMembers.end(), [](const SmartComponent* m) { return m->isShowing(); });
}

SmartComponent* AccessibilityLayer::GetNextComponent(bool forward)
{
    AccessibilityLayer* layer = this;
    // Each pass moves into a child, on to a sibling or up to the parent; a keep-focus layer
    // without a showing member goes up, so the walk ends within a few passes per layer.
    for (int guard = 0; guard < 100000; ++guard) {
        AccessibilityLayer& l = *layer;
        if (l.mEnterMembers && !l.mMembers.empty()) {
            l.mEnterMembers = false;
            return l.Edge(forward);
        }
        if (l.mEnterChildren && !l.mChildLayers.empty()) {
            l.mEnterChildren = false;
            AccessibilityLayer* child = forward ? l.mChildLayers.front() : l.mChildLayers.back();
            if (!child->mMembers.empty())
                return child->Edge(forward);
            if (!child->mChildLayers.empty()) {
                AccessibilityLayer* grandChild = forward ? child->mChildLayers.front() : child->mChildLayers.back();
                grandChild->SetEntering();
                layer = grandChild;
                continue;
            }
        }
        const int members = static_cast<int>(l.mMembers.size());
        const int children = static_cast<int>(l.mChildLayers.size());
        if (forward) {
            if (l.mCurrentMemberIndex + 1 < members)
                return l.mMembers[static_cast<std::size_t>(l.mCurrentMemberIndex + 1)];
            if (l.mCurrentChildIndex + 1 < children) {
                ++l.mCurrentChildIndex;
                layer = l.mChildLayers[static_cast<std::size_t>(l.mCurrentChildIndex)];
                layer->SetEntering();
                continue;
            }
        } else {
            if (l.mCurrentMemberIndex > 0 && l.mCurrentMemberIndex - 1 < members)
                return l.mMembers[static_cast<std::size_t>(l.mCurrentMemberIndex - 1)];
            if (l.mCurrentChildIndex > 0 && l.mCurrentChildIndex - 1 < children) {
                --l.mCurrentChildIndex;
                layer = l.mChildLayers[static_cast<std::size_t>(l.mCurrentChildIndex)];
                layer->SetEntering();
                continue;
            }
        }
        if (l.mKeepFocus && l.AnyMemberShowing()) {
            l.SetEntering();
            continue;
        }
        if (l.mParent != nullptr) {
            layer = l.mParent;
            continue;
        }
        return mManager.GetFirstOrLastComponent(mManager.GetRootLayer(), forward);
    }
    return nullptr;
}

juce::Component* AccessibilityLayer::GetNextComponent(juce::Component* from, bool forward)
{
    // The walk goes on from the layer of the component it stands on (a rejected candidate of
    // another layer counts as visited there).
    auto* smart = dynamic_cast<SmartComponent*>(from);
    auto* layer = smart != nullptr ? dynamic_cast<AccessibilityLayer*>(smart->GetAccessibilityLayer()) : nullptr;
    if (layer == nullptr)
        return GetNextComponent(forward);
    layer->onSmartComponentFocusGained(smart);
    return layer->GetNextComponent(forward);
}

juce::Component* AccessibilityLayer::GetFirstComponent(bool forward)
{
    return mManager.GetFirstOrLastComponent(mManager.GetRootLayer(), forward);
}

juce::Component* AccessibilityLayer::FindShortcut(int keyCode, juce::ModifierKeys modifiers)
{
    int flags = 0;
    if (modifiers.isShiftDown())
        flags |= ActionLogic::kShortcutShift;
    if (modifiers.isCtrlDown())
        flags |= ActionLogic::kShortcutCtrl;
    if (modifiers.isAltDown())
        flags |= ActionLogic::kShortcutAlt;
    const AccessibilityShortcut* shortcut =
        mManager.FindShortcut(AccessibilityLayersManager::MakeShortcutString(flags, keyCode));
    return shortcut != nullptr ? shortcut->component : nullptr;
}

void AccessibilityLayer::onSmartComponentFocusGained(SmartComponent* component)
{
    const auto found = std::find(mMembers.begin(), mMembers.end(), component);
    if (found == mMembers.end())
        return;
    mCurrentMemberIndex = static_cast<int>(found - mMembers.begin());
    for (AccessibilityLayer* below = this; below->mParent != nullptr; below = below->mParent) {
        auto& siblings = below->mParent->mChildLayers;
        const auto at = std::find(siblings.begin(), siblings.end(), below);
        if (at == siblings.end())
            break;
        below->mParent->mCurrentChildIndex = static_cast<int>(at - siblings.begin());
    }
}

void AccessibilityLayer::onSmartComponentDestroyed(SmartComponent* component)
{
    const auto found = std::find(mMembers.begin(), mMembers.end(), component);
    if (found == mMembers.end())
        return;
    // The focus moves on before the member goes, as a Tab would move it.
    if (component->hasKeyboardFocus(true))
        component->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    component->setWantsKeyboardFocus(false);
    if (component->GetAccessibilityLayer() == this)
        component->SetAccessibilityLayer(nullptr);
    const int index = static_cast<int>(found - mMembers.begin());
    mMembers.erase(mMembers.begin() + index);
    mManager.ForgetComponent(component);
    if (mCurrentMemberIndex > index)
        --mCurrentMemberIndex;
}

} // namespace Quorvel::JuceQuorvelLib
