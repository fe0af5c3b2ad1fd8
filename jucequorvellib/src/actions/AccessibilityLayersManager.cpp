#include "jucequorvellib/src/actions/AccessibilityLayersManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/core/ShortcutText.h"
#include "jucequorvellib/src/widgets/SimpleFilledComponent.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

std::string RequiredTitle(const XmlNode* node, DeclarativeUI::BuildContext& context)
{
    const auto* title = node->first_attribute("title");
    RequireAttribute(title, __FILE__, __LINE__, "title");
    return context.SubstituteConstants(std::string(XMLUtils::ValueOf(title)));
}

} // namespace

AccessibilityLayersManager::AccessibilityLayersManager(std::string rootName) : mRootName(std::move(rootName)) {}

AccessibilityLayersManager::~AccessibilityLayersManager()
{
    DestroyLayers();
}

void AccessibilityLayersManager::DestroyLayers()
{
    mRootLayer = nullptr;
    mLayers.clear();
}

void AccessibilityLayersManager::LoadAttributes(const void* node, const std::string& title,
                                                DeclarativeUI::BuildContext& context, IActionLookup& lookup,
                                                const std::string& parent, int index)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    AccessibilityLayerDescription description;
    description.name = title;
    description.parentName = parent;
    description.index = index;
    if (const auto* keep = element->first_attribute("keep-focus"))
        description.keepFocus = ResolveBoolAttribute(context.SubstituteConstants(std::string(XMLUtils::ValueOf(keep))),
                                                     XMLUtils::NameOf(element), "keep-focus", context.mDoubleConstants);
    int nested = 0;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(
        element, context, "",
        [&](XmlNode* child) {
            const std::string tag(XMLUtils::NameOf(child));
            if (tag == "accessibilitylayer") {
                LoadAttributes(child, RequiredTitle(child, context), context, lookup, title, nested);
                ++nested;
            } else if (tag == "smartcomponent") {
                const std::string name = RequiredTitle(child, context);
                description.memberNames.push_back(name);
                if (SmartComponent* component = lookup.FindComponent(name))
                    ApplyMemberAttributes(child, component, context);
            } else {
                QUORVEL_THROW("[AccessibilityLayersManager] Unknown node " + tag + " ");
            }
        },
        0);

    const auto found = mDescriptions.find(title);
    if (found == mDescriptions.end()) {
        mDescriptions.emplace(title, std::move(description));
        return;
    }
    // A layer declared with its members at the top and named again inside its parent: the two
    // declarations merge, whichever comes first.
    AccessibilityLayerDescription& stored = found->second;
    if (!description.parentName.empty()) {
        stored.parentName = description.parentName;
        stored.index = description.index;
    } else {
        stored.memberNames = std::move(description.memberNames);
        stored.name = description.name;
        stored.keepFocus = stored.keepFocus || description.keepFocus;
    }
}

void AccessibilityLayersManager::ApplyMemberAttributes(const void* node, SmartComponent* component,
                                                       DeclarativeUI::BuildContext& context)
{
    const auto* element = static_cast<const XmlNode*>(node);
    const auto text = [&](const char* name) {
        const auto* attribute = element->first_attribute(name);
        return attribute == nullptr ? std::string() : context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
    };
    const std::string name = text("name");
    const std::string description = text("description");
    std::string help = text("help");
    if (element->first_attribute("shortcut") != nullptr) {
        const std::string shortcut = text("shortcut");
        help = "Shortcut: " + shortcut + " . " + help;
        const ActionLogic::ParsedShortcut parsed = ActionLogic::ParseShortcut(shortcut);
        if (!parsed.badToken.empty())
            CLog::Instance()->Log("common", CLog::kError, parsed.badToken, " : invalid token while parsing ", shortcut,
                                  " as a shorcut string");
        const std::string key = ActionLogic::NormaliseShortcut(shortcut);
        if (mShortcuts.count(key) != 0)
            QUORVEL_THROW("[AccessibilityLayersManager] The shortcut " + shortcut + " is already used ");
        mShortcuts.emplace(key, AccessibilityShortcut{shortcut, component, parsed.modifiers, parsed.key});
    }
    component->SetAccessibilityTexts(name, description, help, false);
    if (auto* filled = dynamic_cast<SimpleFilledComponent*>(component)) {
        if (const auto* arrows = element->first_attribute("simplefilled-arrow-keys-navigation"))
            filled->SetArrowKeysNavigation(ResolveBoolAttribute(XMLUtils::ValueOf(arrows), XMLUtils::NameOf(element),
                                                                "simplefilled-arrow-keys-navigation",
                                                                context.mDoubleConstants));
        if (element->first_attribute("simplefilled-accessibility-title-end") != nullptr)
            filled->SetAccessibilityTitleEnd(text("simplefilled-accessibility-title-end"));
    }
}

void AccessibilityLayersManager::BuildLayers(IActionLookup& lookup, SmartComponent* rootComponent)
{
    std::vector<AccessibilityLayer*> built;
    for (const auto& [name, description] : mDescriptions) {
        if (description.parentName.empty() && name != mRootName)
            continue;
        if (mLayers.count(name) != 0)
            QUORVEL_THROW("[AccessibilityLayersManager] The name " + name + " is already taken by an other layer ");
        auto layer = std::make_unique<AccessibilityLayer>(*this, name, description.keepFocus, description.index,
                                                          description.parentName, description.memberNames);
        built.push_back(layer.get());
        mLayers.emplace(name, std::move(layer));
    }
    for (AccessibilityLayer* layer : built) {
        layer->ResolveMembers(lookup, rootComponent);
        if (!layer->GetParentName().empty()) {
            if (AccessibilityLayer* parent = GetLayer(layer->GetParentName())) {
                layer->SetParent(parent);
                parent->AddChildLayer(layer);
            }
        } else if (layer->GetListenerName() == mRootName) {
            mRootLayer = layer;
        }
    }
    for (auto& [name, layer] : mLayers)
        layer->SortChildLayers();
}

AccessibilityLayer* AccessibilityLayersManager::GetLayer(const std::string& name) const
{
    const auto found = mLayers.find(name);
    return found == mLayers.end() ? nullptr : found->second.get();
}

SmartComponent* AccessibilityLayersManager::GetFirstOrLastComponent(AccessibilityLayer* layer, bool forward) const
{
    for (int depth = 0; layer != nullptr && depth < 10000; ++depth) {
        if (!layer->GetMembers().empty())
            return forward ? layer->GetMembers().front() : layer->GetMembers().back();
        if (layer->GetChildLayers().empty())
            return nullptr;
        layer = forward ? layer->GetChildLayers().front() : layer->GetChildLayers().back();
    }
    return nullptr;
}

std::string AccessibilityLayersManager::MakeShortcutString(int modifiers, int keyCode)
{
    if (keyCode <= 0)
        CLog::Instance()->Log("common", CLog::kError, keyCode, " : Invalid key code, cannot create a shortcut string");
    return ActionLogic::MakeShortcutText(modifiers, keyCode);
}

const AccessibilityShortcut* AccessibilityLayersManager::FindShortcut(const std::string& text) const
{
    const auto found = mShortcuts.find(text);
    return found == mShortcuts.end() ? nullptr : &found->second;
}

void AccessibilityLayersManager::ForgetComponent(const SmartComponent* component)
{
    for (auto& [text, shortcut] : mShortcuts)
        if (shortcut.component == component)
            shortcut.component = nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
