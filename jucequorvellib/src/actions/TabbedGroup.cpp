#include "jucequorvellib/src/actions/TabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/ActionParams.h"
#include "jucequorvellib/src/actions/TargetWidget.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"
#include "jucequorvellib/src/actions/core/TabMapping.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

bool Contains(const std::vector<SmartComponent*>& pages, const SmartComponent* page)
{
    return std::find(pages.begin(), pages.end(), page) != pages.end();
}

// A page the builder requires by name.
SmartComponent* GetRequiredComponent(const std::string& name, const std::string& title, IActionLookup& lookup)
{
    SmartComponent* component = lookup.FindComponent(name);
    if (component == nullptr)
        throw CException((title.empty() ? std::string() : "[" + title + "] ") + "Mandatory component " + name +
                             " not found.",
                         "GetRequiredComponent", __LINE__);
    return component;
}

} // namespace

void BuildTabbedGroupActions(ISmartComponentListener& listener, XmlNode* node, DeclarativeUI::BuildContext& context,
                             IActionLookup& lookup)
{
    auto* group = dynamic_cast<TabbedGroup*>(&listener);
    if (group == nullptr)
        return;
    group->BuildTabs(node, context, lookup);
    if (context.mStrictParameterNames)
        group->CheckConsistency();
}

TabbedGroup::TabbedGroup(const std::string& title) : ISmartComponentListener(title)
{
    RegisterSignal("SwitchVisible", e_void_int, &SwitchVisible);
    RegisterSignal("SwitchVisibleByClick", e_void_int, &SwitchVisibleByClick);
    RegisterSignal("ChangeFinished", e_void_void, &ChangeFinished);
    RegisterSignal("ChangeFinishedForComponent", e_void_int, &ChangeFinishedForComponent);
    RegisterSlot<void()>("AllVisible", e_void_void, [this] { AllVisible(); });
    RegisterSlot<void(int)>("SetActive", e_void_int, [this](int index) { SelectTab(index, false); });
    RegisterSlot<void(int)>("HidePage", e_void_int, [this](int index) { HidePage(index); });
    RegisterSlot<void(int)>("ShowPage", e_void_int, [this](int index) { ShowPage(index); });
    RegisterSlot<void()>("SetPrevious", e_void_void, [this] {
        if (mPreviousIdx == -1)
            return;
        SelectTab(mPreviousIdx, false);
        mPreviousIdx = -1;
    });
    RegisterSlot<void()>("ResetActive", e_void_void, [this] { SelectTab(0, false); });
}

TabbedGroup::~TabbedGroup()
{
    Unlisten();
}

void TabbedGroup::Unlisten()
{
    for (const TabEntry& entry : mTabs) {
        if (entry.button != nullptr)
            entry.button->RemoveListener(this);
        for (SmartComponent* page : entry.pages)
            page->RemoveListener(this);
    }
    if (mComponentOff != nullptr)
        mComponentOff->RemoveListener(this);
}

std::unique_ptr<TabbedGroup> TabbedGroup::Create(const void* node, const std::string& title,
                                                 DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const XmlNode* defaultNode = element->first_node("default");
    if (defaultNode != nullptr && defaultNode->first_attribute("param") != nullptr)
        return TabbedGroupControlled::Create(node, title, context, lookup);
    auto group = std::make_unique<TabbedGroup>(title);
    group->SetAttributes(element, title, context);
    return group;
}

void TabbedGroup::SetAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context)
{
    const auto strict = [&](const char* name, bool& field) {
        if (const auto* attribute = node->first_attribute(name))
            field = xml_tools::ParseBool(XMLUtils::ValueOf(attribute), title, name);
    };
    const auto withConstant = [&](const char* name, bool& field) {
        if (const auto* attribute = node->first_attribute(name))
            field = ResolveBoolAttribute(XMLUtils::ValueOf(attribute), XMLUtils::NameOf(node), name,
                                         context.mDoubleConstants);
    };
    strict("select-on-mouse-entry", mSelectOnMouseEntry);
    strict("set-active-on-show", mSetActiveOnShow);
    if (const auto* allOff = node->first_attribute("all-off-idx"))
        mAllOffIdx = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(allOff));
    withConstant("bring-to-front", mBringToFront);
    withConstant("bring-controls-to-front", mBringControlsToFront);
    withConstant("close-instead-of-open", mCloseInsteadOfOpen);
    if (mBringToFront && mCloseInsteadOfOpen)
        QUORVEL_THROW("Attributes bring-to-front and close-instead-of-open are exclusives");
}

void TabbedGroup::BuildTabs(XmlNode* node, DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const std::string& title = mName;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(
        node, context, "controller",
        [&](XmlNode* controller) {
            ButtonBase* button = nullptr;
            if (SmartComponent* widget = GetWidgetFromAttribute(controller, "control", context, lookup, false)) {
                button = dynamic_cast<ButtonBase*>(widget);
                if (button == nullptr)
                    throw CException("Controller (" + widget->getName().toStdString() + ") on group " + title +
                                         " should be a ButtonBase object (button, ibutton)",
                                     "jucequorvellib/src/DeclarativeUI/UIBuilder", __LINE__);
            }
            std::vector<SmartComponent*> pages;
            for (const auto* attribute = controller->first_attribute("component"); attribute != nullptr;
                 attribute = attribute->next_attribute("component")) {
                const std::string list = context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
                std::size_t start = 0;
                while (true) {
                    const std::size_t comma = list.find(',', start);
                    pages.push_back(GetRequiredComponent(list.substr(start, comma - start), title, lookup));
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
            }
            SmartComponent* off = GetWidgetFromAttribute(controller, "component_off", context, lookup, false);
            AddConnection(button, std::move(pages), off);
        },
        0);

    const XmlNode* selection = node->first_node("default");
    if (selection == nullptr)
        return;
    if (selection->first_attribute("component") != nullptr) {
        SmartComponent* widget = GetWidgetFromAttribute(selection, "component", context, lookup, true);
        if (mTabs.size() == 1) {
            SwitchSingleTab(widget != mComponentOff, false);
        } else if (mSetActiveOnShow) {
            for (std::size_t i = 0; i < mTabs.size(); ++i)
                if (Contains(mTabs[i].pages, widget))
                    TabbedGroup::SelectTab(static_cast<int>(i), false);
        }
        return;
    }
    int index = -1;
    if (const auto* idx = selection->first_attribute("idx"))
        index = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(idx));
    if (!mSetActiveOnShow)
        return;
    // While the description is read a bad index is the description's fault: it stops the build.
    if (!FollowsParameter() && mTabs.size() != 1 && !IsValidTab(index))
        QUORVEL_THROW("Idx " + std::to_string(index) + " not valid for tabbed button group " + mName);
    SelectTab(index, false);
}

void TabbedGroup::AddConnection(ButtonBase* button, std::vector<SmartComponent*> pages, SmartComponent* componentOff)
{
    const bool first = mTabs.empty();
    const int index = static_cast<int>(mTabs.size());
    mTabs.push_back(TabEntry{button, pages});
    RegisterSlot<void()>("HidePage_" + std::to_string(index), e_void_void, [this, index] { HidePage(index); });
    RegisterSlot<void()>("SetActivePage_" + std::to_string(index), e_void_void,
                         [this, index] { SelectTab(index, false); });
    if (button != nullptr) {
        RegisterSlot<void()>("SetActivePage_" + button->getName().toStdString(), e_void_void,
                             [this, index] { SelectTab(index, false); });
        button->AddListener(this);
        button->SetToggleState(first);
    }
    for (SmartComponent* page : pages) {
        page->AddListener(this);
        if (mBringToFront) {
            if (first)
                page->toFront(false);
        } else {
            SetOpen(page, first);
        }
    }
    if (mComponentOff != nullptr)
        QUORVEL_THROW("Cannot add another connection when using a tabbed group controlled by one toggle for component " +
                      mName);
    if (componentOff != nullptr) {
        mComponentOff = componentOff;
        componentOff->AddListener(this);
        RegisterSlot<void()>("HidePage_1", e_void_void, [this] { HidePage(1); });
        RegisterSlot<void()>("SetActivePage_1", e_void_void, [this] { SelectTab(1, false); });
    }
}

void TabbedGroup::SetOpen(SmartComponent* component, bool open) const
{
    if (open != mCloseInsteadOfOpen)
        component->OpenComponent();
    else
        component->CloseComponent();
}

void TabbedGroup::LogInvalidIndex(int index) const
{
    QUORVEL_LOG("gui", CLog::kError, "Idx ", index, " not valid for tabbed button group ", mName);
}

void TabbedGroup::SelectTab(int index, bool byClick)
{
    if (mTabs.size() == 1) {
        SwitchSingleTab(index > 0, byClick);
        return;
    }
    if (!IsValidTab(index)) {
        LogInvalidIndex(index);
        return;
    }
    const TabEntry& selected = mTabs[static_cast<std::size_t>(index)];
    bool anyOn = false;
    for (std::size_t j = 0; j < mTabs.size(); ++j) {
        if (static_cast<int>(j) == index)
            continue;
        const TabEntry& other = mTabs[j];
        if (other.button != nullptr) {
            if (other.button->GetToggleState()) {
                mPreviousIdx = static_cast<int>(j);
                anyOn = true;
            }
            other.button->SetToggleState(false);
        }
        if (!mBringToFront)
            for (SmartComponent* page : other.pages)
                if (!Contains(selected.pages, page))
                    SetOpen(page, false);
    }
    if (!anyOn && mAllOffIdx != -1)
        mPreviousIdx = mAllOffIdx;
    if (selected.button != nullptr) {
        selected.button->SetToggleState(true);
        if (mBringControlsToFront)
            selected.button->toFront(false);
    }
    for (SmartComponent* page : selected.pages) {
        if (mBringToFront)
            page->toFront(false);
        else
            SetOpen(page, true);
    }
    if (byClick)
        SwitchVisibleByClick(index);
    SwitchVisible(index);
    ChangeFinishedForComponent(index);
    ChangeFinished();
}

void TabbedGroup::SwitchSingleTab(bool on, bool)
{
    if (mTabs.empty())
        return;
    const bool shown = on != mCloseInsteadOfOpen;
    if (mComponentOff != nullptr) {
        if (shown)
            mComponentOff->CloseComponent();
        else
            mComponentOff->OpenComponent();
    }
    const TabEntry& tab = mTabs.front();
    if (tab.button != nullptr) {
        tab.button->SetToggleState(on);
        if (mBringControlsToFront && on)
            tab.button->toFront(false);
    }
    for (SmartComponent* page : tab.pages) {
        if (mBringToFront) {
            if (shown)
                page->toFront(false);
        } else if (shown) {
            page->OpenComponent();
        } else {
            page->CloseComponent();
        }
    }
    ChangeFinished();
}

void TabbedGroup::OnTabButtonActivated(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (mTabs.size() == 1) {
        SwitchSingleTab(button->GetToggleState(), true);
        return;
    }
    for (std::size_t i = 0; i < mTabs.size(); ++i) {
        if (mTabs[i].button != button)
            continue;
        const int target = mAllOffIdx != -1 && !button->GetToggleState() ? mAllOffIdx : static_cast<int>(i);
        TabbedGroup::SelectTab(target, true);
    }
}

void TabbedGroup::ShowPage(int index)
{
    if (!IsValidTab(index)) {
        QUORVEL_LOG("gui", CLog::kError, "Inavlid index for TabbedGroup::ShowPage ", "\n[LOG] ## inIdx = ", index,
                    "\n[LOG] ## mName = ", mName);
        return;
    }
    const TabEntry& tab = mTabs[static_cast<std::size_t>(index)];
    if (tab.button != nullptr)
        SetOpen(tab.button, true);
    for (SmartComponent* page : tab.pages) {
        if (mBringToFront)
            page->toFront(false);
        else
            SetOpen(page, true);
    }
}

void TabbedGroup::HidePage(int index)
{
    if (!IsValidTab(index)) {
        QUORVEL_LOG("gui", CLog::kError, "Inavlid index for TabbedGroup::HidePage ", "\n[LOG] ## inIdx = ", index,
                    "\n[LOG] ## mName = ", mName);
        return;
    }
    const TabEntry& tab = mTabs[static_cast<std::size_t>(index)];
    if (tab.button != nullptr)
        SetOpen(tab.button, false);
    if (!mBringToFront)
        for (SmartComponent* page : tab.pages)
            SetOpen(page, false);
}

void TabbedGroup::AllVisible()
{
    for (const TabEntry& tab : mTabs) {
        if (tab.button != nullptr)
            SetOpen(tab.button, true);
        for (SmartComponent* page : tab.pages)
            SetOpen(page, true);
    }
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        return;
    if (std::any_of(mTabs.begin(), mTabs.end(),
                    [component](const TabEntry& e) { return e.button != nullptr && e.button == component; }))
        OnTabButtonActivated(component);
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnTabButtonActivated(component);
}

void TabbedGroup::onSmartComponentDestroyed(SmartComponent*)
{
    // Any widget gone leaves the group incomplete: it stops switching for good.
    Unlisten();
    mComponentOff = nullptr;
    mTabs.clear();
}

// ---- TabbedGroupControlled ------------------------------------------------------------------

TabbedGroupControlled::TabbedGroupControlled(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             std::uint32_t paramId)
    : TabbedGroup(title), IViewControlled(generator, {paramId}), mParamId(paramId)
{
    const int items = GetParameterController(mParamId).GetItemCount();
    // Without items no value selects a tab, and the value of a tab divides by -1.
    if (items <= 0)
        QUORVEL_THROW("[TabbedGroup] The parameter of tabbed group '" + title + "' has no items");
    RegisterSlot<void(int)>("ActivateParameter", e_void_int, [this](int index) { ActivateParameter(index); });
    for (int i = 0; i < items; ++i)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(i), e_void_void, [this, i] {
            WriteTab(i);
            TabbedGroup::SelectTab(i, false);
        });
    RegisterSlot<void()>("ResetParameter", e_void_void, [this] {
        WriteValue(GetParameterController(mParamId).GetDefaultValue());
        TabbedGroup::SelectTab(GetParameterController(mParamId).GetItemIndex(), false);
    });
    RegisterSlot<void()>("RefreshParameter", e_void_void,
                         [this] { TabbedGroup::SelectTab(GetParameterController(mParamId).GetItemIndex(), false); });
}

std::unique_ptr<TabbedGroupControlled> TabbedGroupControlled::Create(const void* node, const std::string& title,
                                                                     DeclarativeUI::BuildContext& context,
                                                                     IActionLookup&)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    auto group = std::make_unique<TabbedGroupControlled>(title, context.mGenerator,
                                                         ReadBoundParameter(element, title, context));
    group->SetAttributes(element, title, context);
    return group;
}

std::uint32_t TabbedGroupControlled::ReadBoundParameter(const XmlNode* node, const std::string& title,
                                                      DeclarativeUI::BuildContext& context)
{
    const XmlNode* defaultNode = node->first_node("default");
    if (defaultNode == nullptr || defaultNode->first_attribute("param") == nullptr)
        QUORVEL_THROW("[TabbedGroup] " + title + " : a parameter-bound tabbed group needs a default child with param");
    return RequireParamId(defaultNode, title, "param", title, context);
}

void TabbedGroupControlled::SetAttributes(const XmlNode* node, const std::string& title,
                                          DeclarativeUI::BuildContext& context)
{
    TabbedGroup::SetAttributes(node, title, context);
    if (const auto* attribute = node->first_attribute("no-change-after-init"))
        mNoChangeAfterInit = xml_tools::ParseBool(XMLUtils::ValueOf(attribute), title, "no-change-after-init");
}

int TabbedGroupControlled::TabOfParameter() const
{
    const auto& controller = GetParameterController(mParamId);
    return ActionLogic::StepIndexOf(controller.GetNormalizedValue(), controller.GetItemCount());
}

void TabbedGroupControlled::WriteValue(float value)
{
    auto& controller = GetParameterController(mParamId);
    controller.BeginGesture();
    SetParamNormalizedValue(mParamId, true, value);
    controller.EndGesture();
}

void TabbedGroupControlled::WriteTab(int tab)
{
    WriteValue(ActionLogic::ValueOfTab(tab, GetParameterController(mParamId).GetItemCount()));
}

void TabbedGroupControlled::UpdateFromParameter()
{
    if (!IsFrozen())
        TabbedGroup::SelectTab(TabOfParameter(), false);
}

void TabbedGroupControlled::OnParamChanged(std::uint32_t)
{
    if (!IsFrozen())
        UpdateFromParameter();
}

void TabbedGroupControlled::SelectTab(int, bool)
{
    if (!IsFrozen())
        UpdateFromParameter();
}

void TabbedGroupControlled::onAllGUILoaded()
{
    SwitchVisible(TabOfParameter());
    mInitialized = true;
}

void TabbedGroupControlled::OnTabButtonActivated(SmartComponent* component)
{
    TabbedGroup::OnTabButtonActivated(component);
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (mTabs.size() == 1) {
        WriteValue(button->GetToggleState() ? 1.0F : 0.0F);
        return;
    }
    for (std::size_t i = 0; i < mTabs.size(); ++i) {
        if (mTabs[i].button != button)
            continue;
        const int target = mAllOffIdx != -1 && !button->GetToggleState() ? mAllOffIdx : static_cast<int>(i);
        WriteTab(target);
    }
}

void TabbedGroupControlled::ActivateParameter(int index)
{
    const auto& controller = GetParameterController(mParamId);
    if (index < 0 || index >= controller.GetItemCount()) {
        QUORVEL_LOG("gui", CLog::kError, "Idx ", index, " not valid for tabbed button group ", mName);
        return;
    }
    if (controller.GetItemIndex() == index)
        return;
    WriteTab(index);
    TabbedGroup::SelectTab(index, false);
}

void TabbedGroupControlled::CheckConsistency()
{
    const int items = GetParameterController(mParamId).GetItemCount();
    if (mTabs.size() == 1) {
        if (items != 2)
            QUORVEL_THROW("Parameter used for tabbed group '" + mName + "' with 2 elements should have 2 items instead of " +
                          std::to_string(items));
        return;
    }
    if (static_cast<int>(mTabs.size()) != items)
        QUORVEL_THROW("There is not as many parameter id as buttons in the tabbed group '" + mName +
                      "'. comp: " + std::to_string(mTabs.size()) + " param: " + std::to_string(items));
}

} // namespace Quorvel::JuceQuorvelLib
