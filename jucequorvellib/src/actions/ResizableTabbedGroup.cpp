#include "jucequorvellib/src/actions/ResizableTabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

SmartComponent* FirstPageOf(const std::vector<TabbedGroup::TabEntry>& entries, int tab)
{
    if (tab < 0 || static_cast<std::size_t>(tab) >= entries.size())
        return nullptr;
    const auto& pages = entries[static_cast<std::size_t>(tab)].pages;
    return pages.empty() ? nullptr : pages.front();
}

} // namespace

void ResizableTabbedGroupBase::ResizeBase() const
{
    if (mBaseComponent == nullptr)
        return;
    const int width = (mResizeFlags & 1) != 0
                          ? mBaseWidth + (mActiveComponent != nullptr ? mActiveComponent->getWidth() : 0)
                          : mBaseComponent->getWidth();
    const int height = (mResizeFlags & 2) != 0
                           ? mBaseHeight + (mActiveComponent != nullptr ? mActiveComponent->getHeight() : 0)
                           : mBaseComponent->getHeight();
    mBaseComponent->setBounds(mBaseComponent->getX(), mBaseComponent->getY(), width, height);
}

void ResizableTabbedGroupBase::SetBase(ISmartComponentListener& listener, SmartComponent* component, int width,
                                       int height)
{
    ForgetBase(listener);
    mBaseComponent = component;
    if (component == nullptr)
        return;
    mBaseWidth = width > 0 ? width : component->getWidth();
    mBaseHeight = height > 0 ? height : component->getHeight();
    component->AddListener(&listener);
}

void ResizableTabbedGroupBase::ForgetBase(ISmartComponentListener& listener)
{
    if (mBaseComponent != nullptr)
        mBaseComponent->RemoveListener(&listener);
    mBaseComponent = nullptr;
}

void ResizableTabbedGroupBase::ReadResizeAttributes(ISmartComponentListener& listener, const XmlNode* node,
                                                    DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const auto integer = [&](const char* name, int fallback) {
        const auto* attribute = node->first_attribute(name);
        return attribute == nullptr
                   ? fallback
                   : static_cast<int>(ArithmeticExpression(XMLUtils::ValueOf(attribute)).Evaluate(context.mDoubleConstants));
    };
    if (const auto* base = node->first_attribute("base-component")) {
        mBaseComponent = lookup.FindComponent(std::string(XMLUtils::ValueOf(base)));
        // Listening lets the group forget a base component that is destroyed before it.
        if (mBaseComponent != nullptr)
            mBaseComponent->AddListener(&listener);
    }
    mBaseWidth = integer("base-w", 0);
    mBaseHeight = integer("base-h", 0);
    mResizeFlags = integer("resize-flags", 2);
}

SmartComponent* ResizableTabbedGroupBase::ReferencePage(const TabbedGroup& group)
{
    if (SmartComponent* off = group.GetComponentOff(); off != nullptr && off->isVisible())
        return off;
    for (const TabbedGroup::TabEntry& entry : group.GetTabs())
        for (SmartComponent* page : entry.pages)
            if (page->isVisible())
                return page;
    return nullptr;
}

// ---- ResizableTabbedGroup ---------------------------------------------------------------------

std::unique_ptr<TabbedGroup> ResizableTabbedGroup::Create(const void* node, const std::string& title,
                                                          DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const XmlNode* selection = element->first_node("default");
    if (selection != nullptr && selection->first_attribute("param") != nullptr) {
        auto group = std::make_unique<ResizableTabbedGroupControlled>(
            title, context.mGenerator, TabbedGroupControlled::ReadBoundParameter(element, title, context));
        group->SetAttributes(element, title, context);
        group->ReadResizeAttributes(*group, element, context, lookup);
        return group;
    }
    auto group = std::make_unique<ResizableTabbedGroup>(title);
    group->SetAttributes(element, title, context);
    group->ReadResizeAttributes(*group, element, context, lookup);
    return group;
}

ResizableTabbedGroup::~ResizableTabbedGroup()
{
    ForgetBase(*this);
}

void ResizableTabbedGroup::SetBaseComponent(SmartComponent* component, int width, int height)
{
    SetBase(*this, component, width, height);
}

void ResizableTabbedGroup::SelectTab(int index, bool byClick)
{
    TabbedGroup::SelectTab(index, byClick);
    if (mTabs.size() >= 2 && IsValidTab(index)) {
        mActiveComponent = FirstPageOf(mTabs, index);
        ResizeBase();
    }
}

void ResizableTabbedGroup::SwitchSingleTab(bool on, bool byClick)
{
    TabbedGroup::SwitchSingleTab(on, byClick);
    mActiveComponent = on ? FirstPageOf(mTabs, 0) : mComponentOff;
    ResizeBase();
}

void ResizableTabbedGroup::OnTabButtonActivated(SmartComponent* component)
{
    TabbedGroup::OnTabButtonActivated(component);
    if (mTabs.size() < 2)
        return;
    for (std::size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].button != nullptr && mTabs[i].button->GetToggleState()) {
            mActiveComponent = FirstPageOf(mTabs, static_cast<int>(i));
            ResizeBase();
            return;
        }
}

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == ReferencePage(*this)) {
        mActiveComponent = component;
        ResizeBase();
    }
}

void ResizableTabbedGroup::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component == mBaseComponent) {
        mBaseComponent = nullptr;
        return;
    }
    mActiveComponent = nullptr;
    TabbedGroup::onSmartComponentDestroyed(component);
}

void ResizableTabbedGroup::onAllGUILoaded()
{
    for (const TabEntry& entry : mTabs)
        if (entry.pages.size() > 1)
            throw CException("ResizableTabbedGroup can only deal with 1 component per controller. Name:" + mName,
                             "onAllGUILoaded", __LINE__);
}

// ---- ResizableTabbedGroupControlled -------------------------------------------------------------

ResizableTabbedGroupControlled::~ResizableTabbedGroupControlled()
{
    ForgetBase(*this);
}

void ResizableTabbedGroupControlled::SetBaseComponent(SmartComponent* component, int width, int height)
{
    SetBase(*this, component, width, height);
}

void ResizableTabbedGroupControlled::UpdateFromParameter()
{
    if (!IsFrozen())
        TabbedGroup::SelectTab(TabOfParameter(), false);
    const int tab = TabOfParameter();
    if (mTabs.size() == 1)
        mActiveComponent = tab != 0 ? FirstPageOf(mTabs, 0) : mComponentOff;
    else
        mActiveComponent = FirstPageOf(mTabs, tab);
    ResizeBase();
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == ReferencePage(*this)) {
        mActiveComponent = component;
        ResizeBase();
    }
}

void ResizableTabbedGroupControlled::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component == mBaseComponent) {
        mBaseComponent = nullptr;
        return;
    }
    mActiveComponent = nullptr;
    TabbedGroup::onSmartComponentDestroyed(component);
}

} // namespace Quorvel::JuceQuorvelLib
