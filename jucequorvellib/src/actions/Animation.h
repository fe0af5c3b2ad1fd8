#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/Utils/Easing.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class SmartComponent;

// What an `animation` node describes.
struct AnimationAttributes
{
    int durationMs = 0;
    int steps = 0;
    // "show", "hide", "on" or "off".
    std::string type;
    // The frame set without its extension; empty: no frames.
    std::string imagePath;
    // Begins with "." unless empty.
    std::string imageExtension = ".png";
    bool reverse = false;
    // A negative value in either switches the alpha ramp off.
    float alphaBegin = -1.0F;
    float alphaEnd = -1.0F;
    Easing::EasingType easing = Easing::Linear;
    bool resetStepAtEnd = true;
    bool triggerOnSignal = false;
    bool triggerEvenOnFirstTime = false;
    bool loop = false;
    bool realTime = false;
    bool preloadImages = true;
    bool drawAsImage = false;
};

// Plays a short frame animation and an alpha ramp on one widget when it is shown or hidden, when
// it (a button) turns on or off, or on request. A hide animation holds the widget's own hide
// request back until the run has played, then hides it. Reports its start, last step and end
// through signals; slots trigger, cancel, speed up, reverse and enable it.
class Animation : public ISmartComponentListener, public Slots, public Signals, public juce::Timer
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<std::int64_t()>;

    // Reads an `animation` node whose `component` the builder resolved to `widget`; throws
    // CException on a malformed node.
    static std::unique_ptr<Animation> Create(const void* node, const std::string& title, SmartComponent* widget,
                                             DeclarativeUI::BuildContext& context);

    Animation(const std::string& name, SmartComponent* widget, const AnimationAttributes& attributes);
    ~Animation() override;

    // Starts a run for a visibility wish; whether the widget's own change may go ahead.
    bool TriggerForVisibility(bool visible);
    void SetImagePath(const std::string& path);
    void SetRelativeSpeed(double speed);
    void SetReversed(int value);
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    void timerCallback() override;
    bool onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;
    void onSmartComponentStateChanged(SmartComponent* component) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    void SetClock(Clock clock) { mClock = std::move(clock); }
    // The tick period for the current speed, in milliseconds (at least 1).
    int TickPeriod() const;

    SmartComponent* GetWidget() const { return mWidget; }
    const AnimationAttributes& GetAttributes() const { return mAttributes; }
    int GetStep() const { return mStep; }
    bool IsCancelled() const { return mCancelled; }
    bool IsEnabled() const { return mEnabled; }
    bool GetVisible() const { return mVisible; }

    boost::signals2::signal<void()> AnimationStarted;
    boost::signals2::signal<void()> AnimationEnded;
    boost::signals2::signal<void()> AnimationLastStep;

private:
    std::int64_t Now() const;
    bool IsAlphaRamp() const { return mAttributes.alphaBegin >= 0.0F && mAttributes.alphaEnd >= 0.0F; }
    // A run that cannot be divided into steps over time shows its last step at once.
    bool JumpsToEnd() const { return mAttributes.steps <= 1 || mAttributes.durationMs <= 0; }
    void StartRun();
    void EndRun();
    void ShowFrame();
    void RepaintWidget();

    AnimationAttributes mAttributes;
    SmartComponent* mWidget;
    bool mEnabled = true;
    std::int64_t mReferenceTime = 0;
    float mRelativeSpeed = 1.0F;
    bool mSpeedChanged = false;
    bool mFirstVisibilitySeen = false;
    int mStep = 0;
    // What the last trigger (or the first report) asked for; the widget's own visibility until then.
    bool mVisible = false;
    bool mCancelled = false;
    bool mPendingVisible = false;
    Clock mClock;
};

} // namespace Quorvel::JuceQuorvelLib
