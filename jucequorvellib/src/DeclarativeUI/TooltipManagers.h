#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class IViewControlled;

// Where a tooltip manager shows its texts: the message manager of the editor, or a tooltip window.
class ITooltipDisplay
{
public:
    virtual ~ITooltipDisplay() = default;
    // Shows `text` for the widget under the mouse.
    virtual void ShowTooltip(const std::string& text, SmartComponent& over) = 0;
    virtual void HideTooltip() = 0;
};

// Shows a text for the widget the mouse rests on, after that widget's tooltip delay, and hides it
// when the mouse leaves or presses. It listens to the widgets it watches; a destroyed widget is
// forgotten. Message thread only.
class TooltipManager : public ISmartComponentListener, private juce::Timer
{
public:
    TooltipManager(const std::string& name, ITooltipDisplay& display);
    ~TooltipManager() override;

    bool IsWatching(const SmartComponent* component) const { return mWatched.count(component) != 0; }
    // The widget the text is shown for, null when none is shown.
    const SmartComponent* GetShownFor() const { return mShownFor; }

    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    // Shows the text of the widget the mouse rests on now (what the timer does).
    void ShowPending();

protected:
    // Starts listening to `component` (nothing when it is already watched).
    void Watch(SmartComponent& component);
    virtual std::string TextFor(const SmartComponent& component) const = 0;
    void Forget(const SmartComponent* component);

private:
    void timerCallback() override;
    void Hide();

    // The display may be a component of the tree that goes before the manager does.
    ITooltipDisplay* Display() const;

    ITooltipDisplay& mDisplay;
    juce::Component::SafePointer<juce::Component> mDisplayComponent;
    bool mDisplayIsComponent = false;
    std::map<const SmartComponent*, SmartComponent*> mWatched;
    SmartComponent* mPending = nullptr;
    SmartComponent* mShownFor = nullptr;
};

// The widgets' own tooltip texts (their "tooltip" attribute).
class TextTooltipManager : public TooltipManager
{
public:
    using TooltipManager::TooltipManager;
    // Watches a widget whose tooltip text is not empty; true when it is (or was already) watched.
    bool Add(SmartComponent& component);

private:
    std::string TextFor(const SmartComponent& component) const override;
};

// The values of the parameters a widget is bound to: its binding tells what to show.
class ParamTooltipManager : public TooltipManager
{
public:
    using TooltipManager::TooltipManager;
    void RegisterTooltip(SmartComponent& component, IViewControlled& binding);
    void onSmartComponentDestroyed(SmartComponent* component) override;

private:
    std::string TextFor(const SmartComponent& component) const override;

    std::map<const SmartComponent*, IViewControlled*> mBindings;
};

// The bubble window of the tooltips when the editor has no message manager.
class Tooltip : public juce::BubbleComponent, public ITooltipDisplay
{
public:
    Tooltip();
    void ShowTooltip(const std::string& text, SmartComponent& over) override;
    void HideTooltip() override;
    const std::string& GetText() const { return mText; }

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

private:
    std::string mText;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
