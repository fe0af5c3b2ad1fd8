#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/Utils/Easing.h"
#include "jucequorvellib/src/actions/core/StepRect.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class SmartComponent;

// Moves and resizes widgets through sequences of steps, forward or backward: each step
// interpolates a rectangle (fractions of a root's size) along an easing curve, and the widget is
// drawn there through a transform, never re-laid out. A position parameter or the slots choose
// the direction; a disable parameter makes every change jump to its end.
class MultipleStepComponentAnimator : public ISmartComponentListener,
                                      public Slots,
                                      public Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    using Clock = std::function<std::int64_t()>;

    struct Step
    {
        ActionLogic::StepRect initial;
        ActionLogic::StepRect final;
        double duration = 0.0;
        Easing::EasingType easing = Easing::Linear;
        bool drawAsImage = true;
        bool toFront = false;
        bool noStart = false;
    };

    struct RunState
    {
        int stepIndex = -1;
        int direction = 1;
        ActionLogic::StepRect from;
        ActionLogic::StepRect to;
        double duration = 0.0;
        Easing::EasingType easing = Easing::Linear;
        std::int64_t lastTick = 0;
        double elapsed = 0.0;
        bool running = false;
    };

    // Reads an `ms-component-animator` node; throws CException on a malformed one.
    static std::unique_ptr<MultipleStepComponentAnimator> Create(const void* node, const std::string& title,
                                                                 DeclarativeUI::BuildContext& context,
                                                                 IActionLookup& lookup);

    MultipleStepComponentAnimator(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<std::uint32_t>& ids, SmartComponent* root);
    ~MultipleStepComponentAnimator() override;

    void AddWidget(SmartComponent* widget, std::vector<Step> steps, std::optional<int> initialStep);
    void Animate(int value);
    void Interrupt();
    void PlaceAtStep(SmartComponent* widget, int index, bool final);
    void AnimateComponent(SmartComponent* widget, int d);
    void StartStep(SmartComponent* widget, int d, int index);

    void timerCallback() override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void onAllGUILoaded() override;
    void OnParamChanged(std::uint32_t id) override;

    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetOneWay(bool on) { mOneWay = on; }
    bool IsDisabled() const { return mDisabled; }
    const std::map<SmartComponent*, RunState>& GetRuns() const { return mRuns; }

    std::int64_t GetDisableId() const { return mDisableId; }
    std::int64_t GetPositionId() const { return mPositionId; }

    boost::signals2::signal<void(int)> IsRunning;
    boost::signals2::signal<void()> Ended;
    boost::signals2::signal<void(int)> Direction;

private:
    void SetTransformFor(SmartComponent& widget, const ActionLogic::StepRect& pixels) const;
    ActionLogic::StepRect InPixels(const ActionLogic::StepRect& fractions) const;

    std::int64_t mDisableId = -1;
    std::int64_t mPositionId = -1;
    SmartComponent* mRoot;
    bool mDisabled = false;
    bool mOneWay = false;
    bool mGuiLoaded = false;
    bool mDirection = false;
    std::map<SmartComponent*, std::vector<Step>> mSteps;
    std::map<SmartComponent*, int> mInitialSteps;
    std::map<SmartComponent*, int> mCurrentSteps;
    std::map<SmartComponent*, RunState> mRuns;
    Clock mClock;
};

} // namespace Quorvel::JuceQuorvelLib
