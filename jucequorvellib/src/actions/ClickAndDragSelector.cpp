#include "jucequorvellib/src/actions/ClickAndDragSelector.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/core/DragProbe.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/ButtonControlled.h"
#include "jucequorvellib/src/widgets/ISlider.h"
#include "jucequorvellib/src/widgets/Slider.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

float MainValue(const DeclarativeUI::IViewControlled& binding)
{
    return binding.HasController() ? binding.GetParameterController(DeclarativeUI::kNoParamId).GetNormalizedValue()
                                   : 0.0F;
}

int MainItemCount(const DeclarativeUI::IViewControlled& binding)
{
    return binding.HasController() ? binding.GetParameterController(DeclarativeUI::kNoParamId).GetItemCount() : 0;
}

// The slider a drag from `source` feeds: with Shift the last one entered (else the one under the
// pointer); without, the one under the pointer, else the one on the press's line (`probe`), else
// the last one entered.
template <class T, class Probe>
T* ChooseTarget(const juce::MouseEvent& event, T* last, SmartComponent* hit, Probe probe)
{
    if (event.mods.isShiftDown())
        return last != nullptr ? last : dynamic_cast<T*>(hit);
    if (auto* under = dynamic_cast<T*>(hit))
        return under;
    if (auto* onLine = dynamic_cast<T*>(probe()))
        return onLine;
    return last;
}

// The probe point of the press's line for `source`'s orientation, in the parent's coordinates.
ActionLogic::IntPoint ProbePoint(const Slider& source, const juce::MouseEvent& relative)
{
    return ActionLogic::SliderProbePoint(source.GetStyle(), relative.mouseDownPosition.x, relative.mouseDownPosition.y,
                                         relative.position.x, relative.position.y);
}

ActionLogic::IntPoint ProbePoint(const ISlider& source, const juce::MouseEvent& relative)
{
    return ActionLogic::ViewProbePoint(source.GetDragDirection(), relative.mouseDownPosition.x,
                                       relative.mouseDownPosition.y, relative.position.x, relative.position.y);
}

// Calls `action` with `component` as a slider or a slider view; nothing for other components.
template <class Action>
void WithSlider(SmartComponent* component, Action action)
{
    if (auto* slider = dynamic_cast<Slider*>(component))
        action(*slider);
    else if (auto* view = dynamic_cast<ISlider*>(component))
        action(*view);
}

template <class T>
void AppendOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

template <class T>
void ClickAndDragSelector::DragWalk<T>::Release(const juce::MouseEvent& event)
{
    for (T* slider : std::exchange(visited, {})) {
        slider->mouseUp(event);
        slider->SetTooltipEnabled(true);
    }
    last = nullptr;
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& title, SmartComponent* parent)
    : ISmartComponentListener(title), mParent(parent)
{
}

std::unique_ptr<ClickAndDragSelector> ClickAndDragSelector::Create(const void* node, const std::string& title,
                                                                   DeclarativeUI::BuildContext& context,
                                                                   IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto* parentAttribute = element->first_attribute("parent-name");
    RequireAttribute(parentAttribute, __FILE__, __LINE__, "parent-name");
    const std::string written(XMLUtils::ValueOf(parentAttribute));
    SmartComponent* parent = lookup.FindComponent(context.SubstituteConstants(written));
    if (parent == nullptr)
        throw CException("Parentcomponent " + written + " not found for ClickAndDragSelector " + title, "Create", __LINE__);
    auto selector = std::make_unique<ClickAndDragSelector>(title, parent);
    DeclarativeUI::UIBuilderUtils::PreprocessNode(element, context, "children", [&](XmlNode* child) {
        const auto* componentAttribute = child->first_attribute("component");
        RequireAttribute(componentAttribute, __FILE__, __LINE__, "component");
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(componentAttribute)));
        SmartComponent* found = parent->FindChild(name, true);
        if (found == nullptr)
            throw CException("Child component " + name + " not found for ClickAndDragSelector " + title, "operator()",
                             __LINE__);
        selector->AddChild(found, name);
    }, 0);
    return selector;
}

void ClickAndDragSelector::AddChild(SmartComponent* child, const std::string& name)
{
    // Presses choose the value: a child that clicks on release would choose it after the drag.
    if (!child->IsClickOnMouseDown())
        throw CException("Button " + name + " should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector",
                         "AddChild", __LINE__);
    WithSlider(child, [](auto& slider) { slider.SetUnboundedDrag(false); });
    mChildren.push_back(child);
    child->AddListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* button = dynamic_cast<Button*>(component)) {
        mSelectionValue = button->GetToggleState() ? 1.0F : 0.0F;
    } else if (auto* slider = dynamic_cast<Slider*>(component)) {
        slider->SetDragSuppressed(false);
        slider->SetKeepValueOnPress(true);
        mSelectionValue = ActionLogic::SliderSelectionValue(MainValue(*slider), slider->GetStepCount(),
                                                            MainItemCount(*slider), slider->IsReversed());
    } else if (auto* view = dynamic_cast<ISlider*>(component)) {
        view->SetDragSuppressed(false);
        const float value = MainValue(*view);
        mSelectionValue = view->IsReversed() ? 1.0F - value : value;
    } else {
        return;
    }
    QUORVEL_LOG("gui", CLog::kDebug, "Click on ", dynamic_cast<Button*>(component) ? "button " : "slider ",
                        component->GetComponentName(), " on the ClickAndDragSelector : ", mSelectionValue);
}

SmartComponent* ClickAndDragSelector::ComponentAt(int x, int y) const
{
    return dynamic_cast<SmartComponent*>(mParent->getComponentAt(x, y));
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || mParent == nullptr)
        return;
    const auto point = mParent->getLocalPoint(component, juce::Point<int>()) + event.getPosition();
    SmartComponent* hit = ComponentAt(point.x, point.y);
    if (auto* button = dynamic_cast<Button*>(hit)) {
        const bool on = mSelectionValue > 0.0F;
        if (button->GetToggleState() != on) {
            CLog::Instance()->Log("gui", CLog::kInfo, "Drag on button ", component->GetComponentName(), "->",
                                  hit->GetComponentName(), " on the ClickAndDragSelector : ", mSelectionValue);
            button->SetToggleState(on);
            if (auto* controlled = dynamic_cast<ButtonControlled*>(button))
                controlled->CommitToggleState();
        }
    }
    WithSlider(component, [&](auto& source) { Spread(source, hit, event); });
}

template <class T>
void ClickAndDragSelector::Spread(T& source, SmartComponent* hit, const juce::MouseEvent& event)
{
    auto& [last, visited] = std::get<DragWalk<T>>(mWalks);
    T* target = ChooseTarget<T>(event, last, hit, [&] {
        const auto relative = event.getEventRelativeTo(mParent);
        const auto probe = ProbePoint(source, relative);
        return ComponentAt(probe.x, probe.y);
    });
    if (target == nullptr)
        return;
    if (target != &source) {
        mIsSpreading = true;
        source.SetDragSuppressed(true);
        source.SetTooltipEnabled(false);
        source.mouseExit(event);
    }
    if (mIsSpreading) {
        // A slider the gesture presses takes the pointer's value and its own drag stays still;
        // a view keeps its drag but shows no tooltip until the release.
        if constexpr (std::is_same_v<T, Slider>) {
            target->SetDragSuppressed(true);
            target->SetKeepValueOnPress(false);
        } else {
            source.SetDragSuppressed(true);
        }
        target->mouseDown(event);
        if constexpr (std::is_same_v<T, ISlider>)
            target->SetTooltipEnabled(false);
    }
    if (target != &source && target != last)
        AppendOnce(visited, target);
    last = target;
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    if (mIsReleasing)
        return;
    mIsReleasing = true;
    std::apply([&](auto&... walks) { (walks.Release(event), ...); }, mWalks);
    mIsReleasing = false;
    mIsSpreading = false;
    mSelectionValue = -1.0F;
    WithSlider(component, [](auto& source) { source.SetTooltipEnabled(true); });
}

void ClickAndDragSelector::onSmartComponentDestroyed(SmartComponent*)
{
    mParent = nullptr;
    mChildren.clear();
}

} // namespace Quorvel::JuceQuorvelLib
