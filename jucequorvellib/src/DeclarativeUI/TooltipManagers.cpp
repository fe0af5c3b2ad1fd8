#include "jucequorvellib/src/DeclarativeUI/TooltipManagers.h"

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

TooltipManager::TooltipManager(const std::string& name, ITooltipDisplay& display)
    : ISmartComponentListener(name), mDisplay(display)
{
    if (auto* component = dynamic_cast<juce::Component*>(&display)) {
        mDisplayComponent = component;
        mDisplayIsComponent = true;
    }
}

ITooltipDisplay* TooltipManager::Display() const
{
    return mDisplayIsComponent && mDisplayComponent == nullptr ? nullptr : &mDisplay;
}

TooltipManager::~TooltipManager()
{
    stopTimer();
    // The widgets cut their side of the link when the listener base goes.
}

void TooltipManager::Watch(SmartComponent& component)
{
    if (mWatched.emplace(&component, &component).second)
        component.AddListener(this);
}

void TooltipManager::Forget(const SmartComponent* component)
{
    mWatched.erase(component);
    if (mPending == component) {
        mPending = nullptr;
        stopTimer();
    }
    if (mShownFor == component)
        Hide();
}

void TooltipManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (component == nullptr || !IsWatching(component))
        return;
    mPending = component;
    startTimer(std::max(1, static_cast<int>(component->mTooltipDelayMs)));
}

void TooltipManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event)
{
    (void)event;
    if (mPending == component) {
        mPending = nullptr;
        stopTimer();
    }
    if (mShownFor == component)
        Hide();
}

void TooltipManager::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event)
{
    onSmartComponentMouseExit(component, event);
}

void TooltipManager::onSmartComponentDestroyed(SmartComponent* component)
{
    Forget(component);
}

void TooltipManager::timerCallback()
{
    stopTimer();
    ShowPending();
}

void TooltipManager::ShowPending()
{
    if (mPending == nullptr)
        return;
    const std::string text = TextFor(*mPending);
    if (text.empty())
        return;
    if (ITooltipDisplay* display = Display()) {
        mShownFor = mPending;
        display->ShowTooltip(text, *mShownFor);
    }
}

void TooltipManager::Hide()
{
    mShownFor = nullptr;
    if (ITooltipDisplay* display = Display())
        display->HideTooltip();
}

bool TextTooltipManager::Add(SmartComponent& component)
{
    if (component.mTooltip.empty())
        return false;
    Watch(component);
    return true;
}

std::string TextTooltipManager::TextFor(const SmartComponent& component) const
{
    return component.mTooltip;
}

void ParamTooltipManager::RegisterTooltip(SmartComponent& component, IViewControlled& binding)
{
    mBindings[&component] = &binding;
    Watch(component);
}

void ParamTooltipManager::onSmartComponentDestroyed(SmartComponent* component)
{
    mBindings.erase(component);
    TooltipManager::onSmartComponentDestroyed(component);
}

std::string ParamTooltipManager::TextFor(const SmartComponent& component) const
{
    const auto found = mBindings.find(&component);
    if (found == mBindings.end())
        return {};
    std::vector<ParamTooltipInfo> lines;
    if (found->second->IsTooltipDescription())
        found->second->CollectParamDescription(lines);
    else
        found->second->CollectParamInfo(lines);
    std::string text;
    for (const ParamTooltipInfo& line : lines) {
        if (!text.empty())
            text += "\n";
        text += line.name.empty() ? line.text : line.name + ": " + line.text;
    }
    return text;
}

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

void Tooltip::ShowTooltip(const std::string& text, SmartComponent& over)
{
    mText = text;
    // Shown inside the editor rather than as a desktop window: a plug-in's window must not leave
    // bubbles behind on the host's desktop, and this works without a window manager too.
    juce::Component* top = over.getTopLevelComponent();
    if (getParentComponent() != top)
        top->addChildComponent(this);
    setPosition(&over);
    setVisible(true);
    toFront(false);
}

void Tooltip::HideTooltip()
{
    setVisible(false);
}

void Tooltip::getContentSize(int& width, int& height)
{
    const juce::Font font(14.0F);
    width = font.getStringWidth(juce::String(mText)) + 8;
    height = static_cast<int>(font.getHeight()) + 6;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId, true));
    g.setFont(14.0F);
    g.drawText(juce::String(mText), 0, 0, width, height, juce::Justification::centred);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
