#pragma once

#include "jucequorvellib/src/actions/AccessibilityLayer.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class SmartComponent;

struct AccessibilityLayerDescription
{
    std::string name;
    std::vector<std::string> memberNames;
    std::string parentName;
    int index = 0;
    bool keepFocus = false;
};

struct AccessibilityShortcut
{
    std::string text;
    SmartComponent* component = nullptr;
    int modifiers = 0;
    int key = 0;
};

// The keyboard order of the editor: collects the `accessibilitylayer` declarations while the
// actions are read, gives their members accessibility texts and shortcuts, and builds the tree of
// layers under the root layer once the whole GUI exists. Owns the layers.
class AccessibilityLayersManager
{
public:
    explicit AccessibilityLayersManager(std::string rootName = "Main Layer");
    ~AccessibilityLayersManager();
    AccessibilityLayersManager(const AccessibilityLayersManager&) = delete;
    AccessibilityLayersManager& operator=(const AccessibilityLayersManager&) = delete;

    // Reads one declaration and its nested ones; throws CException on a malformed node.
    void LoadAttributes(const void* node, const std::string& title, DeclarativeUI::BuildContext& context,
                        IActionLookup& lookup, const std::string& parent, int index);
    // Builds the layers of the declarations under the root (and the root itself); throws
    // CException for a member that names nothing or a name built twice.
    void BuildLayers(IActionLookup& lookup, SmartComponent* rootComponent);
    // Destroys the layers (before the components they list go).
    void DestroyLayers();

    SmartComponent* GetFirstOrLastComponent(AccessibilityLayer* layer, bool forward) const;
    static std::string MakeShortcutString(int modifiers, int keyCode);
    const AccessibilityShortcut* FindShortcut(const std::string& text) const;
    // A destroyed member's shortcuts no longer lead anywhere.
    void ForgetComponent(const SmartComponent* component);

    AccessibilityLayer* GetRootLayer() const { return mRootLayer; }
    AccessibilityLayer* GetLayer(const std::string& name) const;
    const std::map<std::string, AccessibilityLayerDescription>& GetDescriptions() const { return mDescriptions; }

private:
    void ApplyMemberAttributes(const void* node, SmartComponent* component, DeclarativeUI::BuildContext& context);

    std::map<std::string, std::unique_ptr<AccessibilityLayer>> mLayers;
    std::map<std::string, AccessibilityLayerDescription> mDescriptions;
    AccessibilityLayer* mRootLayer = nullptr;
    std::string mRootName;
    std::unordered_map<std::string, AccessibilityShortcut> mShortcuts;
};

} // namespace Quorvel::JuceQuorvelLib
