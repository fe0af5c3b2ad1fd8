#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/IAccessibilityLayer.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

bool CanTakeFocus(juce::Component* candidate)
{
    if (candidate == nullptr || !candidate->isShowing())
        return false;
    const auto* smart = dynamic_cast<SmartComponent*>(candidate);
    const bool disabled = smart != nullptr ? smart->IsDisabledInHierarchy() : !candidate->isEnabled();
    if (disabled && !(smart != nullptr && smart->mReactToMouseWhenDisabled))
        return false;
    if (auto* handler = candidate->getAccessibilityHandler(); handler != nullptr &&
                                                             handler->getRole() == juce::AccessibilityRole::ignored)
        return false;
    return candidate->getWantsKeyboardFocus();
}

} // namespace

std::string SmartComponent::DescribeForLog(int x, int y) const
{
    std::string text = "Component " + getName().toStdString() + " (x:" + std::to_string(x) + ",y:" + std::to_string(y) +
                       ")(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (const juce::Component* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

void SmartComponent::LogMouseEvent(const std::string& eventName, const juce::MouseEvent& event) const
{
    auto* log = CLog::Instance();
    if (!log->IsEnabled("gui_event", CLog::kInfo))
        return;
    log->Log("gui_event", CLog::kInfo, eventName, " ", DescribeForLog(event.x, event.y), " on component ",
             getName().toStdString());
}

void SmartComponent::mouseMove(const juce::MouseEvent& event)
{
    LogMouseEvent("Move", event);
    if (IsDisabledInHierarchy() && !mReactToMouseWhenDisabled)
        return;
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseMove(this, event); });
}

void SmartComponent::mouseEnter(const juce::MouseEvent& event)
{
    EmitInt(BuiltInSignal::MouseHover, 1);
    LogMouseEvent("Enter", event);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseEnter(this, event); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& event)
{
    EmitInt(BuiltInSignal::MouseHover, 0);
    LogMouseEvent("Exit", event);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseExit(this, event); });
}

void SmartComponent::mouseDown(const juce::MouseEvent& event)
{
    EmitString(BuiltInSignal::MouseDown, getName().toStdString());
    EmitVoid(BuiltInSignal::MouseDownVoid);
    EmitInt(BuiltInSignal::MouseClick, 1);
    LogMouseEvent("Down", event);
    if (IsDisabledInHierarchy() && !mReactToMouseWhenDisabled)
        return;
    if (!mUrl.empty())
        juce::URL(juce::String::fromUTF8(mUrl.c_str())).launchInDefaultBrowser();
    if (mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, event); });
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseDown(this, event); });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& event)
{
    LogMouseEvent("Drag", event);
    if (!IsDisabledInHierarchy() || mReactToMouseWhenDisabled)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseDrag(this, event); });
    EmitInt(BuiltInSignal::ComponentDraggedY, event.y);
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    EmitVoid(BuiltInSignal::MouseUpVoid);
    EmitInt(BuiltInSignal::MouseClick, 0);
    LogMouseEvent("Up", event);
    if (IsDisabledInHierarchy() && !mReactToMouseWhenDisabled)
        return;
    if (!mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, event); });
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseUp(this, event); });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    EmitVoid(BuiltInSignal::MouseDoubleClickVoid);
    LogMouseEvent("Double Click", event);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentDoubleClicked(this, event); });
}

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    if (mAccessibilityLayer != nullptr)
    {
        if (key.getKeyCode() == juce::KeyPress::tabKey)
        {
            const bool forward = !key.getModifiers().isShiftDown();
            juce::Component* candidate = mAccessibilityLayer->GetNextComponent(this, forward);
            // A bounded walk: a layer whose order loops must not hang the message thread.
            for (int guard = 0; candidate != nullptr && !CanTakeFocus(candidate) && guard < 10000; ++guard)
                candidate = mAccessibilityLayer->GetNextComponent(candidate, forward);
            if (candidate == nullptr || !CanTakeFocus(candidate))
                candidate = mAccessibilityLayer->GetFirstComponent(forward);
            if (candidate != nullptr)
            {
                candidate->grabKeyboardFocus();
                return true;
            }
            return false;
        }
        if (juce::Component* target = mAccessibilityLayer->FindShortcut(key.getKeyCode(), key.getModifiers()))
        {
            target->grabKeyboardFocus();
            return true;
        }
    }
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        if (!mClickOnReturnKey)
        {
            ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentReturnKey(this); });
            return false;
        }
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.f, 0.f, 0.f, 0.f,
                                     0.f, this, this, juce::Time(), {}, juce::Time(), 1, false);
        mouseDown(event);
        mForcedHover = true;
        if (IsRepaintingOnMouseActivity())
            RepaintPaintingBounds();
        mouseUp(event);
        mForcedHover = false;
        if (IsRepaintingOnMouseActivity())
            RepaintPaintingBounds();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        bool handled = false;
        const bool up = code == juce::KeyPress::upKey;
        ForEachListener([&](ISmartComponentListener& l) { handled = l.onSmartComponentArrowKey(this, up) || handled; });
        return handled;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        bool handled = false;
        ForEachListener([&](ISmartComponentListener& l) { handled = l.onSmartComponentEscapeKey(this) || handled; });
        return handled;
    }
    return false;
}

void SmartComponent::focusGained(FocusChangeType)
{
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentFocusGained(this); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentFocusLost(this); });
}

void SmartComponent::setVisible(bool shouldBeVisible)
{
    const bool wasVisible = isVisible();
    mRequestedVisible = shouldBeVisible;
    bool allowed = true;
    ForEachListener([&](ISmartComponentListener& l) {
        allowed = l.onSmartComponentVisibilityChanged(this, shouldBeVisible) && allowed;
    });
    if (allowed)
    {
        juce::Component::setVisible(shouldBeVisible);
        NotifyLayoutChange(isShowing());
        for (auto& record : mNamedChildren)
            if (record.child != nullptr)
                record.child->visibilityChanged();
    }
    EmitInt(BuiltInSignal::VisibilityChanged, shouldBeVisible ? 1 : 0);
    if (shouldBeVisible)
    {
        EmitVoid(BuiltInSignal::IsVisible);
        if (!wasVisible)
            EmitVoid(BuiltInSignal::SwitchToVisible);
    }
    else
    {
        EmitVoid(BuiltInSignal::IsNotVisible);
        if (wasVisible)
            EmitVoid(BuiltInSignal::SwitchToNotVisible);
    }
}

void SmartComponent::NotifyLayoutChange(bool showing)
{
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentLayoutChanged(this, showing); });
    for (auto& record : mNamedChildren)
        if (record.child != nullptr && record.child->isVisible())
            record.child->NotifyLayoutChange(showing);
    EmitInt(BuiltInSignal::IsShown, showing ? 1 : 0);
}

void SmartComponent::enablementChanged()
{
    EmitInt(BuiltInSignal::EnablementChanged, IsDisabledInHierarchy() ? 0 : 1);
    RepaintPaintingBounds();
}

void SmartComponent::RestoreMousePosition(const juce::MouseEvent& event, juce::Point<int> screenPoint,
                                          bool useGivenPoint)
{
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false);
    const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    if (UsesHostCursor())
        source.setScreenPosition({-scale, -scale});
    juce::Point<int> target = screenPoint;
    if (!useGivenPoint)
    {
        const juce::Component* from = event.eventComponent != nullptr ? event.eventComponent : this;
        target = from->localPointToGlobal(event.mouseDownPosition).roundToInt();
    }
    source.setScreenPosition(target.toFloat() * scale);
}

} // namespace Quorvel::JuceQuorvelLib
